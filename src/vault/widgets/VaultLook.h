// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

// The small pieces the vault's screens and sheets share: the text styles,
// the coloured message lines, tinted symbols and master-password fields.
// Every label made here shows plain text.
namespace VaultLook {

// The caption style, in the secondary colour.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A caption line in a fixed colour (the setup rule's orange, a message's
// red), wrapping; hidden while empty.
QLabel* colouredLine(const QColor& colour, QWidget* parent = nullptr);
void setLine(QLabel* line, const QString& text);

QColor red();
QColor orange();
QColor pink();
// The secondary text colour of `widget`'s palette.
QColor secondary(const QWidget* widget);

// A symbol at `size` units in one colour, as a label.
QLabel* symbol(const QString& name, int size, const QColor& colour, QWidget* parent = nullptr);
QPixmap tinted(const QString& name, int size, const QColor& colour, qreal dpr);

// A field for a master password or another secret: masked unless `shown`,
// and never learnt or offered by input methods.
void makeSecret(QLineEdit* field, bool shown = false);
QLineEdit* secretField(const QString& placeholder, QWidget* parent = nullptr);

// "&" shown as itself in a button, menu entry or dialog caption.
QString literal(QString text);

} // namespace VaultLook

// The bordered prominent button (the accent colour, white title) that shows a small turning indicator in
// place of its title while its operation runs; it keeps its size.
class VaultBusyButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit VaultBusyButton(const QString& text, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_busy = false;
    int m_angle = 0;
    QTimer* m_spin = nullptr;
};
