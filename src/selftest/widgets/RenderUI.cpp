// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/widgets/RenderUI.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTextStream>
#include <QUuid>
#include <QVBoxLayout>
#include <QtMath>

#include "agent/AgentRequest.h"
#include "agent/widgets/AgentApprovalView.h"
#include "ui/widgets/AppearanceMode.h"
#include "preferences/widgets/SettingsView.h"
#include "terminalarea/widgets/TerminalWorkspaceView.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "devtools/DevTool.h"
#include "devtools/DevToolsDebug.h"
#include "devtools/widgets/DevToolsView.h"
#include "message/widgets/MessageText.h"
#include "newsession/widgets/NewSessionSheet.h"
#include "preferences/widgets/AboutUsView.h"
#include "preferences/widgets/FeedbackView.h"
#include "selftest/SelfTestRun.h"
#include "selftest/widgets/RenderCapture.h"
#include "selftest/widgets/RenderHooks.h"
#include "settings/AppUpdater.h"
#include "store/Store.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "terminals/widgets/LayoutGlyph.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Symbols.h"
#include "vault/SecretClipboard.h"
#include "vault/VaultItem.h"
#include "vault/VaultModel.h"
#include "vault/VaultStorage.h"
#include "vault/widgets/VaultConsentScreen.h"
#include "vault/widgets/VaultContent.h"
#include "vault/widgets/VaultView.h"

namespace {

// The demonstration picture's colours, fixed sRGB values close to the
// desktop's orange, pink and purple accents.
const QColor pictureOrange(0xFF, 0x95, 0x00);
const QColor picturePink(0xFF, 0x2D, 0x55);
const QColor picturePurple(0xAF, 0x52, 0xDE);

// The reply of the "chat" screen: prose, two coloured code blocks and
// inline code in one message.
const char* const chatReply = "Listo, así queda la función:\n"
                              "\n"
                              "```cpp\n"
                              "// suma dos números\n"
                              "int suma(int a, int b)\n"
                              "{\n"
                              "    return a + b;\n"
                              "}\n"
                              "```\n"
                              "\n"
                              "Y la configuración:\n"
                              "\n"
                              "```json\n"
                              "{\n"
                              "  \"name\": \"demo\",\n"
                              "  \"version\": \"1.0.0\"\n"
                              "}\n"
                              "```\n"
                              "\n"
                              "Pruébalo con `ctest --output-on-failure` y me cuentas.";

// What one screen stages: the view, its size, and folders to remove after
// the capture.
struct Staged
{
    QWidget* view = nullptr;
    QSize size;
    QStringList throwAway;
    // Set when the screen's view is not part of this build.
    QString missing;
};

// The clipboard of the demonstration vault: in memory only, the desktop's
// clipboard is never touched.
struct DemoBoard
{
    qint64 count = 0;
    ClipboardAccess access()
    {
        ClipboardAccess b;
        b.writeConcealed = [this](const QString&) { ++count; };
        b.changeCount = [this] { return count; };
        b.clear = [this] { ++count; };
        return b;
    }
};

QString renderRoot()
{
    const QString root = qEnvironmentVariable("QUORVANTEL_RENDER_ROOT");
    if (!root.isEmpty())
        return root;
    return QDir::homePath() + QStringLiteral("/quorvantel/ContratoInteligente");
}

// package.json of the project, written again compactly, as the JSON tool's
// start text; nothing when it is missing or no JSON object.
std::optional<QString> compactPackage(const QString& root)
{
    QFile file(root + QStringLiteral("/package.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(8 * 1024 * 1024));
    if (!doc.isObject())
        return std::nullopt;
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

QWidget* devTools(DevTool tool)
{
    return new DevToolsView(tool);
}

// The 640×400 demonstration picture: a gradient at 20 degrees under a
// white circle.
QImage demoPicture()
{
    QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF band(40, 40, 560, 320);
    const double angle = qDegreesToRadians(20.0);
    const QPointF centre = band.center();
    const QPointF half(std::cos(angle) * band.width() / 2, std::sin(angle) * band.width() / 2);
    QLinearGradient gradient(centre - half, centre + half);
    gradient.setColorAt(0, pictureOrange);
    gradient.setColorAt(0.5, picturePink);
    gradient.setColorAt(1, picturePurple);
    p.fillRect(band, gradient);
    p.setOpacity(0.85);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(220, 110, 200, 200));
    p.end();
    return image;
}

Staged codeWorkspace(Store& store, const RenderHooks::CodeWorkspaceStart& start, QSize size)
{
    Staged s;
    s.size = size;
    if (const RenderHooks::CodeWorkspace& factory = RenderHooks::codeWorkspace())
        s.view = factory(store, start);
    else
        s.missing = tr_("el espacio de código");
    return s;
}

QWidget* chat()
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(12);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new MessageText(QString::fromUtf8(chatReply)));
    column->addStretch(1);
    scroll->setWidget(inner);
    scroll->setAccessibleName(tr_("Respuesta de ejemplo"));
    return scroll;
}

QWidget* panes(Store& store, QObject* owner)
{
    auto* workspace = new TerminalWorkspace(owner);
    for (const char* name : {"uno", "dos", "tres"}) {
        auto* terminal = new TerminalSession(QStringLiteral("demo"), workspace);
        terminal->setName(QString::fromUtf8(name));
        workspace->add(terminal);
        const QList<QUuid> open = workspace->uids();
        workspace->changeLayout([&open](PaneLayout& layout) { layout.setCount(int(open.size()), open); });
    }
    auto* view = new TerminalWorkspaceView(store, *workspace);
    view->setFolder(QString());
    return view;
}

QIcon glyphIcon(qreal dpr)
{
    QPixmap pixmap(QSize(qCeil(17 * dpr), qCeil(14 * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    LayoutGlyph::paint(p, 2, QRectF(0, 0, 17, 14), Qt::black);
    p.end();
    return QIcon(pixmap);
}

QWidget* buttonRow(bool active, qreal dpr)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* resume = new QPushButton(Symbols::icon(QStringLiteral("play.fill")), tr_("Reanudar aquí"));
    BlueButtonStyle::apply(resume);
    auto* copy = new QPushButton(Symbols::icon(QStringLiteral("doc.on.clipboard")), tr_("Copiar contexto"));
    BlueButtonStyle::apply(copy);
    line->addWidget(resume);
    line->addWidget(copy);
    line->addStretch(1);
    const auto iconButton = [active](const QIcon& icon, const QString& name, QSize iconSize) {
        auto* b = new StyledButton(ButtonStyle::BlueIconButtonStyle);
        b->setIcon(icon);
        b->setIconSize(iconSize);
        b->setActive(active);
        b->setAccessibleName(name);
        return b;
    };
    line->addWidget(iconButton(glyphIcon(dpr), tr_("Vistas"), QSize(17, 14)));
    line->addWidget(iconButton(Symbols::icon(QStringLiteral("chevron.left.forwardslash.chevron.right")),
                               tr_("Editor de código"), QSize(16, 16)));
    line->addWidget(iconButton(Symbols::icon(active ? QStringLiteral("pin.fill") : QStringLiteral("pin")), tr_("Fijar"),
                               QSize(16, 16)));
    return row;
}

QWidget* buttons(qreal dpr)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setSpacing(24);
    column->setContentsMargins(20, 20, 20, 20);
    column->addStretch(1);
    column->addWidget(buttonRow(false, dpr));
    column->addWidget(buttonRow(true, dpr));
    column->addStretch(1);
    return box;
}

QWidget* agentRequest()
{
    AgentRequest request;
    request.command = QStringLiteral("run");
    request.item = QStringLiteral("demo-db");
    request.envName = QStringLiteral("PGPASSWORD");
    request.argv = {
        QStringLiteral("psql"), QStringLiteral("-h"), QStringLiteral("localhost"),          QStringLiteral("-U"),
        QStringLiteral("demo"), QStringLiteral("-c"), QStringLiteral("select current_date")};
    request.cwd = QStringLiteral("/home/demo/PSql");
    return new AgentApprovalView(request, QStringLiteral("/usr/bin/psql"), [](bool) {});
}

VaultStorage demoStorage(const QString& folder)
{
    return VaultStorage(folder, 1000, 1000);
}

} // namespace

const QStringList& RenderUI::screens()
{
    static const QStringList names{
        QStringLiteral("json"),     QStringLiteral("diff"),         QStringLiteral("regex"),
        QStringLiteral("jwt"),      QStringLiteral("image"),        QStringLiteral("nueva"),
        QStringLiteral("chat"),     QStringLiteral("vista"),        QStringLiteral("paneles"),
        QStringLiteral("botones"),  QStringLiteral("agente"),       QStringLiteral("boveda-aviso"),
        QStringLiteral("boveda"),   QStringLiteral("boveda-nueva"), QStringLiteral("about"),
        QStringLiteral("feedback"), QStringLiteral("settings"),     QStringLiteral("codigo")};
    return names;
}

int RenderUI::run(const QString& screen, const QString& output, bool light, QTextStream& out, QTextStream& err)
{
    if (!screens().contains(screen) && !RenderHooks::screen(screen)) {
        // A mistyped name would otherwise capture some other screen and pass
        // for the one asked for.
        err << tr_("No hay ninguna pantalla llamada «%1». Pantallas: %2.")
                   .arg(screen, screens().join(QStringLiteral(", ")))
            << '\n';
        err.flush();
        return 2;
    }
    AppearanceMode::apply(light ? QStringLiteral("light") : QStringLiteral("dark"));
    const QString root = renderRoot();
    const qreal dpr = qApp->devicePixelRatio();
    QObject owner;
    DemoBoard board;
    std::unique_ptr<Store> store;
    const auto freshStore = [&store]() -> Store& {
        if (!store)
            store = std::make_unique<Store>();
        return *store;
    };
    std::unique_ptr<VaultModel> vault;

    Staged s;
    s.size = (screen == QLatin1String("json") || screen == QLatin1String("diff")) ? QSize(1180, 700) : QSize(1000, 720);
    if (const RenderHooks::Screen installed = RenderHooks::screen(screen)) {
        if (screen == QLatin1String("vista"))
            s.size = QSize(820, 640);
        s.view = installed(freshStore());
    } else if (screen == QLatin1String("json")) {
        DevToolsDebug::setSampleJSON(compactPackage(root));
        s.view = devTools(DevTool::json);
    } else if (screen == QLatin1String("diff")) {
        s.view = devTools(DevTool::diff);
    } else if (screen == QLatin1String("regex")) {
        s.size = QSize(1000, 720);
        s.view = devTools(DevTool::regex);
    } else if (screen == QLatin1String("jwt")) {
        s.size = QSize(1000, 720);
        s.view = devTools(DevTool::jwt);
    } else if (screen == QLatin1String("image")) {
        const QString folder = SelfTestRun::tempPath(QStringLiteral("quorvantel-img-"));
        SelfTestRun::makeFolder(folder);
        demoPicture().save(folder + QStringLiteral("/images.png"), "PNG");
        SelfTestRun::write(QStringLiteral("{}"), folder + QStringLiteral("/a.json"));
        s = codeWorkspace(freshStore(), {folder, folder + QStringLiteral("/images.png"), false, true}, QSize(900, 640));
        s.throwAway.append(folder);
    } else if (screen == QLatin1String("nueva")) {
        s.size = QSize(560, 520);
        Store& st = freshStore();
        s.view = new NewSessionSheet(st, st.mainWindow());
    } else if (screen == QLatin1String("chat")) {
        s.size = QSize(700, 520);
        s.view = chat();
    } else if (screen == QLatin1String("vista")) {
        s.size = QSize(820, 640);
        s.missing = tr_("la vista previa de archivos");
    } else if (screen == QLatin1String("paneles")) {
        s.size = QSize(900, 560);
        s.view = panes(freshStore(), &owner);
    } else if (screen == QLatin1String("botones")) {
        s.size = QSize(520, 130);
        s.view = buttons(dpr);
    } else if (screen == QLatin1String("agente")) {
        s.size = QSize(560, 460);
        s.view = agentRequest();
    } else if (screen == QLatin1String("boveda-aviso")) {
        s.size = QSize(780, 540);
        s.view = new VaultConsentScreen([] {}, [] {});
    } else if (screen == QLatin1String("boveda") || screen == QLatin1String("boveda-nueva")) {
        s.size = QSize(780, 540);
        const QString folder = SelfTestRun::tempPath(QStringLiteral("quorvantel-render-"));
        s.throwAway.append(folder);
        const VaultStorage storage = demoStorage(folder);
        if (screen == QLatin1String("boveda")) {
            VaultItem login(VaultItem::Kind::login);
            login.title = QStringLiteral("Correo de ejemplo");
            const QStringList loginValues{QStringLiteral("ana@example.com"), QStringLiteral("guijarros"),
                                          QStringLiteral("example.com")};
            for (int i = 0; i < loginValues.size() && i < login.fields.size(); ++i)
                login.fields[i].value = loginValues.at(i);
            VaultItem card(VaultItem::Kind::card);
            card.title = QStringLiteral("Tarjeta de prueba");
            const QStringList cardValues{QStringLiteral("Lucía Ferrán Soto"), QStringLiteral("4111111111111111"),
                                         QStringLiteral("12/30")};
            for (int i = 0; i < cardValues.size() && i < card.fields.size(); ++i)
                card.fields[i].value = cardValues.at(i);
            const QString password = QStringLiteral("frambuesa-en-almibar-907");
            (void)storage.create(password, {login, card});
            vault = std::make_unique<VaultModel>(storage);
            vault->unlock(password);
            RenderCapture::settle(1000);
            s.view = new VaultContent(*vault, board.access(), card.id);
        } else {
            vault = std::make_unique<VaultModel>(storage);
            s.view = new VaultView(*vault, board.access(), {}, true);
        }
    } else if (screen == QLatin1String("about")) {
        s.size = QSize(440, 470);
        s.view = new AboutUsView([] {});
    } else if (screen == QLatin1String("feedback")) {
        s.size = QSize(520, 460);
        s.view = new FeedbackView;
    } else if (screen == QLatin1String("settings")) {
        s.size = QSize(560, 700);
        s.view = new SettingsView(freshStore(), AppUpdater::shared());
    } else { // "codigo"
        s = codeWorkspace(freshStore(), {root, root + QStringLiteral("/package.json"), false, true}, QSize(900, 640));
    }

    if (!s.view) {
        err << tr_("La pantalla «%1» necesita %2, que esta compilación aún no incluye.").arg(screen, s.missing) << '\n';
        err.flush();
        for (const QString& folder : std::as_const(s.throwAway))
            SelfTestRun::removeFolder(folder);
        return 0;
    }
    std::unique_ptr<QWidget> window(
        RenderCapture::host(s.view, s.size, QApplication::palette().color(QPalette::Window)));
    RenderCapture::settle(2000);
    const QImage image = RenderCapture::grab(window.get());
    // The capture's own line says how it went; the status stays 0.
    (void)RenderCapture::write(image, output, out, err);
    window.reset();
    vault.reset();
    // The demonstration folders (picture, vault) go with the capture.
    for (const QString& folder : std::as_const(s.throwAway))
        SelfTestRun::removeFolder(folder);
    return 0;
}
