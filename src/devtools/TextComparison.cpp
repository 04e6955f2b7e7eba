// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/TextComparison.h"

#include "base/L10n.h"

QString TextComparison::initialLeft()
{
    return QStringLiteral("{\n  \"name\": \"contrato-inteligente\",\n  \"version\": \"0.1.0\"\n}");
}

QString TextComparison::initialRight()
{
    return QStringLiteral("{\n  \"name\": \"contrat-inteligente\",\n  \"version\": \"0.1.0\",\n  \"private\": true\n}");
}

bool TextComparison::looksLikeJSON(const QString& left, const QString& right)
{
    const QString t = (left.isEmpty() ? right : left).trimmed();
    return t.startsWith(u'{') || t.startsWith(u'[');
}

QString TextComparison::language(const QString& left, const QString& right)
{
    return looksLikeJSON(left, right) ? QStringLiteral("json") : QStringLiteral("txt");
}

DiffEngine::Result TextComparison::compare(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace,
                                           bool onlyChanges)
{
    return DiffEngine::compare(left, right, ignoreCase, ignoreSpace,
                               onlyChanges ? std::optional<int>(changesContext) : std::nullopt);
}

DiffSummary TextComparison::summary(const DiffEngine::Result& result, const QString& left, const QString& right)
{
    DiffSummary s;
    if (result.added > 0 || result.removed > 0) {
        s.kind = DiffSummary::Kind::counts;
        s.added = QStringLiteral("+%1").arg(result.added);
        s.removed = QString(QChar(0x2212)) + QString::number(result.removed);
        s.same = tr_("%1 iguales").arg(result.unchanged);
        return s;
    }
    // Too many lines: the engine compared nothing and answered with its one
    // information row, so the texts must not be announced as identical.
    if (result.rows.size() == 1 && result.rows.first().kind == DiffRow::Kind::info) {
        s.kind = DiffSummary::Kind::tooLarge;
        s.message = result.rows.first().text;
        return s;
    }
    if (!left.isEmpty() || !right.isEmpty()) {
        s.kind = DiffSummary::Kind::identical;
        s.message = tr_("Los textos son idénticos");
        return s;
    }
    s.kind = DiffSummary::Kind::empty;
    s.message = tr_("Escribe o pega dos textos");
    return s;
}
