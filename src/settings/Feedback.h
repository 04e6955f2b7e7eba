// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include "settings/FeedbackKind.h"

// The feedback sender: the one request the program itself sends over the
// network, a short message from the user posted as JSON to the maker's
// endpoint, plus the local rules that keep a user from sending too often (at
// most three accepted messages in 24 hours, at least 60 seconds apart) and
// the check of the optional reply address.
//
// The request carries exactly seven strings: kind, message, email, install,
// version, os and lang. Nothing about sessions, files or settings is sent.
// The only lasting state is in the settings store: `feedbackSent` (moments
// of accepted sends, the last three) and `feedbackInstall` (the
// installation identifier). Every operation is safe from any thread.
namespace Feedback {

// The endpoint, worked out anew at each use: QUORVANTEL_FEEDBACK_URL when it
// parses as a URL whose host is exactly "127.0.0.1" (any scheme, port and
// path), otherwise the built-in HTTPS endpoint with the path "/v1/feedback".
QUrl url();

// Posts one message. The future gives nullopt when the endpoint accepted it
// (status 200; the moment is then added to `history`), otherwise the Spanish
// text to show. It never fails otherwise; nothing is logged or retried. The
// request runs on a worker thread; the caller continues on its own thread
// with QFuture::then(context, ...).
QFuture<std::optional<QString>> send(FeedbackKind kind, const QString& message, const QString& email);

// nullopt when a message may be sent at `now`, otherwise the reason why not.
std::optional<QString> waitReason(const QList<QDateTime>& history, const QDateTime& now);

// The empty text, or an address matched whole by
// ^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$. The text is tested as
// given; trimming is the caller's job.
bool validEmail(const QString& text);

// The stored moments of accepted sends, oldest first; anything that is not
// an array of dates reads as empty.
QList<QDateTime> history();
// Stores `dates`, cut to the last three; true when the file was written.
[[nodiscard]] bool setHistory(const QList<QDateTime>& dates);

// The running system's version as "major.minor.patch" (the kernel's release,
// always three numbers, a missing part written as 0).
QString systemVersion();

// Time-out of the request, in milliseconds.
inline constexpr int requestTimeoutMs = 20000;

} // namespace Feedback
