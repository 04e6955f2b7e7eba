// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/TextContent.h"

#include <QtConcurrent/QtConcurrentRun>

#include "base/L10n.h"
#include "base/Text.h"
#include "preview/PreviewPool.h"

TextContent TextContent::load(const QString& path, bool markdown)
{
    TextContent content;
    content.markdown = markdown;
    content.content = FileText::read(path, readLimit);
    if (markdown && content.content) {
        const QString& text = content.content->text;
        content.renderedCut = Text::longerThan(text, renderedCharacters);
        content.rendered = content.renderedCut ? Text::graphemePrefix(text, renderedCharacters) : text;
    }
    content.loaded = true;
    return content;
}

TextContent::Display TextContent::display() const
{
    if (!content)
        return loaded ? Display::message : Display::nothing;
    return markdown && !source ? Display::rendered : Display::plain;
}

QString TextContent::shownText() const
{
    switch (display()) {
    case Display::rendered:
        return rendered;
    case Display::plain:
        return content->text;
    case Display::nothing:
    case Display::message:
        break;
    }
    return {};
}

bool TextContent::showsNotice() const
{
    if (!content)
        return false;
    return content->truncated || (display() == Display::rendered && renderedCut);
}

PreviewMessage TextContent::message(const QString& path)
{
    return PreviewMessage{path, tr_("No se pudo leer el archivo"), QStringLiteral("exclamationmark.triangle")};
}

QString TextContent::notice()
{
    return tr_("Archivo grande: se muestra solo el principio.");
}

QString TextContent::renderedLabel()
{
    return tr_("Formato");
}

QString TextContent::sourceLabel()
{
    return tr_("Texto");
}

QFuture<TextContent> TextContent::loadInBackground(const QString& path, bool markdown)
{
    return QtConcurrent::run(&PreviewPool::shared(), [path, markdown] { return load(path, markdown); });
}
