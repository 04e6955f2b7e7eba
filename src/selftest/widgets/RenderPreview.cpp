// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextStream>
#include <QWidget>

#include "ui/widgets/AppearanceMode.h"
#include "base/L10n.h"
#include "selftest/widgets/RenderCapture.h"
#include "selftest/widgets/RenderUI.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Symbols.h"

namespace {

StyledButton* iconButton(const QString& symbol, const QString& name, bool active)
{
    auto* b = new StyledButton(ButtonStyle::IconButtonStyle);
    b->setIcon(Symbols::icon(symbol));
    b->setIconSize(QSize(15, 15));
    QFont font = b->font();
    font.setPointSizeF(15);
    font.setWeight(QFont::Medium);
    b->setFont(font);
    b->setActive(active);
    b->setAccessibleName(name);
    return b;
}

// The mock-up: the blue button, the product title and three icon buttons on
// grey 0.16, laid out and never shown on screen.
std::unique_ptr<QWidget> toolbar()
{
    AppearanceMode::apply(QStringLiteral("dark"));
    auto bar = std::make_unique<QWidget>();
    bar->setAttribute(Qt::WA_DontShowOnScreen);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.16, 0.16, 0.16));
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar.get());
    row->setContentsMargins(30, 30, 30, 30);
    row->setSpacing(20);
    auto* start = new QPushButton(Symbols::icon(QStringLiteral("plus")), tr_("Nueva sesión"));
    BlueButtonStyle::apply(start);
    row->addWidget(start, 0, Qt::AlignVCenter);
    auto* title = new QLabel(QStringLiteral("Quorvantel AI"));
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    row->addWidget(title, 0, Qt::AlignVCenter);
    const QString code = QStringLiteral("chevron.left.forwardslash.chevron.right");
    row->addWidget(iconButton(code, tr_("Editor de código"), false), 0, Qt::AlignVCenter);
    row->addWidget(iconButton(code, tr_("Editor de código"), true), 0, Qt::AlignVCenter);
    row->addWidget(iconButton(QStringLiteral("sidebar.left"), tr_("Barra lateral"), false), 0, Qt::AlignVCenter);
    bar->ensurePolished();
    bar->adjustSize();
    return bar;
}

} // namespace

QSize RenderPreview::toolbarSize()
{
    return toolbar()->size();
}

void RenderPreview::run(const QString& output, QTextStream& out, QTextStream& err)
{
    const std::unique_ptr<QWidget> bar = toolbar();
    // Painted into an image of twice the point size, whatever the screen.
    QImage image(bar->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        bar->render(&p);
    }
    // The capture's own line says how it went.
    (void)RenderCapture::write(image, output, out, err);
}
