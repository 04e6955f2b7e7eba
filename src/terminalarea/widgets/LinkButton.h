// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

// A borderless text button drawn like a link in the caption font: in the
// accent colour, or in the secondary text colour when `muted`, resolved
// when painted so it follows the appearance. An optional symbol goes
// before the text, in the same colour.
class LinkButton final : public QAbstractButton
{
    Q_OBJECT
public:
    LinkButton(const QString& text, const QString& symbol, bool muted, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_muted;
};
