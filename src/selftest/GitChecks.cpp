// SPDX-License-Identifier: GPL-3.0-or-later
#include "GitChecks.h"

#include <QStringList>

#include "selftest/SelfTestRun.h"
#include "workspace/Git.h"

namespace {

const QStringList initArgs = {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                              QStringLiteral("main")};

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void GitChecks::safety(SelfTestRun& run)
{
    run.evil = SelfTestRun::tempPath(QStringLiteral("quorvantel-evil-"));
    const QString& e = run.evil;
    SelfTestRun::makeFolder(e);
    (void)Git::run(initArgs, e, {}, 30);
    const QString fsmonitorMarker = e + QStringLiteral("/PWNED_FSMONITOR");
    const QString hookMarker = e + QStringLiteral("/PWNED_HOOK");
    SelfTestRun::write(QStringLiteral("#!/bin/sh\ntouch '") + fsmonitorMarker + QStringLiteral("'\n"),
                       e + QStringLiteral("/evil.sh"), true);
    SelfTestRun::append(QStringLiteral("\n[core]\n\tfsmonitor = ") + e + QStringLiteral("/evil.sh\n"),
                        e + QStringLiteral("/.git/config"));
    SelfTestRun::write(QStringLiteral("#!/bin/sh\ntouch '") + hookMarker + QStringLiteral("'\n"),
                       e + QStringLiteral("/.git/hooks/pre-commit"), true);
    SelfTestRun::write(QStringLiteral("hola\n"), e + QStringLiteral("/a.txt"));
    (void)Git::changedFiles(e);
    (void)Git::log(e, 200);
    (void)Git::diff(e);
    (void)Git::snapshot(e, QStringLiteral("x"));
    {
        const bool monitorRan = SelfTestRun::exists(fsmonitorMarker);
        const bool hookRan = SelfTestRun::exists(hookMarker);
        run.check(QStringLiteral("seguridad git: no ejecuta fsmonitor ni hooks del repositorio"),
                  !monitorRan && !hookRan,
                  QStringLiteral("fsmonitor:") + yesNo(monitorRan) + QStringLiteral(" hook:") + yesNo(hookRan));
    }

    run.evil2 = SelfTestRun::tempPath(QStringLiteral("quorvantel-evil2-"));
    const QString& e2 = run.evil2;
    SelfTestRun::makeFolder(e2);
    (void)Git::run(initArgs, e2, {}, 30);
    const QString filterMarker = e2 + QStringLiteral("/PWNED_FILTER");
    SelfTestRun::append(QStringLiteral("\n[filter \"evil\"]\n\tclean = touch '") + filterMarker + QStringLiteral("'\n"),
                        e2 + QStringLiteral("/.git/config"));
    SelfTestRun::write(QStringLiteral("* filter=evil\n"), e2 + QStringLiteral("/.gitattributes"));
    SelfTestRun::write(QStringLiteral("x\n"), e2 + QStringLiteral("/b.txt"));
    (void)Git::changedFiles(e2);
    (void)Git::diff(e2);
    (void)Git::snapshot(e2, QStringLiteral("x"));
    run.check(QStringLiteral("seguridad git: no usa repositorios con filtros personalizados"),
              !SelfTestRun::exists(filterMarker) && !Git::isSafeToRun(e2) && Git::changedFiles(e2).isEmpty()
                  && Git::isSafeToRun(e));

    run.own = SelfTestRun::tempPath(QStringLiteral("quorvantel-own-"));
    const QString& o = run.own;
    SelfTestRun::makeFolder(o);
    Git::initIfNeeded(o);
    SelfTestRun::write(QStringLiteral("nuevo\n"), o + QStringLiteral("/nuevo.txt"));
    const QStringList listing = {QStringLiteral("ls-files"), QStringLiteral("--stage")};
    const QString before = Git::run(listing, o, {}, 30).out;
    const QString d = Git::diff(o);
    const QString after = Git::run(listing, o, {}, 30).out;
    run.check(QStringLiteral("git: ver cambios no modifica el índice del repositorio"),
              before == after && d.contains(QStringLiteral("nuevo.txt")));
}

void GitChecks::versions(SelfTestRun& run)
{
    run.versions = SelfTestRun::tempPath(QStringLiteral("quorvantel-selftest-"));
    const QString& v = run.versions;
    SelfTestRun::makeFolder(v);
    Git::initIfNeeded(v);
    run.check(QStringLiteral("git init + versión inicial"), Git::isRepo(v) && Git::log(v, 200).size() == 1);

    SelfTestRun::write(QStringLiteral("print('hola')\n"), v + QStringLiteral("/app.py"));
    run.check(QStringLiteral("detecta cambios"), Git::hasChanges(v));
    run.check(QStringLiteral("diff de cambios sin guardar"), Git::diff(v).contains(QStringLiteral("+print('hola')")));
    run.check(QStringLiteral("guardar iteración"), Git::snapshot(v, QStringLiteral("Iteración 1: crear app")));
    {
        const QList<Git::Commit> history = Git::log(v, 200);
        QStringList subjects;
        for (const Git::Commit& commit : history)
            subjects.append(commit.subject);
        run.check(QStringLiteral("historial con 2 versiones"), history.size() == 2,
                  subjects.join(QStringLiteral(" | ")));
    }
    {
        const QList<Git::Commit> history = Git::log(v, 200);
        run.check(QStringLiteral("diff de una versión"),
                  !history.isEmpty() && Git::diff(v, history.first().id).contains(QStringLiteral("app.py")));
    }
    run.check(QStringLiteral("sin cambios → no guarda"), !Git::snapshot(v, QStringLiteral("vacía")));
}
