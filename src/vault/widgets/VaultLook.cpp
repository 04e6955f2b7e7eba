// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultLook.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "base/L10n.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/TypeScale.h"

// Makes the colours, labels, symbols and secret fields the vault's widgets share, and a button
// that paints itself. Labels are coloured through their palette: captions take a faded form of the
// parent's text colour, black when there is no parent, and follow it when it changes, while
// coloured lines keep the colour they were made with. The button's setBusy runs a timer that
// advances m_angle, and paintEvent draws either the title or the indicator at that angle.
QColor VaultLook::secondary(const QWidget* widget)
{
    QColor c = widget ? widget->palette().color(QPalette::WindowText) : QColor(Qt::black);
    c.setAlphaF(0.62f);
    return c;
}

namespace {

// Replaces only the text role and leaves the rest of the label's palette as it was.
void colourLabel(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// A label whose own palette has a fixed text colour no longer follows its parent's, so this one
// takes the colour from the parent again on each change.
class SecondaryLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void changeEvent(QEvent* event) override
    {
        // Follows the appearance: the secondary colour comes from the
        // parent's palette whenever it changes.
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
            // Setting the palette sends this label another PaletteChange; the flag stops that from
            // recursing. Without a parent the present colour stays.
            if (!m_colouring && parentWidget()) {
                m_colouring = true;
                colourLabel(this, VaultLook::secondary(parentWidget()));
                m_colouring = false;
            }
        }
        QLabel::changeEvent(event);
    }

private:
    bool m_colouring = false;
};

} // namespace

QLabel* VaultLook::caption(const QString& text, QWidget* parent)
{
    auto* label = new SecondaryLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::caption());
    label->setWordWrap(true);
    // Sets the first colour; changeEvent looks after later changes.
    colourLabel(label, secondary(parent));
    return label;
}

QLabel* VaultLook::colouredLine(const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::caption());
    label->setWordWrap(true);
    colourLabel(label, colour);
    // Starts hidden because it has no text yet; setLine shows it once there is some.
    label->hide();
    return label;
}

void VaultLook::setLine(QLabel* line, const QString& text)
{
    line->setText(text);
    line->setAccessibleName(text);
    line->setVisible(!text.isEmpty());
}

QColor VaultLook::red()
{
    return QColor(0xe0, 0x30, 0x2a);
}

QColor VaultLook::orange()
{
    return QColor(0xf0, 0x8a, 0x00);
}

QColor VaultLook::pink()
{
    return QColor(0xff, 0x2d, 0x6f);
}

QPixmap VaultLook::tinted(const QString& name, int size, const QColor& colour, qreal dpr)
{
    QPixmap pixmap = Symbols::icon(name).pixmap(QSize(size, size), dpr);
    // A painter cannot draw on a null pixmap, so a symbol that gives none is returned as it is.
    if (pixmap.isNull())
        return pixmap;
    QPainter p(&pixmap);
    // SourceIn keeps the alpha of what is already drawn and replaces its colour, so the symbol's
    // shape and soft edges remain. The rectangle is in device pixels while the painter counts in
    // logical units: at a ratio of 2 it reaches past the edges and is clipped.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), pixmap.size()), colour);
    return pixmap;
}

QLabel* VaultLook::symbol(const QString& name, int size, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(tinted(name, size, colour, label->devicePixelRatioF()));
    // Keeps the symbol's place in the layout even when the pixmap is null.
    label->setFixedSize(size, size);
    label->setAccessibleName(name);
    return label;
}

void VaultLook::makeSecret(QLineEdit* field, bool shown)
{
    field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

QLineEdit* VaultLook::secretField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setClearButtonEnabled(false);
    makeSecret(field);
    return field;
}

QString VaultLook::literal(QString text)
{
    // "R&D" becomes "R&&D", which Qt draws as "R&D"; a single "&" would underline the D as a
    // shortcut.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

VaultBusyButton::VaultBusyButton(const QString& text, QWidget* parent) : QPushButton(text, parent), m_title(text)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin = new QTimer(this);
    m_spin->setInterval(80);
    // Each tick turns by 30 degrees, the gap between two of the twelve strokes, so a full turn
    // takes 12 × 80 = 960 ms.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void VaultBusyButton::setBusy(bool busy)
{
    // Screens call this on every refresh; without the check each call would restart the timer's
    // interval.
    if (m_busy == busy)
        return;
    m_busy = busy;
    setAccessibleDescription(busy ? tr_("Trabajando…") : QString());
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

QSize VaultBusyButton::sizeHint() const
{
    // One line at its ideal size, as wide as the title needs (at least 110).
    const QFontMetrics metrics(font());
    // Measured from the title even while busy, so the size does not change when the indicator
    // takes its place. A title 70 wide gives 98, raised to 110; one 100 wide gives 128.
    const int width = metrics.horizontalAdvance(QString(m_title).remove(QLatin1Char('&'))) + 28;
    return {std::max(110, width), metrics.height() + 12};
}

QSize VaultBusyButton::minimumSizeHint() const
{
    return sizeHint();
}

void VaultBusyButton::paintEvent(QPaintEvent*)
{
    // The accent colour with white text; darker while pressed, fainter
    // while off; a small turning indicator in place of the title while busy.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.45);
    // The Active group is named outright, so the colours do not depend on the window being active;
    // the opacity above marks the disabled state.
    QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
    if (isDown())
        fill = fill.darker(125);
    // Drawn one unit inside the widget so that the border is not cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(fill.darker(115), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 6, 6);
    const QColor ink = palette().color(QPalette::Active, QPalette::HighlightedText);
    if (hasFocus()) {
        QColor ring = ink;
        ring.setAlphaF(0.7f);
        p.setPen(QPen(ring, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
    }
    if (!m_busy) {
        p.setPen(ink);
        p.setFont(font());
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, m_title);
        return;
    }
    // At a height of 30 the diameter is capped at 14, and each stroke runs from 6 to 3.5 units
    // from the centre.
    const qreal d = std::min<qreal>(height() - 10, 14);
    const QPointF centre = box.center();
    for (int i = 0; i < 12; ++i) {
        QColor tick = ink;
        // Opacity rises from 0.15 for the first stroke to 1 for the last, a trail that shows which
        // way it turns.
        tick.setAlphaF(float(0.15 + 0.85 * i / 11.0));
        // Save and restore let each stroke start from the untransformed painter; otherwise the
        // shifts and turns would add up.
        p.save();
        p.translate(centre);
        p.rotate((m_angle + i * 30) % 360);
        p.setPen(QPen(tick, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -d / 2.0 + 1), QPointF(0, -d / 4.0));
        p.restore();
    }
}
