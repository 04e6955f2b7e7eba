// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStringList>

// The loopback stand-in of the model APIs (tests/tools/model-api/server.js),
// started with node for the lifetime of the object. `env` entries (KEY=VALUE)
// are added to its environment, e.g. the usage figures it reports. The port
// is 0 when it did not announce one within ten seconds.
class ModelStandIn
{
public:
    explicit ModelStandIn(const QStringList& env = {});
    ~ModelStandIn();
    Q_DISABLE_COPY_MOVE(ModelStandIn)

    int port() const { return m_port; }

    // Whether the stand-in answers on the loopback interface (a network
    // namespace of its own may have none).
    bool reachable() const;

    // Ends the stand-in now rather than with the object.
    void stop();

private:
    QProcess m_process;
    int m_port = 0;
};
