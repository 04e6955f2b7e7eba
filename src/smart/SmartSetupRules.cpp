// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartSetupRules.h"

#include "base/L10n.h"
#include "smart/SmartDefaults.h"

QString SmartSetupRules::toolGroupTitle(SmartMode mode)
{
    return mode == SmartMode::mixto ? tr_("Tareas complejas con") : tr_("Herramienta");
}

QString SmartSetupRules::handOverNote()
{
    return tr_("Al cambiar de herramienta, tus mensajes recientes y el final de las respuestas (puede incluir "
               "código) se envían a la otra empresa (Anthropic u OpenAI), bajo sus términos.");
}

QString SmartSetupRules::missingToolWarning()
{
    return tr_("Alguna de las herramientas elegidas no está instalada.");
}

SmartSetupRules::Engines SmartSetupRules::chooseTool(SmartMode mode, Source source)
{
    Engines e;
    e.complex = Engine{source, QString()};
    if (mode == SmartMode::mixto) {
        const Source other = source == Source::claude ? Source::codex : Source::claude;
        e.simple = Engine{other, SmartDefaults::simpleModel(other)};
    } else {
        e.simple = Engine{source, SmartDefaults::simpleModel(source)};
    }
    return e;
}

std::optional<Source> SmartSetupRules::chosenTool(const Engine& complex)
{
    if (complex.source == Source::chatgpt)
        return std::nullopt;
    return complex.source;
}

Family SmartSetupRules::simpleFamily(const Engine& simple)
{
    return simple.source == Source::claude ? Family::claude : Family::openai;
}

bool SmartSetupRules::showsWarning(const Installed& installed, const Engine& complex, const Engine& simple)
{
    const auto uses = [&](Source s) { return complex.source == s || simple.source == s; };
    return (!installed.claude && uses(Source::claude)) || (!installed.codex && uses(Source::codex));
}

QList<Models::Option> SmartSetupRules::catalogue(Source source)
{
    return source == Source::claude ? Models::claude() : Models::codex();
}

QList<SmartSetupRules::PickerEntry> SmartSetupRules::pickerEntries(Source source,
                                                                   const QList<Models::Option>& catalogue,
                                                                   const Models::Option& defaultOption,
                                                                   const QString& current)
{
    using Kind = PickerEntry::Kind;
    QList<PickerEntry> entries;
    entries.append({Kind::model, defaultOption.label(), QString()});
    bool held = current.isEmpty();
    for (const Models::Option& o : catalogue)
        held = held || o.id == current;
    if (!held)
        entries.append({Kind::model, current, current});
    entries.append({Kind::section, source == Source::claude ? tr_("Claude") : tr_("ChatGPT · Codex"), QString()});
    for (const Models::Option& o : catalogue)
        if (!o.more)
            entries.append({Kind::model, o.label(), o.id});
    bool more = false;
    for (const Models::Option& o : catalogue)
        more = more || o.more;
    if (more) {
        entries.append({Kind::section, tr_("Más modelos"), QString()});
        for (const Models::Option& o : catalogue)
            if (o.more)
                entries.append({Kind::model, o.label(), o.id});
    }
    return entries;
}

int SmartSetupRules::entryIndex(const QList<PickerEntry>& entries, const QString& current)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].kind == PickerEntry::Kind::model && entries[i].value == current)
            return int(i);
    return 0;
}
