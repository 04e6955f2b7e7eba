// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/FilePreviewScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "preview/PreviewType.h"
#include "preview/widgets/FilePreviewView.h"
#include "ui/widgets/FileManager.h"
#include "base/Text.h"
#include "ui/widgets/TypeScale.h"

namespace {

// A one-line selectable label that cuts its text in the middle to fit.
class MiddleElidedLabel : public QLabel
{
public:
    // The path as shown: marks that would reorder it are written out.
    MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(Text::displayLine(text))
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // However narrow the window, the path keeps some room.
        setMinimumWidth(120);
        setToolTip(Qt::convertFromPlainText(m_full));
        setAccessibleName(text);
        setText(m_full);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(0, event->size().width()));
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};

QPushButton* headerButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    return button;
}

} // namespace

FilePreviewScreen::Desktop& FilePreviewScreen::desktop()
{
    static Desktop services{
        [](const QString& path) { FileManager::reveal(path); },
        [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
    };
    return services;
}

QString FilePreviewScreen::shortPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

FilePreviewScreen::FilePreviewScreen(const QString& path, QWidget* parent) : QWidget(parent), m_path(path)
{
    setMinimumSize(520, 360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    const QFont callout = TypeScale::callout();
    m_pathLabel = new MiddleElidedLabel(shortPath(path), header);
    m_pathLabel->setFont(callout);
    m_pathLabel->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_pathLabel, 1);
    m_copy = headerButton(tr_("Copiar ruta"), header);
    connect(m_copy, &QPushButton::clicked, this, &FilePreviewScreen::copyPath);
    row->addWidget(m_copy);
    m_reveal = headerButton(tr_("Mostrar en el gestor de archivos"), header);
    connect(m_reveal, &QPushButton::clicked, this, [this] { desktop().reveal(m_path); });
    row->addWidget(m_reveal);
    if (PreviewType::canOpenOutside(path)) {
        m_open = headerButton(tr_("Abrir con la app predeterminada"), header);
        connect(m_open, &QPushButton::clicked, this, [this] {
            // Still a regular file when clicked.
            if (PreviewType::canOpenOutside(m_path))
                desktop().openOutside(m_path);
        });
        row->addWidget(m_open);
    }
    for (QPushButton* button : {m_copy, m_reveal, m_open})
        if (button)
            button->setFont(callout);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    m_preview = new FilePreviewView(path, this);
    column->addWidget(m_preview, 1);
    setFocusProxy(m_preview);
}

void FilePreviewScreen::copyPath() const
{
    QApplication::clipboard()->setText(m_path);
}
