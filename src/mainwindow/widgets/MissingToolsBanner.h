// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "catalogue/ToolAdvice.h"

class QLabel;
class QPushButton;
class Store;

// The orange banner over a window's content while neither AI tool is
// installed or every installed one is signed out; it takes no room once the
// advice is ready. "Buscar de nuevo" runs a forced tool check on the pool
// and hands its result to the store; meanwhile the button reads
// "Buscando…" and is disabled (in this window only). While the Claude Code
// example file does not exist, "Probar con sesiones de ejemplo" installs
// the example sessions (on the pool) and rescans.
class MissingToolsBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MissingToolsBanner)

public:
    explicit MissingToolsBanner(Store& store, QWidget* parent = nullptr);
    ~MissingToolsBanner() override;

    struct Texts
    {
        QString title;
        QString detail;
        bool installLinks = false;
    };
    // The texts of an advice that is not ready.
    static Texts texts(const ToolAdvice& advice);

    bool checking() const { return m_checking; }
    QPushButton* checkButton() const { return m_check; }
    QPushButton* examplesButton() const { return m_examples; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QWidget* links() const { return m_links; }

    // What the forced check runs (tests hold it with a stub tool).
    void checkAgain();
    // "Probar con sesiones de ejemplo".
    void installExamples();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    Store& m_store;
    bool m_checking = false;
    bool m_installing = false;
    QLabel* m_title;
    QLabel* m_detail;
    QWidget* m_links;
    QPushButton* m_check;
    QPushButton* m_examples;
};
