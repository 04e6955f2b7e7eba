// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/Lang.h"

#include <QHashFunctions>

#include "base/L10n.h"

size_t qHash(const Lang& lang, size_t seed)
{
    return qHashMulti(seed, lang.id, lang.name);
}

const QList<Lang>& Lang::all()
{
    static const QList<Lang> table = {
        {QStringLiteral("txt"), tr_("Texto plano")},          {QStringLiteral("json"), QStringLiteral("JSON")},
        {QStringLiteral("js"), QStringLiteral("JavaScript")}, {QStringLiteral("ts"), QStringLiteral("TypeScript")},
        {QStringLiteral("jsx"), QStringLiteral("JSX")},       {QStringLiteral("tsx"), QStringLiteral("TSX")},
        {QStringLiteral("swift"), QStringLiteral("Swift")},   {QStringLiteral("py"), QStringLiteral("Python")},
        {QStringLiteral("rb"), QStringLiteral("Ruby")},       {QStringLiteral("go"), QStringLiteral("Go")},
        {QStringLiteral("rs"), QStringLiteral("Rust")},       {QStringLiteral("java"), QStringLiteral("Java")},
        {QStringLiteral("kt"), QStringLiteral("Kotlin")},     {QStringLiteral("c"), QStringLiteral("C")},
        {QStringLiteral("cpp"), QStringLiteral("C++")},       {QStringLiteral("m"), QStringLiteral("Objective-C")},
        {QStringLiteral("php"), QStringLiteral("PHP")},       {QStringLiteral("sh"), QStringLiteral("Shell")},
        {QStringLiteral("sol"), QStringLiteral("Solidity")},  {QStringLiteral("sql"), QStringLiteral("SQL")},
        {QStringLiteral("html"), QStringLiteral("HTML")},     {QStringLiteral("css"), QStringLiteral("CSS")},
        {QStringLiteral("scss"), QStringLiteral("SCSS")},     {QStringLiteral("md"), QStringLiteral("Markdown")},
        {QStringLiteral("yml"), QStringLiteral("YAML")},      {QStringLiteral("toml"), QStringLiteral("TOML")},
        {QStringLiteral("xml"), QStringLiteral("XML")},
    };
    return table;
}

const QList<std::pair<QString, QString>>& Lang::aliases()
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("yaml"), QStringLiteral("yml")},  {QStringLiteral("htm"), QStringLiteral("html")},
        {QStringLiteral("svg"), QStringLiteral("xml")},   {QStringLiteral("plist"), QStringLiteral("xml")},
        {QStringLiteral("vue"), QStringLiteral("html")},  {QStringLiteral("mjs"), QStringLiteral("js")},
        {QStringLiteral("cjs"), QStringLiteral("js")},    {QStringLiteral("zsh"), QStringLiteral("sh")},
        {QStringLiteral("bash"), QStringLiteral("sh")},   {QStringLiteral("h"), QStringLiteral("c")},
        {QStringLiteral("hpp"), QStringLiteral("cpp")},   {QStringLiteral("cc"), QStringLiteral("cpp")},
        {QStringLiteral("mm"), QStringLiteral("m")},      {QStringLiteral("markdown"), QStringLiteral("md")},
        {QStringLiteral("kts"), QStringLiteral("kt")},    {QStringLiteral("jsonc"), QStringLiteral("json")},
        {QStringLiteral("lock"), QStringLiteral("json")},
    };
    return table;
}

QString Lang::detect(const std::optional<QString>& filePath)
{
    const QString txt = QStringLiteral("txt");
    if (!filePath)
        return txt;
    QStringView name(*filePath);
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash >= 0)
        name = name.sliced(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    QString extension = dot < 0 ? QString() : name.sliced(dot + 1).toString().toLower();
    for (const auto& [from, to] : aliases()) {
        if (extension == from) {
            extension = to;
            break;
        }
    }
    for (const Lang& lang : all())
        if (lang.id == extension)
            return lang.id;
    return txt;
}

QString Lang::displayName(const QString& id)
{
    for (const Lang& lang : all())
        if (lang.id == id)
            return lang.name;
    return tr_("Texto plano");
}
