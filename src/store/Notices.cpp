// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Notices.h"

// Each change stores the new state first and signals last, so a slot reading notice() or
// isWarning() finds both already updated.
void Notices::post(const QString& text)
{
    m_notice = text;
    Q_EMIT noticeChanged();
}

void Notices::postWarning(const QString& text)
{
    m_warning = true;
    post(text);
}

void Notices::postConfirmation(const QString& text)
{
    m_warning = false;
    post(text);
}

void Notices::dismiss()
{
    m_notice.reset();
    m_warning = false;
    Q_EMIT noticeChanged();
}
