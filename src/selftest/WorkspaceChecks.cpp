// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkspaceChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "launch/NewSessionPaths.h"
#include "selftest/SelfTestRun.h"
#include "settings/Settings.h"
#include "workspace/FileOps.h"
#include "workspace/Git.h"
#include "workspace/Indentation.h"
#include "workspace/Lang.h"

namespace {

void touch(const QString& path, const QByteArray& content = {})
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QString name(const QString& path)
{
    return QFileInfo(path).fileName();
}

QStringList subjects(const QList<Git::Commit>& commits)
{
    QStringList out;
    for (const Git::Commit& c : commits)
        out.append(c.subject);
    return out;
}

} // namespace

void WorkspaceChecks::languages(const SelfTestRun& run)
{
    run.check(QStringLiteral("lenguaje por extensión"),
              Lang::detect(QStringLiteral("/a/b.json")) == QStringLiteral("json")
                  && Lang::detect(QStringLiteral("/a/C.sol")) == QStringLiteral("sol")
                  && Lang::detect(QStringLiteral("/a/x.yaml")) == QStringLiteral("yml"));
    run.check(QStringLiteral("sangría detectada"),
              Indentation::detect(QStringLiteral("{\n  \"a\": {\n    \"b\": 1\n  }\n}")) == 2
                  && Indentation::detect(QStringLiteral("a\n    b\n        c")) == 4
                  && !Indentation::detect(QStringLiteral("a\n\tb")).has_value());
}

void WorkspaceChecks::project(const SelfTestRun& run)
{
    const QString v = run.versions;
    const QString p = v + QStringLiteral("/proyecto");
    SelfTestRun::makeFolder(p);
    {
        touch(p + QStringLiteral("/a.txt"), "x");
        const QString u1 = FileOps::uniqueURL(p + QStringLiteral("/a.txt"));
        touch(u1);
        const QString u2 = FileOps::uniqueURL(p + QStringLiteral("/a.txt"));
        const QString u3 = FileOps::uniqueURL(p + QStringLiteral("/nuevo.txt"));
        run.check(QStringLiteral("explorador: nombres sin choques"),
                  name(u1) == QStringLiteral("a copia.txt") && name(u2) == QStringLiteral("a copia 2.txt")
                      && name(u3) == QStringLiteral("nuevo.txt"),
                  name(u1) + QStringLiteral(", ") + name(u2));
    }
    run.check(QStringLiteral("explorador: valida nombres"),
              FileOps::target(QStringLiteral("src/app.js"), p, p).has_value()
                  && !FileOps::target(QStringLiteral("../fuera.txt"), p, p)
                  && !FileOps::target(QStringLiteral("/etc/x"), p, p) && !FileOps::target(QStringLiteral("  "), p, p));
    run.check(QStringLiteral("explorador: ruta relativa"),
              FileOps::relative(p + QStringLiteral("/src/app.js"), p) == QStringLiteral("src/app.js"));
    run.check(QStringLiteral("explorador: no pega una carpeta en sí misma"),
              FileOps::isInside(p + QStringLiteral("/a"), p) && !FileOps::isInside(p, p + QStringLiteral("/a")));
    {
        const QString n = v + QStringLiteral("/nada");
        SelfTestRun::makeFolder(n);
        const bool e1 = NewSessionPaths::isEmptyFolder(n);
        touch(n + QStringLiteral("/.DS_Store"));
        const bool e2 = NewSessionPaths::isEmptyFolder(n);
        touch(n + QStringLiteral("/a.txt"));
        const bool e3 = NewSessionPaths::isEmptyFolder(n);
        const bool e4 = NewSessionPaths::isEmptyFolder(v + QStringLiteral("/no-existe"));
        run.check(QStringLiteral("sesión nueva: versiones solo en carpetas vacías"), e1 && e2 && !e3 && e4);
    }
    run.check(QStringLiteral("carpeta de sesiones: por omisión ~/quorvantel"),
              NewSessionPaths::base().endsWith(QStringLiteral("/quorvantel"))
                  || !Settings::shared().newSessionBase().isEmpty());
    run.check(QStringLiteral("git: una subcarpeta de otro repositorio no cuenta como repositorio"),
              !Git::isRepo(p) && Git::isRepo(v));
    {
        Git::initIfNeeded(p);
        SelfTestRun::write(QStringLiteral("uno\n"), p + QStringLiteral("/h.txt"));
        Git::snapshot(p, QStringLiteral("añade h"));
        SelfTestRun::write(QStringLiteral("dos\n"), p + QStringLiteral("/a.txt"));
        Git::snapshot(p, QStringLiteral("cambia a"));
        const QStringList ofH = subjects(Git::log(p, 200, QStringLiteral("h.txt")));
        const bool ok = ofH == QStringList{QStringLiteral("añade h")} && Git::log(p, 200).size() == 3;
        run.check(QStringLiteral("historial de un archivo"), ok,
                  subjects(Git::log(p, 200, QStringLiteral("a.txt"))).join(QStringLiteral(", ")));
    }
}
