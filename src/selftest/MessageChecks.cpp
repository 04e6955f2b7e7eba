// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageChecks.h"

#include <QStringList>

#include "selftest/SelfTestRun.h"
#include "message/MessageSplit.h"

namespace {

// "texto", or "código(<language>,<non-empty lines of code>)".
QString label(const MessageBlock& block)
{
    if (block.kind == MessageBlock::Kind::prose)
        return QStringLiteral("texto");
    const qsizetype lines = block.code.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    return QStringLiteral("código(") + block.language + QLatin1Char(',') + QString::number(lines) + QLatin1Char(')');
}

} // namespace

void MessageChecks::blocks(const SelfTestRun& run)
{
    // The last block is never closed.
    const QString text =
        QStringList{
            QStringLiteral("Hola"),       QString(),
            QStringLiteral("```swift"),   QStringLiteral("let a = 1"),
            QStringLiteral("print(a)"),   QStringLiteral("```"),
            QStringLiteral("Listo"),      QStringLiteral("```json"),
            QStringLiteral("{\"x\": 1}"),
        }
            .join(QLatin1Char('\n'));
    QStringList labels;
    for (const MessageBlock& block : MessageSplit::blocks(text))
        labels.append(label(block));
    run.check(QStringLiteral("mensajes: separa texto y bloques de código"),
              labels
                  == QStringList{QStringLiteral("texto"), QStringLiteral("código(swift,2)"), QStringLiteral("texto"),
                                 QStringLiteral("código(json,1)")},
              labels.join(QLatin1Char(' ')));
}
