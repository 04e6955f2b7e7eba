// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QTextStream>
#include <QWidget>

#include "ui/widgets/AppearanceMode.h"
#include "base/L10n.h"
#include "selftest/widgets/RenderCapture.h"
#include "selftest/widgets/RenderHooks.h"
#include "selftest/widgets/RenderUI.h"
#include "store/Store.h"

namespace {

// The first button, depth first, whose tool tip mentions `word`; a button's
// own children are not searched.
QAbstractButton* firstButton(QWidget* widget, const QString& word)
{
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->toolTip().contains(word))
                return button;
            continue;
        }
        if (QAbstractButton* found = firstButton(w, word))
            return found;
    }
    return nullptr;
}

} // namespace

void RenderIDE::run(const QString& folder, const QString& output, bool versions, const QStringList& args,
                    QTextStream& out, QTextStream& err)
{
    AppearanceMode::apply(QStringLiteral("dark"));
    RenderHooks::CodeWorkspaceStart start;
    start.root = folder;
    start.versions = versions;
    start.compact = true;
    const QString option = QStringLiteral("archivo=");
    for (const QString& arg : args) {
        if (arg.startsWith(option)) {
            // A path relative to the folder, or an absolute one as it stands.
            start.startFile = QDir::cleanPath(QDir(folder).filePath(arg.mid(option.size())));
            break;
        }
    }
    const RenderHooks::CodeWorkspace& factory = RenderHooks::codeWorkspace();
    if (!factory) {
        err << tr_("El espacio de código aún no está incluido en esta compilación; no hay nada que capturar.") << '\n';
        err.flush();
        return;
    }
    Store store;
    QWidget* view = factory(store, start);
    if (!view)
        return;
    std::unique_ptr<QWidget> window(RenderCapture::host(view, QSize(860, 640), QColor::fromRgbF(0.18, 0.18, 0.18)));
    RenderCapture::settle(1500);
    if (versions) {
        if (QAbstractButton* button = firstButton(window.get(), QStringLiteral("versiones")))
            button->click();
        RenderCapture::settle(1000);
    }
    // The capture's own line says how it went.
    (void)RenderCapture::write(RenderCapture::grab(window.get()), output, out, err);
}
