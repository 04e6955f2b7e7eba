// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/DevTool.h"

#include "base/L10n.h"

namespace {

struct Entry
{
    DevTool tool;
    const char* id;
    const char* group;
    const char* title;
    bool localisedTitle;
    const char* symbol;
};

// Declaration order is the sidebar order.
constexpr Entry kEntries[] = {
    {DevTool::json, "json", "Formatear", "JSON: formatear y validar", true, "curlybraces"},
    {DevTool::jwt, "jwt", "Codificar / decodificar", "Decodificar JWT", true, "key.horizontal"},
    {DevTool::base64, "base64", "Codificar / decodificar", "Base64", false, "textformat.abc"},
    {DevTool::url, "url", "Codificar / decodificar", "Codificar URL", true, "link"},
    {DevTool::html, "html", "Codificar / decodificar", "Entidades HTML", true, "chevron.left.slash.chevron.right"},
    {DevTool::hash, "hash", "Generar", "Hash (MD5, SHA)", true, "number"},
    {DevTool::uuid, "uuid", "Generar", "UUID", false, "barcode"},
    {DevTool::password, "password", "Generar", "Contraseñas", true, "lock.rotation"},
    {DevTool::lorem, "lorem", "Generar", "Lorem ipsum", false, "text.alignleft"},
    {DevTool::timestamp, "timestamp", "Convertir", "Fecha Unix", true, "clock"},
    {DevTool::numberBase, "numberBase", "Convertir", "Bases numéricas", true, "01.square"},
    {DevTool::color, "color", "Convertir", "Colores", true, "paintpalette"},
    {DevTool::textCase, "textCase", "Texto", "Mayúsculas / estilos", true, "textformat"},
    {DevTool::regex, "regex", "Texto", "Probar expresiones regulares", true, "asterisk.circle"},
    {DevTool::diff, "diff", "Texto", "Comparar textos", true, "arrow.left.arrow.right"},
    {DevTool::stats, "stats", "Texto", "Contar texto", true, "chart.bar.doc.horizontal"},
};

const Entry& entry(DevTool tool)
{
    return kEntries[static_cast<int>(tool)];
}

} // namespace

const QList<DevTool>& DevToolCatalogue::allCases()
{
    static const QList<DevTool> all = [] {
        QList<DevTool> list;
        for (const Entry& e : kEntries)
            list.append(e.tool);
        return list;
    }();
    return all;
}

QString DevToolCatalogue::id(DevTool tool)
{
    return QString::fromLatin1(entry(tool).id);
}

std::optional<DevTool> DevToolCatalogue::fromId(const QString& id)
{
    for (const Entry& e : kEntries) {
        if (id == QLatin1String(e.id))
            return e.tool;
    }
    return std::nullopt;
}

QString DevToolCatalogue::group(DevTool tool)
{
    return tr_(entry(tool).group);
}

QString DevToolCatalogue::title(DevTool tool)
{
    const Entry& e = entry(tool);
    return e.localisedTitle ? tr_(e.title) : QString::fromUtf8(e.title);
}

QString DevToolCatalogue::symbol(DevTool tool)
{
    return QString::fromLatin1(entry(tool).symbol);
}

QStringList DevToolCatalogue::groups()
{
    QStringList out;
    for (DevTool tool : allCases()) {
        const QString g = group(tool);
        if (!out.contains(g))
            out.append(g);
    }
    return out;
}

bool DevToolCatalogue::isVisible(DevTool tool, const QString& query)
{
    if (query.isEmpty())
        return true;
    return title(tool).contains(query, Qt::CaseInsensitive) || id(tool).contains(query, Qt::CaseInsensitive);
}

QList<DevToolSection> DevToolCatalogue::sections(const QString& query)
{
    QList<DevToolSection> out;
    for (const QString& g : groups()) {
        DevToolSection section{g, {}};
        for (DevTool tool : allCases()) {
            if (group(tool) == g && isVisible(tool, query))
                section.tools.append(tool);
        }
        if (!section.tools.isEmpty())
            out.append(section);
    }
    return out;
}
