// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "ui/widgets/ButtonStyles.h"

class WindowModel;

// The toolbar toggle that shows or hides the window's code pane, blue
// while it is open. Disabled only while the pane is closed and neither the
// placing view's folder nor the focused terminal's can be shown.
class OpenEditorButton final : public StyledButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenEditorButton)

public:
    OpenEditorButton(const QString& cwd, WindowModel* window, QWidget* parent = nullptr);

    bool available() const;
    void refresh();

protected:
    void enterEvent(QEnterEvent* event) override;

private:
    QString m_cwd;
    WindowModel* m_window;
};
