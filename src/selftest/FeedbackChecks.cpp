// SPDX-License-Identifier: GPL-3.0-or-later
#include "FeedbackChecks.h"

#include <QDateTime>
#include <QList>

#include "selftest/SelfTestRun.h"
#include "settings/Feedback.h"

void FeedbackChecks::limits(const SelfTestRun& run)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        // Each history is a list of moments of accepted sends; the checks
        // stop at the first history that is judged wrongly.
        struct Case
        {
            QList<qint64> secondsAgo;
            bool waits;
        };
        const Case cases[] = {
            {{}, false}, {{10}, true}, {{90}, false}, {{3600, 7200, 10800}, true}, {{90001, 90002, 90003}, false},
        };
        bool ok = true;
        for (const Case& c : cases) {
            QList<QDateTime> history;
            for (const qint64 ago : c.secondsAgo)
                history.append(now.addSecs(-ago));
            if (Feedback::waitReason(history, now).has_value() != c.waits) {
                ok = false;
                break;
            }
        }
        run.check(QStringLiteral("comentarios: un minuto entre mensajes y tres al día"), ok);
    }
    run.check(QStringLiteral("comentarios: el correo no admite saltos de línea"),
              Feedback::validEmail(QString()) && Feedback::validEmail(QStringLiteral("ana.gil@ejemplo.es"))
                  && !Feedback::validEmail(QStringLiteral("ana@ejemplo.es\r\nBcc: otro@ejemplo.es")));
}
