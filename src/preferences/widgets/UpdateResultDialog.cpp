// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/UpdateResultDialog.h"

#include <QDesktopServices>
#include <QUrl>

#include "base/L10n.h"
#include "settings/UpdateCheckResult.h"
#include "ui/widgets/Prompter.h"

namespace {

std::optional<QUrl> page(const UpdateCheckResult& result)
{
    if (result.outcome != UpdateCheckResult::Outcome::available || !result.release || !result.release->page)
        return std::nullopt;
    const QUrl url = *result.release->page;
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString UpdateResultDialog::title(const UpdateCheckResult& result)
{
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::available:
        return tr_("Hay una versión nueva");
    case UpdateCheckResult::Outcome::upToDate:
        return tr_("Tienes la última versión");
    case UpdateCheckResult::Outcome::failed:
        break;
    }
    return tr_("No se pudo buscar actualizaciones");
}

QStringList UpdateResultDialog::buttons(const UpdateCheckResult& result)
{
    QStringList out{tr_("OK")};
    if (page(result))
        out << tr_("Abrir página");
    return out;
}

void UpdateResultDialog::show(QWidget* parent, const UpdateCheckResult& result)
{
    QString informative = result.message;
    if (result.outcome == UpdateCheckResult::Outcome::available && result.release && !result.release->notes.isEmpty())
        informative += QLatin1String("\n\n") + result.release->notes;
    const std::optional<QUrl> target = page(result);
    Prompter::ask(parent, title(result), informative, buttons(result), [target](int button) {
        if (button == 1 && target)
            QDesktopServices::openUrl(*target);
    });
}
