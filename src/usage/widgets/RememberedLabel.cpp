// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/widgets/RememberedLabel.h"

#include <utility>

#include <QHash>
#include <QImage>
#include <QList>
#include <QMovie>
#include <QPaintEvent>
#include <QPicture>
#include <QPixmap>
#include <QStyle>

#include "ui/widgets/WindowPixels.h"

namespace {

// Everything QLabel's hints depend on, compared field by field (a text key
// built from them cost more than most hints it saved).
struct HintKey
{
    char what;
    int width;
    QFont font;
    int dpiX, dpiY;
    qreal ratio;
    int alignment, format;
    bool wrap;
    int margin, indent;
    QMargins margins;
    int maxWidth, maxHeight;
    QString text;
    bool operator==(const HintKey&) const = default;
};

size_t qHash(const HintKey& k, size_t seed)
{
    return qHashMulti(seed, k.what, k.width, k.font, k.dpiX, k.dpiY, k.ratio, k.alignment, k.format, k.wrap, k.margin,
                      k.indent, k.maxWidth, k.maxHeight, k.text);
}

template <typename Work>
QSize remembered(const QLabel& label, char what, int width, Work work)
{
    static QHash<HintKey, QSize> hints;
    const HintKey key{what,
                      width,
                      label.font(),
                      label.logicalDpiX(),
                      label.logicalDpiY(),
                      label.devicePixelRatioF(),
                      int(label.alignment()),
                      int(label.textFormat()),
                      label.wordWrap(),
                      label.margin(),
                      label.indent(),
                      label.contentsMargins(),
                      label.maximumWidth(),
                      label.maximumHeight(),
                      label.text()};
    if (const auto found = hints.constFind(key); found != hints.constEnd())
        return *found;
    const QSize hint = work();
    if (hints.size() >= 2048)
        hints.clear();
    hints.insert(key, hint);
    return hint;
}

// Everything QLabel's paint of a plain text reads, but the pixels under it.
struct Look
{
    QString text;
    QFont font;
    int dpiX, dpiY;
    QPalette palette;
    bool active, enabled;
    QSize size;
    QRect contents;
    int margin, indent, alignment;
    bool wrap, buddy;
    int role, direction, frameStyle, lineWidth, midLineWidth;
    const QStyle* style;
    qreal ratio;
    QImage::Format format;
    int deviceWidth, deviceHeight;
    bool operator==(const Look&) const = default;
};

size_t qHash(const Look& l, size_t seed)
{
    return qHashMulti(seed, l.text, l.font, l.size.width(), l.size.height(), l.alignment, l.role, l.ratio,
                      l.palette.color(QPalette::Active, QPalette::ColorRole(l.role)).rgba());
}

// The paints while the program runs: per look, the last few, each over
// other pixels (the same text on either card).
struct Paints
{
    QHash<Look, QList<WindowPixels::Paint>> looks;
    qsizetype bytes = 0;
};

Paints& paints()
{
    static Paints kept;
    return kept;
}

} // namespace

QSize RememberedLabel::sizeHint() const
{
    return remembered(*this, 's', 0, [this] { return QLabel::sizeHint(); });
}

QSize RememberedLabel::minimumSizeHint() const
{
    return remembered(*this, 'm', 0, [this] { return QLabel::minimumSizeHint(); });
}

int RememberedLabel::heightForWidth(int width) const
{
    return remembered(*this, 'h', width, [this, width] { return QSize(0, QLabel::heightForWidth(width)); }).height();
}

void RememberedLabel::paintEvent(QPaintEvent* event)
{
    // A text QLabel draws through the style; a selectable or rich one it
    // draws through a text control of its own, which is not remembered.
    const bool plainText =
        textFormat() == Qt::PlainText && pixmap().isNull() && picture().isNull() && !movie()
        && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable));
    const WindowPixels target = plainText ? WindowPixels::of(this, *event) : WindowPixels();
    if (!target) {
        QLabel::paintEvent(event);
        return;
    }
    Look look{text(),
              font(),
              logicalDpiX(),
              logicalDpiY(),
              palette(),
              isActiveWindow(),
              isEnabled(),
              size(),
              contentsRect(),
              margin(),
              indent(),
              int(alignment()),
              wordWrap(),
              buddy() != nullptr,
              int(foregroundRole()),
              int(layoutDirection()),
              frameStyle(),
              lineWidth(),
              midLineWidth(),
              style(),
              devicePixelRatioF(),
              target.image()->format(),
              target.width(),
              target.height()};
    Paints& kept = paints();
    if (const auto found = kept.looks.constFind(look); found != kept.looks.constEnd())
        for (const WindowPixels::Paint& painted : *found)
            if (target.putBack(painted))
                return;
    QImage under = target.copy();
    QLabel::paintEvent(event);
    WindowPixels::Paint painted{std::move(under), target.copy()};
    // A few sheets' worth of texts.
    if (kept.bytes > 8 * 1024 * 1024) {
        kept.looks.clear();
        kept.bytes = 0;
    }
    kept.bytes += painted.under.sizeInBytes() + painted.pixels.sizeInBytes();
    QList<WindowPixels::Paint>& grounds = kept.looks[std::move(look)];
    if (grounds.size() >= 4) {
        kept.bytes -= grounds.constFirst().under.sizeInBytes() + grounds.constFirst().pixels.sizeInBytes();
        grounds.removeFirst();
    }
    grounds.append(std::move(painted));
}
