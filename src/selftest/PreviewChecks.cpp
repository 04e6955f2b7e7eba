// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "catalogue/Paths.h"
#include "preview/CSV.h"
#include "preview/FileText.h"
#include "preview/PreviewType.h"
#include "selftest/SelfTestRun.h"
#include "terminals/FileLink.h"
#include "terminals/ProcessInfo.h"

namespace {

// The file name of what `text` resolves to, or empty.
QString resolvedName(const QString& text, const QString& base, const QString& home)
{
    const std::optional<QUrl> url = FileLink::resolve(text, base, home);
    return url ? QFileInfo(url->toLocalFile()).fileName() : QString();
}

QString resolvedPath(const QString& text, const QString& base, const QString& home)
{
    const std::optional<QUrl> url = FileLink::resolve(text, base, home);
    return url ? url->toLocalFile() : QString();
}

} // namespace

void PreviewChecks::filesAndPaths(const SelfTestRun& run, const QString& f)
{
    const QString pdf = f + QStringLiteral("/Hoja de Vida (v2).pdf");
    SelfTestRun::writeBytes("%PDF-1.4", pdf);
    SelfTestRun::writeBytes("# Hola", f + QStringLiteral("/notas.md"));

    {
        // Each fixture is written just before it is classified; the check
        // stops at the first kind that is wrong.
        struct Case
        {
            const char* name;
            QByteArray content;
            PreviewType::Kind kind;
        };
        const Case files[] = {
            {"a.md", "x", PreviewType::markdown},
            {"a.csv", "a,b", PreviewType::table},
            {"a.docx", QByteArray("\x50\x4B\x00", 3), PreviewType::systemViewer},
            {"a.swift", "let a = 1", PreviewType::text},
            {"a.bin", QByteArray("\x00\x01\x02", 3), PreviewType::unsupported},
        };
        bool ok = PreviewType::of(pdf) == PreviewType::pdf;
        for (const Case& c : files) {
            if (!ok)
                break;
            const QString path = f + QLatin1Char('/') + QString::fromUtf8(c.name);
            SelfTestRun::writeBytes(c.content, path);
            ok = PreviewType::of(path) == c.kind;
        }
        ok = ok && PreviewType::of(f) == PreviewType::folder
             && PreviewType::of(QStringLiteral("/dev/zero")) == PreviewType::unsupported;
        run.check(QStringLiteral("vista previa: tipos por extensión y contenido"), ok);
    }
    {
        // Nobody ever writes to the pipe: a classification that read it
        // would never return.
        const QString pipe = f + QStringLiteral("/tubo.txt");
        ::mkfifo(QFile::encodeName(pipe).constData(), 0600);
        run.check(QStringLiteral("vista previa: un tubo no se lee (no congela la app)"),
                  PreviewType::of(pipe) == PreviewType::unsupported);
    }
    {
        const QString html = f + QStringLiteral("/p.html");
        const QString svg = f + QStringLiteral("/p.svg");
        SelfTestRun::writeBytes("<script></script>", html);
        bool ok = PreviewType::of(html) == PreviewType::text;
        if (ok) {
            SelfTestRun::writeBytes("<svg/>", svg);
            ok = PreviewType::of(svg) == PreviewType::text;
        }
        run.check(QStringLiteral("vista previa: HTML y SVG se ven como texto, sin ejecutar"), ok);
    }
    {
        bool ok = true;
        for (const char* name : {"x.command", "x.sh", "x.app", "x.pkg", "x.terminal", "x.dmg", "x", "x.desktop",
                                 "x.AppImage", "x.run", "x.deb"}) {
            if (PreviewType::canOpenOutside(f + QLatin1Char('/') + QString::fromUtf8(name))) {
                ok = false;
                break;
            }
        }
        run.check(QStringLiteral("vista previa: nunca ofrece abrir fuera algo ejecutable"),
                  ok && PreviewType::canOpenOutside(pdf));
    }
    {
        const QString p = QDir::cleanPath(pdf);
        const QString h = Paths::home();
        const QString b = f;
        const QString address = QUrl::fromLocalFile(pdf).toString(QUrl::FullyEncoded);
        const QString notes = QStringLiteral("notas.md");
        run.check(QStringLiteral("ruta de la terminal: absoluta, file://, relativa, ~ y con puntuación o línea"),
                  resolvedPath(pdf, QString(), h) == p && address.contains(QStringLiteral("%20"))
                      && resolvedPath(address, QString(), h) == p && resolvedName(notes, b, h) == notes
                      && resolvedName(QStringLiteral("./notas.md:12:3"), b, h) == notes
                      && resolvedName(QStringLiteral("notas.md)."), b, h) == notes
                      && resolvedName(QStringLiteral("~/notas.md"), QString(), b) == notes);
    }
    {
        const QString h = Paths::home();
        bool ok = true;
        for (const QString& text :
             {QStringLiteral("https://ejemplo.com/notas.md"), QStringLiteral("mailto:ana@ejemplo.com"),
              QStringLiteral("no-existe.pdf"), QStringLiteral("file://otro-equipo/etc/hosts"),
              QStringLiteral("notas.md\n"), QStringLiteral("ssh:servidor")}) {
            if (FileLink::resolve(text, f, h)) {
                ok = false;
                break;
            }
        }
        run.check(QStringLiteral("ruta de la terminal: web, correo, inexistentes, otro equipo y control se ignoran"),
                  ok);
    }
    {
        const QList<QStringList> rows =
            CSV::parse(QStringLiteral("a,b\r\n\"x, y\",\"dice \"\"hola\"\"\"\n"), QLatin1Char(','), 1000, 40);
        const QList<QStringList> expected = {{QStringLiteral("a"), QStringLiteral("b")},
                                             {QStringLiteral("x, y"), QStringLiteral("dice \"hola\"")}};
        run.check(QStringLiteral("CSV: comillas, separadores dentro del campo y punto y coma"),
                  rows == expected && CSV::delimiter(QStringLiteral("n;e;c\n1;2;3")) == QLatin1Char(';')
                      && CSV::parse(QStringLiteral("1\n2\n3"), QLatin1Char(','), 2, 40).size() == 2);
    }
    {
        const std::optional<QString> folder = ProcessInfo::currentFolder(::getpid());
        run.check(QStringLiteral("ruta de la terminal: se sabe en qué carpeta está la shell"),
                  folder && !folder->isEmpty()
                      && QFileInfo(*folder).canonicalFilePath() == QFileInfo(QDir::currentPath()).canonicalFilePath());
    }
    {
        const QString path = f + QStringLiteral("/largo.txt");
        SelfTestRun::writeBytes(QString(100, QChar(0x00F1)).toUtf8(), path);
        const std::optional<FileText::Content> content = FileText::read(path, 51);
        run.check(QStringLiteral("texto grande: se corta sin romper letras"),
                  content && content->truncated && content->text == QString(25, QChar(0x00F1)));
    }
}
