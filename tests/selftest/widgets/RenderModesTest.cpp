// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

#include "Sandbox.h"
#include "ui/widgets/AppearanceMode.h"
#include "devtools/DevToolsDebug.h"
#include "selftest/widgets/RenderHooks.h"
#include "selftest/widgets/RenderUI.h"

using namespace Qt::StringLiterals;

namespace {

// Text a run wrote to each of its two streams, kept apart so a test can check that a result lands
// on the right one.
struct Capture
{
    QString out;
    QString err;
};

// Runs one screen with both streams writing into strings. The status that RenderUI::run returns is
// dropped here, so tests that check it call run themselves.
Capture renderUI(const QString& screen, const QString& output, bool light)
{
    // Declared before the streams, which keep pointers to its strings: locals are destroyed in
    // reverse order, so the strings outlive them.
    Capture c;
    QTextStream out(&c.out);
    QTextStream err(&c.err);
    RenderUI::run(screen, output, light, out, err);
    out.flush();
    err.flush();
    return c;
}

// How many different colours a picture uses, up to `cap`.
int colours(const QImage& image, int cap = 64)
{
    // Samples every third pixel in both directions, so the result is a lower bound: 1180 x 700
    // pixels give at most 394 x 234 samples. Both loops stop as soon as the cap is reached. A null
    // image has no rows and gives 0.
    QSet<QRgb> seen;
    // One fixed format without transparency, so pixels that differ only in alpha count as the same
    // colour.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height() && seen.size() < cap; y += 3)
        for (int x = 0; x < rgb.width() && seen.size() < cap; x += 3)
            seen.insert(rgb.pixel(x, y));
    return int(seen.size());
}

// Names in the system's temporary folder that carry one of the two prefixes. The whole folder is
// searched, so a matching entry made by another process counts too.
QStringList temporaryLeftovers()
{
    return QDir(QDir::tempPath())
        .entryList({u"quorvantel-img-*"_s, u"quorvantel-render-*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

struct Screen
{
    const char* name;
    // In points, not pixels: with a device pixel ratio of 2, {1180, 700} has to come out as a 2360
    // x 1400 picture.
    QSize size;
};

// Every screen whose view this build holds, with its size in points.
const Screen builtIn[] = {
    {"json", {1180, 700}},  {"diff", {1180, 700}},        {"regex", {1000, 720}},   {"jwt", {1000, 720}},
    {"nueva", {560, 520}},  {"chat", {700, 520}},         {"paneles", {900, 560}},  {"botones", {520, 130}},
    {"agente", {560, 460}}, {"boveda-aviso", {780, 540}}, {"boveda", {780, 540}},   {"boveda-nueva", {780, 540}},
    {"about", {440, 470}},  {"feedback", {520, 460}},     {"settings", {560, 700}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Screen. Without it a failing case would show the raw bytes of the struct.
void PrintTo(const Screen& screen, std::ostream* os)
{
    *os << screen.name;
}

// The parameter is a screen and whether it is drawn light. With 15 screens and both appearances
// the suite has 30 cases.
class RenderUIScreen : public testing::TestWithParam<std::tuple<Screen, bool>>
{
};

} // namespace

TEST_P(RenderUIScreen, RendersAtItsSizeInTheAppearanceAndSaysOkOnlyOnceWritten)
{
    const auto& [screen, light] = GetParam();
    const QString name = QString::fromUtf8(screen.name);
    const QString output = Sandbox::current().root() + u"/captura.png"_s;
    const Capture c = renderUI(name, output, light);
    EXPECT_EQ(c.out, u"ok "_s + output + u'\n') << c.err.toStdString();
    // The appearance is shared state that outlasts the run, so it can still be read here.
    EXPECT_EQ(AppearanceMode::isDark(), !light);
    const QImage image(output);
    ASSERT_FALSE(image.isNull());
    const qreal dpr = qApp->devicePixelRatio();
    // The picture is measured in device pixels, hence the ratio. QSize rounds each product to a
    // whole number.
    EXPECT_EQ(image.size(), screen.size * dpr);
    // An empty view filled with one colour would give 1, so a picture can have the right size and
    // still fail here.
    EXPECT_GE(colours(image), 8) << "a flat picture";
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u' ').toStdString();
    // A copy kept in the build folder for looking at by eye, one for each case: json drawn light
    // becomes render-ui-json-claro.png.
    image.save(QStringLiteral(QV_BINARY_DIR "/render-ui-") + name + (light ? u"-claro"_s : u"-oscuro"_s) + u".png"_s);
}

INSTANTIATE_TEST_SUITE_P(Screens, RenderUIScreen, testing::Combine(testing::ValuesIn(builtIn), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Screen, bool>>& info) {
                             // GoogleTest allows only letters, digits and underscores in a case
                             // name, so boveda-aviso drawn light becomes boveda_aviso_claro. The
                             // suffix keeps the two appearances of a screen from sharing a name.
                             std::string n = std::get<0>(info.param).name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n + (std::get<1>(info.param) ? "_claro" : "_oscuro");
                         });

TEST(RenderUI, TheJsonScreenStartsFromThePackageFileWrittenCompactly)
{
    const QString root = Sandbox::current().root() + u"/proyecto"_s;
    ASSERT_TRUE(
        writeFile(root + u"/package.json"_s, "{\n  \"name\": \"demo\",\n  \"scripts\": {\"test\": \"jest\"}\n}\n"));
    qputenv("QUORVANTEL_RENDER_ROOT", root.toUtf8());
    const QString output = Sandbox::current().root() + u"/captura.png"_s;
    const Capture c = renderUI(u"json"_s, output, true);
    EXPECT_EQ(c.out, u"ok "_s + output + u'\n') << c.err.toStdString();
    // The line breaks and spaces of the file are gone. Its keys are already in alphabetical order,
    // so this text would look the same whether a writer keeps their order or sorts them.
    EXPECT_EQ(DevToolsDebug::sampleJSON(), u"{\"name\":\"demo\",\"scripts\":{\"test\":\"jest\"}}"_s);
}

TEST(RenderUI, AnOutputThatCannotBeWrittenPrintsNoOkButOneLineOnStandardError)
{
    // The folder no-existe is not created by the test, so the picture has no place to go.
    const QString output = Sandbox::current().root() + u"/no-existe/captura.png"_s;
    const Capture c = renderUI(u"about"_s, output, true);
    EXPECT_TRUE(c.out.isEmpty()) << c.out.toStdString();
    // One line break means one complete message, and the check below wants the path in it.
    EXPECT_EQ(c.err.count(u'\n'), 1) << c.err.toStdString();
    EXPECT_TRUE(c.err.contains(output)) << c.err.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

TEST(RenderUI, TheCodeScreenIsTheCodeWorkspaceOfTheRoot)
{
    const QString root = Sandbox::current().root() + u"/proyecto"_s;
    ASSERT_TRUE(QDir().mkpath(root));
    qputenv("QUORVANTEL_RENDER_ROOT", root.toUtf8());
    QList<RenderHooks::CodeWorkspaceStart> starts;
    // The hook puts a plain label in place of the workspace and notes what it was asked to open.
    // It refers to a local list, so it must not be called once the test is over.
    RenderHooks::setCodeWorkspace([&starts](Store&, const RenderHooks::CodeWorkspaceStart& start) {
        starts.append(start);
        return new QLabel(u"espacio de código"_s);
    });
    const QString output = Sandbox::current().root() + u"/captura.png"_s;
    // The ok line goes to the real standard output here. This test looks at the status and the
    // picture instead.
    QTextStream out(stdout);
    QString said;
    QTextStream err(&said);
    EXPECT_EQ(RenderUI::run(u"codigo"_s, output, false, out, err), 0) << said.toStdString();
    EXPECT_EQ(QImage(output).size(), QSize(900, 640) * qApp->devicePixelRatio());
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.at(0).root, root);
    // The test itself makes only the folder, yet package.json is still expected as the start file.
    EXPECT_EQ(starts.at(0).startFile, root + u"/package.json"_s);
    EXPECT_TRUE(starts.at(0).compact);
    EXPECT_FALSE(starts.at(0).versions);
    RenderHooks::setCodeWorkspace({});
}

// Names are compared exactly: any other name is said with the list of
// screens, nothing is written and the status is 2.
TEST(RenderUI, AnUnknownNameIsSaidWithTheScreensAndGivesStatusTwo)
{
    const QString output = Sandbox::current().root() + u"/captura.png"_s;
    // The first two differ from the real name json only in case, and the third resembles no
    // screen.
    for (const QString& name : {u"JSON"_s, u"Json"_s, u"otra"_s}) {
        Capture c;
        QTextStream out(&c.out);
        QTextStream err(&c.err);
        EXPECT_EQ(RenderUI::run(name, output, false, out, err), 2) << name.toStdString();
        out.flush();
        err.flush();
        EXPECT_TRUE(c.out.isEmpty()) << c.out.toStdString();
        EXPECT_TRUE(c.err.contains(u"«"_s + name + u"»"_s)) << c.err.toStdString();
        // The names come from RenderUI itself, so a screen added there is checked without a change
        // here.
        for (const QString& screen : RenderUI::screens())
            EXPECT_TRUE(c.err.contains(screen)) << screen.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST(RenderUI, TheImageScreenOpensTheDemonstrationPictureAndRemovesItsFolderAfterwards)
{
    QString folder;
    bool pictureThere = false;
    // The folder is gone once the run returns, so the picture and its neighbour a.json have to be
    // examined inside the hook.
    RenderHooks::setCodeWorkspace([&](Store&, const RenderHooks::CodeWorkspaceStart& start) {
        folder = start.root;
        // Without a start file the path is empty and the image null, so the size check fails
        // instead of an empty optional being read.
        const QImage picture(start.startFile.value_or(QString()));
        pictureThere = picture.size() == QSize(640, 400) && QFile::exists(folder + u"/a.json"_s);
        picture.save(QStringLiteral(QV_BINARY_DIR "/render-ui-image-picture.png"));
        return new QLabel(u"imagen"_s);
    });
    const QString output = Sandbox::current().root() + u"/captura.png"_s;
    const Capture c = renderUI(u"image"_s, output, true);
    EXPECT_EQ(c.out, u"ok "_s + output + u'\n') << c.err.toStdString();
    EXPECT_TRUE(pictureThere);
    // Only the name is examined, which works although the folder no longer exists.
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(u"quorvantel-img-"_s)) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
    RenderHooks::setCodeWorkspace({});
}

TEST(RenderUI, AScreenOfAViewNotInstalledYetSaysSoAndWritesNothing)
{
    const QString output = Sandbox::current().root() + u"/captura.png"_s;
    const Capture vista = renderUI(u"vista"_s, output, true);
    EXPECT_TRUE(vista.out.isEmpty());
    EXPECT_TRUE(vista.err.contains(u"vista"_s)) << vista.err.toStdString();
    // Has to come before the second run, which writes to this same path.
    EXPECT_FALSE(QFile::exists(output));

    // Installed, the screen is drawn from the file it is given.
    qputenv("QUORVANTEL_RENDER_FILE", "/etc/hostname");
    RenderHooks::setScreen(u"vista"_s,
                           [](Store&) { return new QLabel(qEnvironmentVariable("QUORVANTEL_RENDER_FILE")); });
    const Capture shown = renderUI(u"vista"_s, output, true);
    EXPECT_EQ(shown.out, u"ok "_s + output + u'\n') << shown.err.toStdString();
    EXPECT_EQ(QImage(output).size(), QSize(820, 640) * qApp->devicePixelRatio());
}

TEST(RenderIDE, AlwaysDarkWithTheStartFileAndTheVersionsButtonClicked)
{
    const QString root = Sandbox::current().root() + u"/web"_s;
    RenderHooks::CodeWorkspaceStart seen;
    int versionClicks = 0;
    int otherClicks = 0;
    RenderHooks::setCodeWorkspace([&](Store&, const RenderHooks::CodeWorkspaceStart& start) {
        seen = start;
        auto* view = new QWidget;
        auto* column = new QVBoxLayout(view);
        auto* other = new QToolButton;
        other->setToolTip(u"Archivos"_s);
        QObject::connect(other, &QToolButton::clicked, [&otherClicks] { ++otherClicks; });
        auto* versions = new QToolButton;
        versions->setToolTip(u"Mostrar versiones"_s);
        QObject::connect(versions, &QToolButton::clicked, [&versionClicks] { ++versionClicks; });
        auto* second = new QToolButton;
        second->setToolTip(u"Ocultar versiones"_s);
        // Adding 100 tells the buttons apart in one counter: one click on the first gives 1, two
        // give 2, and a click on both gives 101.
        QObject::connect(second, &QToolButton::clicked, [&versionClicks] { versionClicks += 100; });
        column->addWidget(other);
        column->addWidget(versions);
        column->addWidget(second);
        return view;
    });
    const QString output = Sandbox::current().root() + u"/ide.png"_s;
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    // Starts from light, so finding dark afterwards shows that the run itself switched.
    AppearanceMode::apply(u"light"_s);
    RenderIDE::run(root, output, true,
                   {u"QuorvantelAI"_s, u"--render-ide"_s, root, output, u"versiones"_s, u"archivo=src/main.js"_s,
                    u"archivo=otro.js"_s},
                   out, err);
    out.flush();
    EXPECT_EQ(outText, u"ok "_s + output + u'\n') << errText.toStdString();
    EXPECT_TRUE(AppearanceMode::isDark());
    EXPECT_EQ(seen.root, root);
    // Of the two archivo= arguments the first one counts, and its relative path is joined to the
    // root.
    EXPECT_EQ(seen.startFile, root + u"/src/main.js"_s);
    EXPECT_TRUE(seen.versions);
    EXPECT_EQ(versionClicks, 1);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(QImage(output).size(), QSize(860, 640) * qApp->devicePixelRatio());

    // An absolute path is the file itself, not a name below the folder.
    const QString elsewhere = Sandbox::current().root() + u"/fuera/notas.txt"_s;
    RenderIDE::run(root, output, false, {u"archivo="_s + elsewhere}, out, err);
    EXPECT_EQ(seen.startFile, elsewhere);
    RenderHooks::setCodeWorkspace({});
}

TEST(RenderPreview, TheToolbarMockUpIsTwiceItsPointSizeWithoutAWindow)
{
    const QString output = Sandbox::current().root() + u"/barra.png"_s;
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    const QSize points = RenderPreview::toolbarSize();
    RenderPreview::run(output, out, err);
    out.flush();
    EXPECT_EQ(outText, u"ok "_s + output + u'\n') << errText.toStdString();
    const QImage image(output);
    // The factor is a fixed 2, unlike the screens above, whose pixel size follows the device pixel
    // ratio.
    EXPECT_EQ(image.size(), points * 2);
    EXPECT_GE(colours(image), 8);
    image.save(QStringLiteral(QV_BINARY_DIR "/render-toolbar.png"));
}
