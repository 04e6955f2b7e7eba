// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The one reply line the application sends back: a refusal or failure
// message, the command's exit status, the program's masked output and error
// texts, and for a successful "list" the element names.
struct AgentReply
{
    std::optional<QString> error;
    qint32 status = 0;
    QString out;
    QString err;
    std::optional<QStringList> items; // set only for a successful "list"

    friend bool operator==(const AgentReply&, const AgentReply&) = default;

    // The form of every refusal: the message, status 1, no output, no items.
    static AgentReply refusal(const QString& message);
};

namespace AgentReplies {

// One compact JSON object, without the final newline.
QByteArray encode(const AgentReply& reply);

// Strict like AgentRequests::decode; "status" must be an integer that fits
// 32 bits. A missing "items" and "items": [] stay apart.
std::optional<AgentReply> decode(QByteArrayView line);

} // namespace AgentReplies
