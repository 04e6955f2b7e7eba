// SPDX-License-Identifier: GPL-3.0-or-later
#include "SelfTest.h"

#include <cstdio>

#include <QByteArray>
#include <QUuid>

#include "base/FileIO.h"

#include "selftest/AgentChecks.h"
#include "selftest/AgentSocketChecks.h"
#include "selftest/DataChecks.h"
#include "selftest/DevToolChecks.h"
#include "selftest/DiffChecks.h"
#include "selftest/DropChecks.h"
#include "selftest/FeedbackChecks.h"
#include "selftest/FileManagerEntryChecks.h"
#include "selftest/GitChecks.h"
#include "selftest/ImageChecks.h"
#include "selftest/MessageChecks.h"
#include "selftest/PaneChecks.h"
#include "selftest/PreviewChecks.h"
#include "selftest/ShellChecks.h"
#include "selftest/SmartChecks.h"
#include "selftest/TextChecks.h"
#include "selftest/ToolChecks.h"
#include "selftest/UsageChecks.h"
#include "selftest/VaultChecks.h"
#include "selftest/WorkspaceChecks.h"

void SelfTest::run(const Views& views)
{
    run(
        [](const QString& text) {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        },
        views);
}

void SelfTest::run(const SelfTestRun::Sink& sink, const Views& views)
{
    SelfTestRun run;
    run.sink = sink;
    run.ownMarker = SelfTestRun::tempPath(QStringLiteral("quorvantel-own-"));

    ShellChecks::quoting(run);
    GitChecks::safety(run);
    TextChecks::regex(run);
    SelfTest::previewAndVault(run);
    SelfTest::agentAccess(run);
    TextChecks::sessionName(run);
    TextChecks::hugeComparison(run);
    ToolChecks::signInAndAdvice(run);
    TextChecks::safeLinks(run);
    DataChecks::dataFolderAndExamples(run);
    DataChecks::chatGPTImport(run);
    ToolChecks::machine(run);
    UsageChecks::parsing(run);
    ShellChecks::parallelCopies(run);
    FeedbackChecks::limits(run);
    DropChecks::droppedFiles(run);
    if (views.terminalDrop)
        views.terminalDrop(run);
    UsageChecks::rateLimitCapture(run);
    UsageChecks::realUsageReport(run);
    TextChecks::folderName(run);
    ShellChecks::newSessionCommands(run);
    GitChecks::versions(run);
    SmartChecks::routing(run);
    SmartChecks::savings(run);
    PaneChecks::layouts(run);
    FileManagerEntryChecks::links(run);
    MessageChecks::blocks(run);
    ImageChecks::extensions(run);
    DiffChecks::comparison(run);
    DevToolChecks::conversions(run);
    WorkspaceChecks::languages(run);
    WorkspaceChecks::project(run);
    PaneChecks::randomOperations(run);
    if (views.rowMenu)
        views.rowMenu(run);
    PaneChecks::fileTree(run);

    SelfTestRun::removeFolder(run.versions);
    SelfTestRun::removeFolder(run.import);
    SelfTestRun::removeFolder(run.own);
    SelfTestRun::removeFolder(run.evil2);
    SelfTestRun::removeFolder(run.evil);
}

void SelfTest::previewAndVault(const SelfTestRun& run)
{
    const QString folder = SelfTestRun::tempPath(QStringLiteral("quorvantel-boveda-"));
    SelfTestRun::makeFolder(folder);
    PreviewChecks::filesAndPaths(run, folder);
    VaultChecks::vault(run, folder);
    SelfTestRun::removeFolder(folder);
}

void SelfTest::agentAccess(const SelfTestRun& run)
{
    const QString folder =
        QStringLiteral("/tmp/sb-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    (void)FileIO::makeFolder(folder, 0700);
    AgentChecks::rules(run, folder);
    AgentSocketChecks::socket(run, folder);
    AgentChecks::programs(run, folder);
    AgentChecks::installation(run, folder);
    SelfTestRun::removeFolder(folder);
}
