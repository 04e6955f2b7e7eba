// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/SmartModes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include "catalogue/SessionInfo.h"
#include "launch/Models.h"
#include "smart/Router.h"
#include "smart/SmartRecords.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"
#include "workspace/Git.h"

namespace {

void turnEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the runner work until its turn is closed, in slices of `sliceMs`,
// then `settleMs` more for the last events.
void waitForTurn(const SmartRunner& runner, int sliceMs, int settleMs)
{
    while (runner.running())
        turnEventLoop(sliceMs);
    turnEventLoop(settleMs);
}

// "claude", "codex" or "chatgpt"; any other value or none: Claude.
Source sourceNamed(const QJsonValue& value)
{
    const QString name = value.toString();
    if (name == QLatin1String("codex"))
        return Source::codex;
    if (name == QLatin1String("chatgpt"))
        return Source::chatgpt;
    return Source::claude;
}

// An engine object of strings; anything else counts as absent.
Engine engineOf(const QJsonValue& value)
{
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!it.value().isString())
            return {};
    return Engine{sourceNamed(object.value(QLatin1String("source"))), object.value(QLatin1String("model")).toString()};
}

// Compact, keys in lexicographic order (a QJsonObject keeps them sorted) and
// every "/" written as "\/": a slash can only stand inside a string there.
QByteArray sortedLine(const QJsonObject& object)
{
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line.replace("/", "\\/");
    return line;
}

QString toolLabel(Source source)
{
    switch (source) {
    case Source::claude:
        return QStringLiteral("Claude Code");
    case Source::codex:
        return QStringLiteral("Codex");
    case Source::chatgpt:
        return QStringLiteral("ChatGPT");
    }
    return QString();
}

// ["a", "b"]
QString listOf(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void SmartBench::run(const QString& configPath, QTextStream& out)
{
    const auto invalid = [&out] {
        out << "config inválida\n";
        out.flush();
    };
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return invalid();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return invalid();
    const QJsonObject config = doc.object();
    if (!config.value(QLatin1String("dir")).isString() || !config.value(QLatin1String("prompts")).isArray())
        return invalid();
    QStringList prompts;
    for (const QJsonValue& p : config.value(QLatin1String("prompts")).toArray()) {
        if (!p.isString())
            return invalid();
        prompts.append(p.toString());
    }

    SmartSession session;
    session.name = QStringLiteral("medicion");
    session.cwd = config.value(QLatin1String("dir")).toString();
    session.mode =
        config.value(QLatin1String("mode")).toString() == QLatin1String("mixto") ? SmartMode::mixto : SmartMode::ahorro;
    session.complex = engineOf(config.value(QLatin1String("complex")));
    session.simple = engineOf(config.value(QLatin1String("simple")));
    // Measuring makes no versions in the folder.
    session.autoVersion = false;
    SmartRunner runner(session);

    for (qsizetype i = 0; i < prompts.size(); ++i) {
        const qsizetype turnsBefore = runner.session().turns.size();
        QElapsedTimer timer;
        timer.start();
        runner.send(prompts.at(i));
        waitForTurn(runner, 200, 500);
        const double seconds = double(timer.nsecsElapsed()) / 1e9 - 0.5;
        // Only a request that added a turn gets a line (a blank one adds
        // none, leaving a gap in "i").
        if (runner.session().turns.size() <= turnsBefore)
            continue;
        const SmartTurn& turn = runner.session().turns.last();
        QJsonObject line{
            {QStringLiteral("i"), int(i)},
            {QStringLiteral("route"), routeRawValue(turn.route)},
            {QStringLiteral("why"), turn.reason},
            {QStringLiteral("source"), sourceRawValue(turn.engine.source)},
            {QStringLiteral("model"), turn.engine.model},
            {QStringLiteral("seconds"), seconds},
            {QStringLiteral("failed"), turn.failed},
            {QStringLiteral("sharedContext"), turn.sharedContext},
            {QStringLiteral("output"), turn.output},
            {QStringLiteral("tools"), int(turn.tools.size())},
        };
        if (turn.cost)
            line.insert(QStringLiteral("cost"), *turn.cost);
        if (turn.usage)
            line.insert(QStringLiteral("usage"), QJsonObject{{QStringLiteral("input"), turn.usage->input},
                                                             {QStringLiteral("output"), turn.usage->output},
                                                             {QStringLiteral("cacheRead"), turn.usage->cacheRead},
                                                             {QStringLiteral("cacheWrite"), turn.usage->cacheWrite}});
        out << QString::fromUtf8(sortedLine(line)) << '\n';
        out.flush();
    }
}

void SmartE2E::run(const QString& folder, QTextStream& out)
{
    SmartSession session;
    session.name = QStringLiteral("prueba-mixto");
    session.cwd = folder;
    session.mode = SmartMode::mixto;
    session.complex = Engine{Source::claude, QStringLiteral("claude-haiku-5-5")};
    session.simple = Engine{Source::codex, QStringLiteral("gpt-6-luna")};
    SmartRunner runner(session);

    out << "Clasificador: "
        << routeRawValue(Router::classify(QStringLiteral("Escribe en hola.txt el texto hola"), std::nullopt).first)
        << ' '
        << routeRawValue(
               Router::classify(QStringLiteral("Implementa suma.py con una función que sume dos números y pruébala"),
                                std::nullopt)
                   .first)
        << '\n';
    out.flush();

    const QStringList tasks{
        QStringLiteral("Escribe en el archivo hola.txt el texto: hola desde codex"),
        QStringLiteral("Implementa suma.py con una función que sume dos números. Antes, dime qué contiene hola.txt "
                       "y quién lo escribió según el contexto.")};
    for (const QString& task : tasks) {
        runner.send(task);
        waitForTurn(runner, 300, 1000);
        if (runner.session().turns.isEmpty())
            continue;
        const SmartTurn& turn = runner.session().turns.last();
        QString answer = turn.output;
        answer.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << "— " << routeRawValue(turn.route) << " → " << toolLabel(turn.engine.source) << ' '
            << Models::displayName(turn.engine.model, turn.engine.source)
            << " | contexto pasado: " << yesNo(turn.sharedContext) << " | falló: " << yesNo(turn.failed) << '\n'
            << "  acciones: " << turn.tools.join(QStringLiteral(" ; ")) << '\n'
            << "  respuesta: " << answer.left(300) << '\n';
        out.flush();
    }

    const SmartSession& done = runner.session();
    out << "ids claude: " << listOf(done.claudeSessionIds)
        << " codex: " << done.codexThreadId.value_or(QStringLiteral("-")) << '\n';
    out << "archivos: "
        << listOf(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted))
        << '\n';
    QStringList subjects;
    for (const Git::Commit& commit : Git::log(folder, 200))
        subjects.append(commit.subject);
    out << "versiones: " << listOf(subjects) << '\n';
    out.flush();
}
