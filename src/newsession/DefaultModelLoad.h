// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QHash>
#include <QObject>

#include "catalogue/SessionInfo.h"
#include "launch/Models.h"

// The first row of the "Modelo" picker, Models::defaultOption, which may
// walk many logs: worked out on the pool once per tool for the life of this
// object. Until it arrives the row reads "modelo actual".
class DefaultModelLoad final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DefaultModelLoad)

public:
    explicit DefaultModelLoad(QObject* parent = nullptr);
    ~DefaultModelLoad() override;

    // The option found for `source`, else the stand-in while it loads (the
    // load starts on the first ask).
    Models::Option option(Source source);
    bool loaded(Source source) const;
    // The stand-in row: "Predeterminado (recomendado)" with "modelo actual".
    static Models::Option waiting();

Q_SIGNALS:
    void arrived(Source source);

private:
    QHash<int, Models::Option> m_found;
    QHash<int, bool> m_asked;
};
