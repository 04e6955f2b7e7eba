// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QToolButton>

// A borderless button with a bundled symbol (and optionally its text beside
// it), tinted from the palette.
class SymbolButton : public QToolButton
{
    Q_OBJECT

public:
    SymbolButton(const QString& symbol, const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyIcon();

    QString m_symbol;
};
