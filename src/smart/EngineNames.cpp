// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/EngineNames.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "base/L10n.h"

namespace {

// ChatGPT runs the Codex tool, so it shares Codex's names.
Source toolOf(Source source)
{
    return source == Source::claude ? Source::claude : Source::codex;
}

// ChatGPT and Codex map to one key here, so both read one entry and start one lookup between them.
// An empty model is a valid key too: it stands for the tool's default.
QString keyOf(Source source, const QString& model)
{
    return sourceRawValue(toolOf(source)) + u'\n' + model;
}

} // namespace

EngineNames::EngineNames(int renewAfterMs, QObject* parent) : QObject(parent), m_renewAfterMs(renewAfterMs) {}

EngineNames::~EngineNames() = default;

EngineNames& EngineNames::shared()
{
    // The QPointer turns null when the application object deletes its child, so a later call makes
    // a new instance instead of returning a dangling reference.
    static QPointer<EngineNames> names;
    if (!names)
        names = new EngineNames(10000, QCoreApplication::instance());
    return *names;
}

EngineNames::Entry& EngineNames::lookup(Source source, const QString& model)
{
    const QString key = keyOf(source, model);
    // A first use inserts an empty entry. The reference holds only until the hash grows, so
    // callers read it at once and the callback below finds its entry again by key.
    Entry& e = m_entries[key];
    if (!e.known && !e.asking) {
        // Shown until the real name arrives.
        e.option = model.isEmpty()
                       ? Models::Option{QString(), tr_("Predeterminado (recomendado)"), tr_("modelo actual")}
                       : Models::Option{model, model, QString()};
    }
    const bool stale = e.known && e.age.isValid() && e.age.elapsed() >= m_renewAfterMs;
    // The asking flag keeps it to one running job per key, however often views repaint meanwhile.
    if ((!e.known || stale) && !e.asking) {
        e.asking = true;
        ++m_pending;
        const Source tool = toolOf(source);
        Futures::whenDone(QtConcurrent::run([tool, model] {
                              if (model.isEmpty())
                                  return Models::defaultOption(tool);
                              return Models::Option{model, Models::displayName(model, tool), QString()};
                          }),
                          this, [this, key](const Models::Option& found) {
                              --m_pending;
                              Entry& slot = m_entries[key];
                              const bool altered = !slot.known || slot.option != found;
                              slot.option = found;
                              slot.known = true;
                              slot.asking = false;
                              slot.age.start();
                              if (altered)
                                  Q_EMIT changed();
                          });
    }
    return e;
}

QString EngineNames::name(const Engine& engine)
{
    const Entry& e = lookup(engine.source, engine.model);
    // For the tool's own model the option's name is the "Predeterminado" caption, so the model
    // itself is read from the detail.
    return engine.model.isEmpty() ? e.option.detail : e.option.name;
}

Models::Option EngineNames::defaultOption(Source source)
{
    return lookup(source, QString()).option;
}
