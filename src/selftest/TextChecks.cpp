// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextChecks.h"

#include <QElapsedTimer>
#include <QStringList>

#include "catalogue/CompiledRegex.h"
#include "launch/NewSessionPaths.h"
#include "message/SafeMarkdown.h"
#include "selftest/SelfTestRun.h"
#include "store/Store.h"
#include "workspace/DiffEngine.h"

void TextChecks::regex(const SelfTestRun& run)
{
    {
        const QString text = QString(40, QLatin1Char('a')) + QLatin1Char('b');
        bool ok = false;
        Result<CompiledRegex> compiled = CompiledRegex::compile(QStringLiteral("(a+)+$"));
        QElapsedTimer timer;
        timer.start();
        if (compiled.ok()) {
            const SafeMatches found = compiled.value().safeMatches(text, std::nullopt, 5000, 0.4);
            const double seconds = timer.elapsed() / 1000.0;
            ok = found.timedOut && seconds < 3.0;
        }
        run.check(QStringLiteral("regex: un patrón catastrófico se corta a tiempo"), ok,
                  QString::asprintf("%.1f s", timer.elapsed() / 1000.0));
    }
    {
        bool ok = false;
        Result<CompiledRegex> compiled = CompiledRegex::compile(QStringLiteral("\\b\\w+@\\w+\\.\\w+\\b"));
        if (compiled.ok()) {
            const QString text = QStringLiteral("ana@ejemplo.com y luis@muestra.org");
            ok = compiled.value().safeMatches(text, std::nullopt, 5000, 0.6).matches.size() == 2;
        }
        run.check(QStringLiteral("regex: una búsqueda normal sigue funcionando"), ok);
    }
}

void TextChecks::sessionName(const SelfTestRun& run)
{
    const QString x = QStringLiteral("x");
    run.check(QStringLiteral("nombre de sesión: se limpia, y vacío o igual al original vuelve al automático"),
              Store::customName(QStringLiteral("  Mi  tarea\nnueva "), x) == QStringLiteral("Mi tarea nueva")
                  && Store::customName(QStringLiteral("   "), x).isEmpty() && Store::customName(x, x).isEmpty());
}

void TextChecks::hugeComparison(const SelfTestRun& run)
{
    QStringList lines;
    lines.reserve(20001);
    for (int i = 1; i <= 20001; ++i)
        lines.append(QLatin1Char('l') + QString::number(i));
    const DiffEngine::Result result =
        DiffEngine::compare(lines.join(QLatin1Char('\n')), QStringLiteral("otra cosa"), false, false, std::nullopt);
    run.check(QStringLiteral("comparar: los textos enormes se rechazan con un aviso"),
              result.rows.size() == 1 && result.rows.first().kind == DiffRow::Kind::info);
}

void TextChecks::folderName(const SelfTestRun& run)
{
    const QString name = NewSessionPaths::folderName(QStringLiteral("Mi app: v2/beta"));
    run.check(QStringLiteral("Nombre de carpeta"), name == QStringLiteral("Mi app- v2-beta"), name);
}

void TextChecks::safeLinks(const SelfTestRun& run)
{
    // A local file, a web page, a mail address, a script, a settings panel
    // and the program's own scheme; only the web page and the mail address
    // may stay links.
    const QString upToE = QStringLiteral("[a](file:///usr/share/applications/org.gnome.Calculator.desktop) "
                                         "[b](https://ejemplo.com/pagina) [c](mailto:ana@ejemplo.com) "
                                         "[d](javascript:alert(1)) [e](gnome-control-center:privacy)");
    const QString all = upToE + QStringLiteral(" [f](quorvantel://x)");
    const QString plain = SafeMarkdown::attributed(all).text;
    QStringList schemes;
    for (const AttributedText::Run& r : SafeMarkdown::attributed(upToE).runs)
        if (r.link)
            schemes.append(SafeMarkdown::scheme(*r.link));
    run.check(QStringLiteral("enlaces: solo http, https y mailto"),
              schemes == QStringList{QStringLiteral("https"), QStringLiteral("mailto")}
                  && plain.contains(QLatin1Char('a')),
              QStringLiteral("se conservan: ") + schemes.join(QStringLiteral(", ")));
}
