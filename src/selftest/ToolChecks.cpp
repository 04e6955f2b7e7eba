// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolChecks.h"

#include <QStringList>

#include "catalogue/ToolAdvice.h"
#include "catalogue/ToolCheck.h"
#include "launch/Models.h"
#include "selftest/SelfTestRun.h"

namespace {

ToolCheck::Status status(std::optional<QString> claudePath, std::optional<QString> codexPath, bool claudeFolder,
                         bool codexFolder, std::optional<bool> claudeSignedIn, std::optional<bool> codexSignedIn)
{
    ToolCheck::Status s;
    s.claudePath = std::move(claudePath);
    s.codexPath = std::move(codexPath);
    s.claudeFolder = claudeFolder;
    s.codexFolder = codexFolder;
    s.claudeSignedIn = claudeSignedIn;
    s.codexSignedIn = codexSignedIn;
    return s;
}

} // namespace

void ToolChecks::signInAndAdvice(const SelfTestRun& run)
{
    run.check(QStringLiteral("herramientas: claude con sesión"),
              ToolCheck::parseClaudeAuth(QStringLiteral("{\n \"loggedIn\": true\n}")) == true);
    run.check(QStringLiteral("herramientas: claude sin sesión"),
              ToolCheck::parseClaudeAuth(QStringLiteral("{\"loggedIn\": false}")) == false);
    run.check(QStringLiteral("herramientas: claude salida rara"),
              !ToolCheck::parseClaudeAuth(QStringLiteral("error")).has_value());
    run.check(QStringLiteral("herramientas: codex con sesión"),
              ToolCheck::parseCodexLogin(QStringLiteral("Logged in using ChatGPT"), 0) == true);
    run.check(QStringLiteral("herramientas: codex sin sesión"),
              ToolCheck::parseCodexLogin(QStringLiteral("Not logged in"), 1) == false);

    const QString claude = QStringLiteral("/x/claude");
    const QString codex = QStringLiteral("/x/codex");
    const ToolCheck::Status s1 = status(std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt);
    const ToolCheck::Status s2 = status(std::nullopt, std::nullopt, true, false, std::nullopt, std::nullopt);
    const ToolCheck::Status s3 = status(claude, std::nullopt, false, false, false, std::nullopt);
    const ToolCheck::Status s4 = status(claude, codex, false, false, false, true);
    const ToolCheck::Status s5 = status(std::nullopt, codex, false, false, std::nullopt, std::nullopt);
    run.check(QStringLiteral("aviso: nada instalado"), ToolAdvice::compute(s1, false) == ToolAdvice::missing(false));
    run.check(QStringLiteral("aviso: nada instalado pero con sesiones viejas"),
              ToolAdvice::compute(s2, false) == ToolAdvice::missing(true));
    run.check(QStringLiteral("aviso: instalado sin iniciar sesión"),
              ToolAdvice::compute(s3, false) == ToolAdvice::signIn({Source::claude}));
    run.check(QStringLiteral("aviso: uno listo basta"), ToolAdvice::compute(s4, false) == ToolAdvice::readyToUse());
    run.check(QStringLiteral("aviso: sesión desconocida no molesta"),
              ToolAdvice::compute(s5, false) == ToolAdvice::readyToUse());
    run.check(QStringLiteral("aviso: versión aislada sin acceso a las carpetas: pide el acceso"),
              ToolAdvice::compute(s1, true) == ToolAdvice::folderAccess());
}

void ToolChecks::machine(const SelfTestRun& run)
{
    const ToolCheck::Status st = ToolCheck::check(false);
    run.check(QStringLiteral("Claude Code detectado"), st.claude(), st.claudePath.value_or(QString()));
    run.check(QStringLiteral("Codex detectado"), st.codex(), st.codexPath.value_or(QString()));

    {
        const bool configured = Models::current(Source::claude).has_value();
        run.check(QStringLiteral("Modelo actual de Claude"), configured, Models::defaultOption(Source::claude).label());
    }
    {
        const bool configured = Models::current(Source::codex).has_value();
        run.check(QStringLiteral("Modelo actual de Codex"), configured, Models::defaultOption(Source::codex).label());
    }
    {
        QStringList names;
        for (const Models::Option& option : Models::claude())
            names.append(option.name);
        run.check(QStringLiteral("Modelos de Claude"), Models::claude().size() == 13, names.join(QStringLiteral(", ")));
    }
    {
        const QList<Models::Option> options = Models::codex();
        QStringList entries;
        for (const Models::Option& option : options) {
            entries.append(option.detail.isEmpty() ? option.name
                                                   : option.name + QStringLiteral("  —  ") + option.detail);
        }
        run.check(QStringLiteral("Modelos de Codex"), !options.isEmpty(), entries.join(QStringLiteral(" | ")));
    }
}
