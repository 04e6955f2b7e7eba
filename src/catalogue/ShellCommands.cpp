// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ShellCommands.h"

namespace {

bool isAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

bool ShellCommands::isValidId(const QString& id)
{
    // ^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$ over UTF-16 code units; every
    // accepted unit is ASCII, so units and characters coincide.
    if (id.isEmpty() || id.size() > 128 || !isAsciiAlnum(id.front().unicode()))
        return false;
    for (const QChar ch : id) {
        const char16_t c = ch.unicode();
        if (!isAsciiAlnum(c) && c != u'.' && c != u'_' && c != u'-')
            return false;
    }
    return true;
}

QString ShellCommands::quote(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'\'';
    for (const QChar c : value) {
        if (c == u'\'')
            out += QLatin1String("'\\''");
        else
            out += c;
    }
    out += u'\'';
    return out;
}

std::optional<QString> ShellCommands::resume(bool codex, const QString& id)
{
    if (!isValidId(id))
        return std::nullopt;
    return (codex ? QStringLiteral("codex resume ") : QStringLiteral("claude --resume ")) + quote(id);
}

QString ShellCommands::start(bool codex, const QString& model)
{
    QString cmd = codex ? QStringLiteral("codex") : QStringLiteral("claude");
    if (!model.isEmpty())
        cmd += (codex ? QLatin1String(" -m ") : QLatin1String(" --model ")) + quote(model);
    return cmd;
}

std::optional<QString> ShellCommands::fork(bool codex, const QString& id, const QString& newId, const QString& model)
{
    if (!isValidId(id) || !isValidId(newId))
        return std::nullopt;
    if (codex) {
        QString cmd = QStringLiteral("codex fork");
        if (!model.isEmpty())
            cmd += QLatin1String(" -m ") + quote(model);
        return cmd + u' ' + quote(id);
    }
    QString cmd =
        QLatin1String("claude --resume ") + quote(id) + QLatin1String(" --fork-session --session-id ") + quote(newId);
    if (!model.isEmpty())
        cmd += QLatin1String(" --model ") + quote(model);
    return cmd;
}
