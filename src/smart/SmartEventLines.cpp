// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartEventLines.h"

#include <QJsonDocument>
#include <QJsonParseError>

QList<QJsonObject> SmartEventLines::feed(QByteArrayView data)
{
    QList<QJsonObject> events;
    m_buffer.append(data);
    qsizetype start = 0;
    for (qsizetype nl = m_buffer.indexOf('\n', m_scanned); nl >= 0; nl = m_buffer.indexOf('\n', start)) {
        const QByteArrayView line = QByteArrayView(m_buffer).sliced(start, nl - start);
        start = nl + 1;
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            events << doc.object();
    }
    if (start > 0)
        m_buffer.remove(0, start);
    m_scanned = m_buffer.size();
    return events;
}
