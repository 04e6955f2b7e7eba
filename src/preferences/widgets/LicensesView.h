// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The open-source notices: a window-modal sheet of 620 × 460 with the
// notices text shown verbatim (plain text, 11 pt monospaced, selectable)
// and "Cerrar", the default button.
class LicensesView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LicensesView)

public:
    // `text` is what is shown; the built-in notices by default.
    explicit LicensesView(QWidget* parent = nullptr, const QString& text = {});

    QPlainTextEdit* textView() const { return m_text; }
    QPushButton* closeButton() const { return m_close; }

    // Opens the sheet on `parent` window-modally; it deletes itself when closed.
    static LicensesView* present(QWidget* parent);

private:
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_close = nullptr;
};
