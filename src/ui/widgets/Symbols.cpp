// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/Symbols.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {

using namespace Qt::StringLiterals;

// Symbol names whose freedesktop icon says the same thing.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names{
        {u"doc.on.doc"_s, u"edit-copy"_s},
        {u"doc.text"_s, u"text-x-generic"_s},
        {u"folder"_s, u"folder"_s},
        {u"gearshape"_s, u"preferences-system"_s},
        {u"power"_s, u"application-exit"_s},
        {u"arrow.clockwise"_s, u"view-refresh"_s},
        {u"square.and.arrow.down"_s, u"document-import"_s},
        {u"questionmark.circle"_s, u"help-about"_s},
        {u"envelope"_s, u"mail-send"_s},
        {u"plus.rectangle.on.rectangle"_s, u"window-new"_s},
    };
    return names;
}

// The drawn symbols are ink (#1f1f1f) and secondary grey (#7a7a7a) on a
// light window. Each pixmap is drawn in the colours of the application's
// palette at the time it is asked for, so a symbol a view shows follows an
// appearance switch at its next paint, without being made again.
class TintedSymbol final : public QIconEngine
{
public:
    explicit TintedSymbol(QString path) : m_path(std::move(path)), m_null(!QFile::exists(m_path)) {}

    QIconEngine* clone() const override { return new TintedSymbol(m_path); }
    QString key() const override { return QStringLiteral("qv-tinted-symbol"); }
    // The symbols are built into the program: whether one is there is
    // known once (views ask at every paint of every row).
    bool isNull() override { return m_null; }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, dpr));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const QPalette palette = QApplication::palette();
        QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                   mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText);
        const QColor window = palette.color(QPalette::Window);
        // The secondary grey keeps its place between ink and window.
        const auto mix = [](const QColor& a, const QColor& b, float t) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                    a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF());
        };
        const QColor grey = mix(ink, window, 0.42f);
        const QSize pixels = (QSizeF(size) * scale).toSize();
        const QString cacheKey = QStringLiteral("qv-symbol:%1:%2x%3:%4:%5")
                                     .arg(m_path)
                                     .arg(pixels.width())
                                     .arg(pixels.height())
                                     .arg(ink.name(QColor::HexArgb), grey.name(QColor::HexArgb));
        QPixmap cached;
        if (QPixmapCache::find(cacheKey, &cached)) {
            cached.setDevicePixelRatio(scale);
            return cached;
        }
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || pixels.isEmpty())
            return QPixmap();
        QByteArray svg = file.readAll();
        svg.replace("#1f1f1f", ink.name().toLatin1());
        svg.replace("#7a7a7a", grey.name().toLatin1());
        QSvgRenderer renderer(svg);
        QPixmap out(pixels);
        out.fill(Qt::transparent);
        {
            QPainter p(&out);
            // The drawing keeps its proportions, centred.
            QSizeF drawn = renderer.defaultSize();
            drawn.scale(QSizeF(pixels), Qt::KeepAspectRatio);
            renderer.render(
                &p,
                QRectF(QPointF((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2), drawn));
        }
        QPixmapCache::insert(cacheKey, out);
        out.setDevicePixelRatio(scale);
        return out;
    }

private:
    QString m_path;
    bool m_null;
};

} // namespace

QString Symbols::themeName(const QString& name)
{
    return themeNames().value(name);
}

QString Symbols::bundledPath(const QString& name)
{
    return u":/symbols/"_s + name + u".svg"_s;
}

QIcon Symbols::icon(const QString& name)
{
    const QIcon bundled(new TintedSymbol(bundledPath(name)));
    const QString standard = themeName(name);
    if (standard.isEmpty())
        return bundled;
    // The theme's icon when it has one; the drawn one otherwise.
    return QIcon::fromTheme(standard, bundled);
}
