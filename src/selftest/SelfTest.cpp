// SPDX-License-Identifier: GPL-3.0-or-later
#include "SelfTest.h"

#include <cstdio>

#include <QByteArray>

#include "selftest/DataChecks.h"
#include "selftest/DevToolChecks.h"
#include "selftest/DiffChecks.h"
#include "selftest/GitChecks.h"
#include "selftest/PaneChecks.h"
#include "selftest/ShellChecks.h"
#include "selftest/TextChecks.h"
#include "selftest/ToolChecks.h"
#include "selftest/UsageChecks.h"

void SelfTest::run()
{
    run([](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    });
}

void SelfTest::run(const SelfTestRun::Sink& sink)
{
    SelfTestRun run;
    run.sink = sink;
    run.ownMarker = SelfTestRun::tempPath(QStringLiteral("quorvantel-own-"));

    ShellChecks::quoting(run);
    GitChecks::safety(run);
    TextChecks::regex(run);
    TextChecks::hugeComparison(run);
    ToolChecks::signInAndAdvice(run);
    DataChecks::dataFolderAndExamples(run);
    DataChecks::chatGPTImport(run);
    ToolChecks::machine(run);
    UsageChecks::parsing(run);
    ShellChecks::parallelCopies(run);
    UsageChecks::rateLimitCapture(run);
    UsageChecks::realUsageReport(run);
    TextChecks::folderName(run);
    ShellChecks::newSessionCommands(run);
    GitChecks::versions(run);
    PaneChecks::layouts(run);
    DiffChecks::comparison(run);
    DevToolChecks::conversions(run);

    SelfTestRun::removeFolder(run.versions);
    SelfTestRun::removeFolder(run.import);
    SelfTestRun::removeFolder(run.own);
    SelfTestRun::removeFolder(run.evil2);
    SelfTestRun::removeFolder(run.evil);
}
