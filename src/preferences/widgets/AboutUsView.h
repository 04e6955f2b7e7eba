// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QPushButton;

// The content of the window "Sobre nosotros", 440 wide: the program's
// icon, the studio, the product line with the version, two texts, the links
// (site, contact address, privacy page) and the feedback button, which
// opens the window "feedback" through `openFeedback`.
class AboutUsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutUsView)

public:
    explicit AboutUsView(std::function<void()> openFeedback, QWidget* parent = nullptr);

    static QString productLine();
    static QString studioSentence();
    static QString purpose();

    QPushButton* feedbackButton() const { return m_feedback; }
    // The link buttons, in their order.
    QList<QPushButton*> links() const { return m_links; }

private:
    QPushButton* m_feedback = nullptr;
    QList<QPushButton*> m_links;
};
