// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

struct UpdateCheckResult;
class QWidget;

// What a check the user asked for found, as an alert through the Prompter:
// the check's message, the release notes when there are any, "OK" and,
// only for a release with an https page, "Abrir página", which opens that
// page in the browser.
namespace UpdateResultDialog {

QString title(const UpdateCheckResult& result);
QStringList buttons(const UpdateCheckResult& result);

void show(QWidget* parent, const UpdateCheckResult& result);

} // namespace UpdateResultDialog
