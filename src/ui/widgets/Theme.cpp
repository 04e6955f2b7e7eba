// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWidget>

namespace {

// Supplies colours that resolve to a light or dark value, fonts sized in device-independent
// pixels, and a way to redo palette-dependent set-up after an appearance switch. A colour accessor
// returns a pair, and Colour::in picks one of the two through isDark at the moment of use. For
// state that is set once instead, follow runs a function and leaves a PaletteFollower on the
// widget; it listens to the widget's own palette events and to the signal of the one
// ApplicationPalette. The font family lookups are made once and kept for the life of the process.
QColor white(qreal level, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

QColor rgb(qreal r, qreal g, qreal b, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

// Fonts are asked for in points; a point at the usual 96 dots per inch is
// 4/3 of a device-independent pixel.
qreal toPoints(qreal size)
{
    // 12 becomes 9 points and codeFont's 12.5 becomes 9.375, hence the fractional point sizes
    // below.
    return size * 72.0 / 96.0;
}

// Hears the application's palette changes (an appearance switch) once, for
// every follower: a filter on the application object sees the events of all
// objects, so there is one.
class ApplicationPalette final : public QObject
{
    Q_OBJECT

public:
    // Made on first use and owned by the application object, which must exist by then because the
    // constructor installs the filter on it.
    static ApplicationPalette& shared()
    {
        static auto* watcher = new ApplicationPalette(qApp);
        return *watcher;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees events bound for any object, so the target is checked too. m_queued
        // folds a burst of changes into one signal.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_queued) {
            // Once every widget has its new palette: from the event loop.
            m_queued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the signal goes out, so a palette change made by a follower
                    // queues another round instead of being lost.
                    m_queued = false;
                    emit changed();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

signals:
    void changed();

private:
    explicit ApplicationPalette(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
    bool m_queued = false;
};

// Calls its function on the palette changes of the widget it watches and
// of the application; a change the function itself makes is not followed
// again.
class PaletteFollower final : public QObject
{
public:
    // Being a child of the widget, the follower dies with it, so its function may safely hold the
    // widget's pointer. One appearance switch can reach it by both routes, so the function has to
    // bear being run twice.
    PaletteFollower(QWidget* widget, std::function<void()> apply) : QObject(widget), m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        // A widget whose palette is all its own (a style sheet's) hears of
        // no change: the application always does.
        connect(&ApplicationPalette::shared(), &ApplicationPalette::changed, this, &PaletteFollower::run);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::PaletteChange)
            run();
        return false;
    }

private:
    void run()
    {
        // Setting a palette inside the function sends PaletteChange back to the widget at once;
        // without this guard run() would call itself again.
        if (m_inside)
            return;
        m_inside = true;
        m_apply();
        m_inside = false;
    }

    std::function<void()> m_apply;
    bool m_inside = false;
};

} // namespace

QColor Theme::Colour::in(const QPalette& palette) const
{
    return isDark(palette) ? m_dark : m_light;
}

QColor Theme::Colour::in(const QWidget* widget) const
{
    // No widget means the light value.
    return widget ? in(widget->palette()) : m_light;
}

Theme::Colour Theme::dyn(const QColor& light, const QColor& dark)
{
    return Colour(light, dark);
}

bool Theme::isDark(const QPalette& palette)
{
    // Exactly 0.5 counts as light. A window of grey 0.17 is dark, one of 0.99 is light.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// Defines one accessor whose colour pair is built on the first call and lives until the program
// ends, so callers may keep the reference.
#define QV_THEME_COLOUR(name, light, dark)                                                                             \
    const Theme::Colour& Theme::name()                                                                                 \
    {                                                                                                                  \
        static const Colour colour = dyn(light, dark);                                                                 \
        return colour;                                                                                                 \
    }

// The light value comes first, then the dark one. A second argument to white() is opacity:
// hairline is black at 10 % on light surfaces and white at 6 % on dark ones.
QV_THEME_COLOUR(editorBackground, white(0.99), white(0.17))
QV_THEME_COLOUR(gutterBackground, white(0.95), white(0.14))
QV_THEME_COLOUR(barBackground, white(0.92), white(0.13))
QV_THEME_COLOUR(minimapBackground, white(0.96), white(0.125))
QV_THEME_COLOUR(hairline, white(0, 0.10), white(1, 0.06))
QV_THEME_COLOUR(guide, white(0, 0.11), white(1, 0.10))
QV_THEME_COLOUR(selection, rgb(0.70, 0.82, 1.00), rgb(0.25, 0.38, 0.62))
// The system yellow of each appearance.
QV_THEME_COLOUR(match, rgb(1.0, 0.80, 0.0, 0.55), rgb(1.0, 0.84, 0.04, 0.32))
QV_THEME_COLOUR(viewportFill, white(0, 0.07), white(1, 0.08))
QV_THEME_COLOUR(viewportStroke, white(0, 0.22), white(1, 0.18))
QV_THEME_COLOUR(text, white(0.12), white(0.88))
QV_THEME_COLOUR(gutterText, white(0.55), white(0.45))
QV_THEME_COLOUR(gutterCurrent, white(0.15), white(0.85))
QV_THEME_COLOUR(keyword, rgb(0.78, 0.10, 0.40), rgb(0.99, 0.47, 0.66))
QV_THEME_COLOUR(string, rgb(0.72, 0.38, 0.02), rgb(0.99, 0.71, 0.45))
QV_THEME_COLOUR(number, rgb(0.45, 0.22, 0.80), rgb(0.73, 0.62, 0.99))
QV_THEME_COLOUR(comment, white(0.52), white(0.50))
QV_THEME_COLOUR(tag, rgb(0.00, 0.42, 0.66), rgb(0.45, 0.80, 0.95))

#undef QV_THEME_COLOUR

QFont Theme::systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(toPoints(size));
    font.setWeight(weight);
    return font;
}

QString Theme::monospacedFamily()
{
    // Searched once per process: a font installed later is not noticed until a restart.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        // The installed check keeps out names that are only aliases, such as a generic
        // "monospace". Emoji families are refused even when they report a fixed pitch.
        const auto fixed = [&installed](const QString& name) {
            return !name.contains(QLatin1String("emoji"), Qt::CaseInsensitive) && installed.contains(name)
                   && QFontDatabase::isFixedPitch(name);
        };
        const QString preferred = QStringLiteral("DejaVu Sans Mono");
        if (fixed(preferred))
            return preferred;
        const QString desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        if (fixed(desktop))
            return desktop;
        for (const QString& name : installed)
            if (fixed(name))
                return name;
        // Nothing passed the test, so the desktop's name is returned all the same; a caller cannot
        // take a fixed pitch for granted.
        return desktop;
    }();
    return family;
}

QString Theme::emojiFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        // Exact names in order of preference, before any family that merely has "emoji" in its
        // name.
        for (const char* known : {"Noto Color Emoji", "Twemoji", "JoyPixels", "EmojiOne Color"})
            if (installed.contains(QLatin1String(known)))
                return QString::fromLatin1(known);
        for (const QString& name : installed)
            if (name.contains(QLatin1String("emoji"), Qt::CaseInsensitive))
                return name;
        return QString();
    }();
    return family;
}

QStringList Theme::withEmoji(const QString& family)
{
    QStringList families{family};
    if (!emojiFamily().isEmpty())
        families.append(emojiFamily());
    return families;
}

QFont Theme::monospacedFont(qreal size, QFont::Weight weight)
{
    QFont font(monospacedFamily());
    // The text family stays first, so ordinary characters come from it; the style hint and fixed
    // pitch below steer the choice if it cannot be matched.
    font.setFamilies(withEmoji(monospacedFamily()));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(toPoints(size));
    font.setWeight(weight);
    return font;
}

QFont Theme::codeFont()
{
    return monospacedFont(12.5);
}

void Theme::follow(QWidget* widget, std::function<void()> apply)
{
    if (!widget || !apply)
        return;
    // Run before the follower exists, so palette events from this first run are not heard, and
    // before the function is moved away. Each call adds a follower; an earlier one on the same
    // widget stays active.
    apply();
    new PaletteFollower(widget, std::move(apply));
}

void Theme::tintText(QWidget* widget, std::function<QColor(const QPalette&)> colour)
{
    follow(widget, [widget, colour = std::move(colour)] {
        // Read from the application's palette because the widget's own already carries the tint of
        // the last run. The other roles are kept by starting from the widget's palette.
        const QColor c = colour(QApplication::palette(widget));
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        widget->setPalette(p);
    });
}

#include "Theme.moc"
