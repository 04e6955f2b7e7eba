// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

// The palette of every surface that shows code: the editor, its gutter and
// minimap, the workspace's bars, the image viewer, the syntax colours and
// the code blocks of messages. Each colour has a light and a dark value and
// is resolved each time it is painted, from the palette of the widget being
// drawn: a widget whose window colour is dark gets the dark values, any
// other the light ones. The application's palette follows the appearance
// setting, so a widget given a palette of its own decides for itself.
namespace Theme {

// One colour with its two values.
class Colour
{
public:
    Colour(const QColor& light, const QColor& dark) : m_light(light), m_dark(dark) {}

    QColor light() const { return m_light; }
    QColor dark() const { return m_dark; }

    // The value for a palette, or for the palette of the widget drawn.
    QColor in(const QPalette& palette) const;
    QColor in(const QWidget* widget) const;

private:
    QColor m_light;
    QColor m_dark;
};

// A colour from its light and its dark value.
Colour dyn(const QColor& light, const QColor& dark);

// Whether a palette is dark: its window colour is.
bool isDark(const QPalette& palette);

const Colour& editorBackground();
const Colour& gutterBackground();
const Colour& barBackground();
const Colour& minimapBackground();
const Colour& hairline();
const Colour& guide();
const Colour& selection();
const Colour& match();
const Colour& viewportFill();
const Colour& viewportStroke();
const Colour& text();
const Colour& gutterText();
const Colour& gutterCurrent();
const Colour& keyword();
const Colour& string();
const Colour& number();
const Colour& comment();
const Colour& tag();

// Sizes are device-independent pixels, so are font sizes: the system font
// and the monospaced font at `size` such units.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);

// The family of code and terminals, chosen by name among the installed
// fixed-pitch families: DejaVu Sans Mono, else the desktop's fixed font when
// it really is fixed pitch, else the first fixed-pitch family fontconfig
// has. The desktop's "monospace" may be a font Qt does not lay out as fixed
// pitch (Noto Sans Mono), so it is never taken unchecked.
QString monospacedFamily();
// The colour emoji family (Noto Color Emoji or another installed one), or
// empty. Named after a text family so that emoji never come from a text
// font's black-and-white drawings, whatever the fallback order.
QString emojiFamily();
// `family` followed by the emoji family, for QFont::setFamilies.
QStringList withEmoji(const QString& family);

// The font of code: monospaced, 12.5, regular.
QFont codeFont();

// Runs `apply` now and again whenever `widget`'s palette changes, the
// application's included (an appearance switch): for colours a view sets
// itself (a secondary label's palette, a symbol drawn into a label), which
// would otherwise keep the appearance they were made in.
void follow(QWidget* widget, std::function<void()> apply);
// `widget`'s text (WindowText and Text) in `colour` of the application's
// palette, now and after every switch.
void tintText(QWidget* widget, std::function<QColor(const QPalette&)> colour);

} // namespace Theme
