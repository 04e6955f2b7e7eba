// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ColorTool.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/widgets/FormGroup.h"
#include "devtools/widgets/ToolLook.h"
#include "devtools/widgets/ValueRowView.h"
#include "ui/widgets/TypeScale.h"

// The colour in a 90×60 rectangle with rounded corners.
class ColorTool::Swatch : public QWidget
{
public:
    explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(90, 60); }

    void setColour(const QColor& colour)
    {
        m_colour = colour;
        update();
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(path, m_colour);
        painter.setPen(QPen(ToolLook::separator(palette()), 1));
        painter.drawPath(path);
    }

private:
    QColor m_colour;
};

namespace {

QColor toQColor(const RgbColor& c)
{
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

} // namespace

ColorTool::ColorTool(QWidget* parent) : QWidget(parent), m_colour(ColorValues::initial())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* form = new FormGroup(this);

    auto* top = new QWidget(form);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(12, 10, 12, 10);
    topRow->setSpacing(14);
    m_swatch = new Swatch(top);
    m_swatch->setAccessibleName(tr_("Muestra del color"));
    m_pick = new QPushButton(tr_("Elegir color"), top);
    m_pick->setAccessibleName(tr_("Elegir color"));
    topRow->addWidget(m_swatch);
    topRow->addWidget(m_pick);
    topRow->addStretch(1);
    form->addRow(top);

    m_hex = new QLineEdit(ColorValues::initialHexInput(), form);
    m_hex->setPlaceholderText(tr_("Escribe un HEX"));
    m_hex->setAccessibleName(tr_("Escribe un HEX"));
    m_hex->setFont(TypeScale::monoBody());
    auto* hexRow = new QWidget(form);
    auto* hexLayout = new QHBoxLayout(hexRow);
    hexLayout->setContentsMargins(12, 8, 12, 8);
    hexLayout->addWidget(m_hex);
    form->addRow(hexRow);

    for (const ValueRow& row : ColorValues::rows(m_colour)) {
        auto* view = new ValueRowView(row.label, TypeScale::monoBody(), 2, form);
        m_rows.append(view);
        form->addRow(view);
    }
    column->addWidget(form);
    column->addStretch(1);

    // A valid colour applies while it is typed, the field left as typed;
    // Return writes it in the "HEX" form.
    connect(m_hex, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const std::optional<RgbColor> parsed = ColorValues::parseHex(text)) {
            m_colour = *parsed;
            showRows();
        }
    });
    connect(m_hex, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<RgbColor> parsed = ColorValues::parseHex(m_hex->text()))
            setColour(*parsed);
    });
    connect(m_pick, &QPushButton::clicked, this, &ColorTool::pick);
    showRows();
}

void ColorTool::setColour(const RgbColor& colour)
{
    m_colour = colour;
    showRows();
    // After the first display the field follows the colour.
    m_hex->setText(m_rows.value(0) ? m_rows.first()->value() : QString());
}

void ColorTool::showRows()
{
    m_swatch->setColour(toQColor(m_colour));
    const QList<ValueRow> rows = ColorValues::rows(m_colour);
    for (qsizetype i = 0; i < rows.size() && i < m_rows.size(); ++i)
        m_rows.at(i)->setValue(rows.at(i).value);
}

void ColorTool::pick()
{
    auto* dialog = new QColorDialog(toQColor(m_colour), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setWindowTitle(tr_("Elegir color"));
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
        if (!picked.isValid())
            return;
        const QColor rgb = picked.toRgb();
        setColour({rgb.redF(), rgb.greenF(), rgb.blueF()});
    });
    dialog->open();
}

QWidget* ColorTool::swatch() const
{
    return m_swatch;
}
