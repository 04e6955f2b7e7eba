// SPDX-License-Identifier: GPL-3.0-or-later
#include "RealTools.h"

#include "Sandbox.h"

QString RealTools::dir()
{
    const QString fromEnv = qEnvironmentVariable("QV_TOOLS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(QV_SOURCE_DIR "/tests/tools/node_modules/.bin") : fromEnv;
}

bool RealTools::writeCodexConfig(const QString& codexDir, int port, const QString& model)
{
    QString toml;
    if (!model.isEmpty())
        toml += QStringLiteral("model = \"%1\"\n").arg(model);
    toml += QStringLiteral("model_provider = \"standin\"\n[model_providers.standin]\n"
                           "name = \"standin\"\nbase_url = \"http://127.0.0.1:%1/v1\"\nwire_api = \"responses\"\n"
                           "env_key = \"OPENAI_API_KEY\"\n")
                .arg(port);
    return writeFile(codexDir + QStringLiteral("/config.toml"), toml.toUtf8());
}

QStringList RealTools::claudeEnvironment(int port)
{
    return {QStringLiteral("ANTHROPIC_BASE_URL=http://127.0.0.1:%1").arg(port),
            QStringLiteral("ANTHROPIC_API_KEY=sk-test"), QStringLiteral("DISABLE_AUTOUPDATER=1")};
}

QStringList RealTools::environment(int port)
{
    return claudeEnvironment(port) << QStringLiteral("OPENAI_API_KEY=sk-test");
}

void RealTools::exportEnvironment(const QStringList& entries)
{
    for (const QString& kv : entries)
        qputenv(kv.section(QLatin1Char('='), 0, 0).toUtf8().constData(), kv.section(QLatin1Char('='), 1).toUtf8());
}
