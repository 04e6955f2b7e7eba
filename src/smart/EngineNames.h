// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include "launch/Models.h"
#include "smart/SmartRecords.h"

// The model names smart engines show (labels, pickers, sidebar rows). Finding
// a tool's own current model may walk its logs, and a Codex name reads its
// model cache, so every name is worked out on the pool; until it arrives a
// stand-in is given ("modelo actual", or the id itself). A name older than
// the renewal age is asked again at its next use while the old one is still
// given; changed() follows each arrival that altered a name. GUI thread.
class EngineNames final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineNames)

public:
    explicit EngineNames(int renewAfterMs = 10000, QObject* parent = nullptr);
    ~EngineNames() override;

    // The one the views share, owned by the application object.
    static EngineNames& shared();

    // The display name of the engine's model; for the tool's own model the
    // name of its current model, or "modelo actual".
    QString name(const Engine& engine);
    // The default entry of a model choice for the tool:
    // "Predeterminado (recomendado)" with the current model as detail.
    Models::Option defaultOption(Source source);

    // Whether every name asked so far has arrived (for tests and renders).
    bool settled() const { return m_pending == 0; }

Q_SIGNALS:
    void changed();

private:
    struct Entry
    {
        Models::Option option;
        QElapsedTimer age;
        bool known = false;
        bool asking = false;
    };
    Entry& lookup(Source source, const QString& model);

    QHash<QString, Entry> m_entries;
    int m_renewAfterMs;
    int m_pending = 0;
};
