// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/AboutUsView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/AppInfo.h"
#include "base/L10n.h"
#include "settings/BuildSettings.h"
#include "ui/widgets/Labels.h"

namespace {

// Builds a fixed-width column of centred labels, a centred row of link buttons and a feedback
// button. The constructor does the whole job once: the static text methods feed the labels, and
// the link buttons are gathered in m_links before they enter the row. A click either hands an
// address to the desktop or calls the function the creator passed in.
QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A link: a flat button in the link colour that the desktop opens.
QPushButton* link(const QString& text, const QUrl& address, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    // Tool tips guess between plain and rich text; escaping keeps markup characters in the address
    // from being read as tags.
    b->setToolTip(address.toDisplayString().toHtmlEscaped());
    b->setForegroundRole(QPalette::Link);
    QPalette p = b->palette();
    // Styles commonly paint a button's text with the ButtonText role, so the link colour is copied
    // into that role as well.
    p.setColor(QPalette::ButtonText, p.color(QPalette::Link));
    b->setPalette(p);
    // The address is captured by value because the parameter is gone by the time of a click. With
    // the parent as context, the connection ends with the view.
    QObject::connect(b, &QPushButton::clicked, parent, [address] { QDesktopServices::openUrl(address); });
    return b;
}

} // namespace

AboutUsView::AboutUsView(std::function<void()> openFeedback, QWidget* parent) : QWidget(parent)
{
    setFixedWidth(440);
    setAccessibleName(tr_("Sobre nosotros"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    auto* icon = new QLabel(this);
    // An application without a window icon falls back to the bundled one.
    const QIcon appIcon = QApplication::windowIcon().isNull()
                              ? QIcon(QStringLiteral(":/app/com.ostermallevinder.quorvantelai.svg"))
                              : QApplication::windowIcon();
    // Asked for at the screen's pixel ratio to stay sharp: at a ratio of 2, the 84 logical units
    // are drawn from up to 168 pixels.
    icon->setPixmap(appIcon.pixmap(QSize(84, 84), devicePixelRatioF()));
    icon->setFixedSize(84, 84);
    icon->setAccessibleName(QStringLiteral("Quorvantel AI Pro"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    layout->addWidget(centred(Labels::heading(QStringLiteral("Tarnfeld"), 1.6, this)));
    layout->addWidget(centred(Labels::secondary(productLine(), this)));
    auto* studio = new QLabel(studioSentence(), this);
    studio->setTextFormat(Qt::PlainText);
    studio->setWordWrap(true);
    layout->addWidget(centred(studio));
    auto* why = new QLabel(purpose(), this);
    why->setTextFormat(Qt::PlainText);
    why->setWordWrap(true);
    layout->addWidget(centred(why));

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    m_links << link(tr_("Sitio web"), BuildSettings::website(), this);
    const QString mail = BuildSettings::contactEmail();
    m_links << link(mail, QUrl(QStringLiteral("mailto:") + mail), this);
    // The privacy page is optional, so links() holds two or three buttons.
    if (const auto privacy = BuildSettings::privacyPage())
        m_links << link(tr_("Privacidad"), *privacy, this);
    for (QPushButton* b : m_links)
        row->addWidget(b);
    row->addStretch(1);
    layout->addLayout(row);

    m_feedback = new QPushButton(tr_("Reportar un fallo o sugerir una mejora…"), this);
    m_feedback->setAccessibleName(tr_("Reportar un fallo o sugerir una mejora…"));
    // The function is moved into the handler and lives as long as the connection. An empty one
    // makes the click do nothing.
    connect(m_feedback, &QPushButton::clicked, this, [open = std::move(openFeedback)] {
        if (open)
            open();
    });
    layout->addWidget(m_feedback, 0, Qt::AlignHCenter);
}

QString AboutUsView::productLine()
{
    return tr_("%1 %2").arg(QStringLiteral("Quorvantel AI Pro"), AppInfo::version());
}

QString AboutUsView::studioSentence()
{
    return tr_("Tarnfeld es un pequeño estudio de software de Valencia, fundado por Marta Ostermal y Joan Levinder, "
               "que hace herramientas tranquilas para gente que programa.");
}

QString AboutUsView::purpose()
{
    return tr_("Hicimos Quorvantel AI para quienes trabajan todos los días con Claude Code, Codex y ChatGPT: para "
               "encontrar, respaldar y retomar cada conversación sin perder el hilo. Tus conversaciones se quedan en "
               "tu equipo.");
}
