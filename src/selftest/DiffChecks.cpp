// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiffChecks.h"

#include <QStringList>

#include "selftest/SelfTestRun.h"
#include "workspace/DiffEngine.h"

namespace {

DiffEngine::Result compare(const QString& a, const QString& b, bool ignoreCase = false, bool ignoreSpace = false,
                           std::optional<int> context = std::nullopt)
{
    return DiffEngine::compare(a, b, ignoreCase, ignoreSpace, context);
}

const DiffRow* firstOf(const QList<DiffRow>& rows, DiffRow::Kind kind)
{
    for (const DiffRow& row : rows) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

QString ranges(const DiffRow* row)
{
    QStringList items;
    if (row) {
        for (const DiffRow::Range& range : row->marks)
            items.append(QString::number(range.lower) + QStringLiteral("..<") + QString::number(range.upper));
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

void DiffChecks::comparison(const SelfTestRun& run)
{
    const QString j1 = QStringLiteral("{\n  \"name\": \"contrato-inteligente\"\n}");
    const QString j2 = QStringLiteral("{\n  \"name\": \"contrat-inteligente\"\n}");
    const DiffEngine::Result r1 = compare(j1, j2);
    run.check(QStringLiteral("diff: detecta un cambio de una letra"),
              r1.added == 1 && r1.removed == 1 && r1.unchanged == 2,
              QStringLiteral("+") + QString::number(r1.added) + QStringLiteral(" −") + QString::number(r1.removed)
                  + QStringLiteral(" =") + QString::number(r1.unchanged));

    const DiffRow* d1 = firstOf(r1.rows, DiffRow::Kind::del);
    const DiffRow* a1 = firstOf(r1.rows, DiffRow::Kind::add);
    run.check(QStringLiteral("diff: marca el carácter que cambió"),
              d1 && d1->marks.size() == 1 && a1 && a1->marks.isEmpty(),
              QStringLiteral("borrado:") + ranges(d1) + QStringLiteral(" añadido:") + ranges(a1));
    run.check(QStringLiteral("diff: números de línea"), d1 && d1->oldLine == 2 && a1 && a1->newLine == 2);

    {
        const DiffEngine::Result same = compare(QStringLiteral("a\nb"), QStringLiteral("a\nb"));
        run.check(QStringLiteral("diff: textos iguales"), same.added == 0 && same.removed == 0);
    }
    {
        const DiffEngine::Result ignoring = compare(QStringLiteral("Hola"), QStringLiteral("hola"), true);
        bool ok = ignoring.added == 0 && ignoring.removed == 0;
        if (ok) {
            const DiffEngine::Result plain = compare(QStringLiteral("Hola"), QStringLiteral("hola"));
            ok = plain.added > 0 || plain.removed > 0;
        }
        run.check(QStringLiteral("diff: ignorar mayúsculas"), ok);
    }
    {
        const DiffEngine::Result r = compare(QStringLiteral("a   b"), QStringLiteral("a b"), false, true);
        run.check(QStringLiteral("diff: ignorar espacios"), r.added == 0 && r.removed == 0);
    }
    {
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines.append(QStringLiteral("línea ") + QString::number(i));
        const QString l = lines.join(QLatin1Char('\n'));
        QString m = l;
        m.replace(QStringLiteral("línea 150"), QStringLiteral("línea CAMBIADA"));
        const DiffEngine::Result folded = compare(l, m, false, false, 3);
        run.check(QStringLiteral("diff: pliega las líneas iguales"),
                  folded.rows.size() < 20 && firstOf(folded.rows, DiffRow::Kind::hunk) != nullptr,
                  QString::number(folded.rows.size()) + QStringLiteral(" filas de 300"));
    }
    {
        const DiffEngine::Result fromEmpty = compare(QString(), QStringLiteral("a\nb"));
        bool ok = fromEmpty.added == 2;
        if (ok)
            ok = compare(QStringLiteral("a"), QString()).removed == 1;
        run.check(QStringLiteral("diff: vacío contra texto"), ok);
    }
    {
        const QList<DiffRow> rows = DiffEngine::parseUnified(
            QStringLiteral("Iteración 1\n\n diff\ndiff --git a/x.txt b/x.txt\nindex 1..2 100644\n--- a/x.txt\n+++ "
                           "b/x.txt\n@@ -3,2 +3,2 @@\n igual\n-viejo\n+nuevo\n"));
        auto any = [&rows](auto&& test) {
            for (const DiffRow& row : rows) {
                if (test(row))
                    return true;
            }
            return false;
        };
        run.check(QStringLiteral("diff git: números de línea"),
                  any([](const DiffRow& r) { return r.kind == DiffRow::Kind::del && r.oldLine == 4; })
                      && any([](const DiffRow& r) { return r.kind == DiffRow::Kind::add && r.newLine == 4; })
                      && any([](const DiffRow& r) {
                             return r.kind == DiffRow::Kind::file && r.text == QStringLiteral("x.txt");
                         }));
    }
}
