// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/TypeScale.h"

#include "ui/widgets/Theme.h"

// Maps named text styles to fixed sizes and hands them to Theme, which picks the family and
// converts pixels to points, so 22 here becomes 16.5 points. The weight is the caller's to change,
// the size is not.
QFont TypeScale::title1(QFont::Weight weight)
{
    return Theme::systemFont(22, weight);
}

QFont TypeScale::title2(QFont::Weight weight)
{
    return Theme::systemFont(17, weight);
}

QFont TypeScale::title3(QFont::Weight weight)
{
    return Theme::systemFont(15, weight);
}

// Same size as body; only the default weight sets the two apart.
QFont TypeScale::headline(QFont::Weight weight)
{
    return Theme::systemFont(13, weight);
}

QFont TypeScale::body(QFont::Weight weight)
{
    return Theme::systemFont(13, weight);
}

QFont TypeScale::callout(QFont::Weight weight)
{
    return Theme::systemFont(12, weight);
}

QFont TypeScale::caption(QFont::Weight weight)
{
    return Theme::systemFont(11, weight);
}

QFont TypeScale::caption2(QFont::Weight weight)
{
    return Theme::systemFont(10, weight);
}

QFont TypeScale::caption3(QFont::Weight weight)
{
    return Theme::systemFont(9, weight);
}

// Goes through Theme::monospacedFont, so the emoji family follows the text family here too.
QFont TypeScale::monoBody(QFont::Weight weight)
{
    return Theme::monospacedFont(13, weight);
}

QFont TypeScale::monoCallout(QFont::Weight weight)
{
    return Theme::monospacedFont(12, weight);
}

QFont TypeScale::monoCaption(QFont::Weight weight)
{
    return Theme::monospacedFont(11, weight);
}
