// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QObject>
#include <QString>

// The one notice the windows show: a confirmation or a warning, until the
// user dismisses it. A later notice replaces the one shown. GUI thread.
class Notices final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Notices)

public:
    explicit Notices(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QString>& notice() const { return m_notice; }
    bool isWarning() const { return m_warning; }
    // A notice leaves the warning flag as it is (a warning not yet
    // dismissed keeps its look); a warning sets it; a confirmation clears it.
    void post(const QString& text);
    void postWarning(const QString& text);
    void postConfirmation(const QString& text);
    void dismiss();

Q_SIGNALS:
    void noticeChanged();

private:
    std::optional<QString> m_notice;
    bool m_warning = false;
};
