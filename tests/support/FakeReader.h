// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>

#include <sys/prctl.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The fake fingerprint service, started with the fingers and the result a
// test chooses; it writes every call it gets to its output.
class FakeReader
{
public:
    FakeReader(const QString& bus, const QStringList& args)
    {
        m_process.setProgram(QStringLiteral(QV_FAKE_FPRINTD));
        m_process.setArguments(QStringList{QStringLiteral("--address"), bus} + args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        while (m_process.waitForReadyRead(10000)) {
            m_out += m_process.readAll();
            if (m_out.contains("ready\n") || m_out.contains("cannot serve"))
                break;
        }
    }
    ~FakeReader()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool ready() const { return m_out.contains("ready\n"); }
    // The calls it got so far, one a line.
    QStringList calls()
    {
        m_process.waitForReadyRead(50);
        m_out += m_process.readAll();
        QStringList lines = QString::fromUtf8(m_out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("ready"));
        return lines;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};
