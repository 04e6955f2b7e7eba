// SPDX-License-Identifier: GPL-3.0-or-later
#include "newsession/DefaultModelLoad.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "base/L10n.h"

namespace {

// Claude and Codex are the two tools with a catalogue; ChatGPT reads as
// Codex, as Models does.
int keyOf(Source source)
{
    // Sources other than claude share key 1, and with it one load and one result.
    return source == Source::claude ? 0 : 1;
}

} // namespace

DefaultModelLoad::DefaultModelLoad(QObject* parent) : QObject(parent) {}

DefaultModelLoad::~DefaultModelLoad() = default;

Models::Option DefaultModelLoad::waiting()
{
    return Models::Option{QString(), tr_("Predeterminado (recomendado)"), tr_("modelo actual"), false};
}

bool DefaultModelLoad::loaded(Source source) const
{
    return m_found.contains(keyOf(source));
}

Models::Option DefaultModelLoad::option(Source source)
{
    const int key = keyOf(source);
    if (const auto it = m_found.constFind(key); it != m_found.constEnd())
        return *it;
    if (!m_asked.value(key)) {
        m_asked.insert(key, true);
        Futures::whenDone(QtConcurrent::run([source] { return Models::defaultOption(source); }), this,
                          [this, key, source](const Models::Option& found) {
                              m_found.insert(key, found);
                              Q_EMIT arrived(source);
                          });
    }
    return waiting();
}
