// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class Store;
class WindowModel;

// The root of the main window and of every extra window: the window's
// content, and the one place where the store's notice reaches the user.
// While the store holds a notice (an empty text too) and this window's model
// is the store's active one, a window-modal alert shows it verbatim under
// the heading "Aviso" with the warning symbol for a warning, and "Listo"
// with the information symbol otherwise (the window title too), with one
// button "OK"; any way
// of dismissing it clears the notice and the warning flag. A newer notice
// replaces the one shown; when another window becomes the active one, the
// alert moves there.
class RootView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RootView)

public:
    RootView(Store& store, WindowModel* model, QWidget* parent = nullptr);
    ~RootView() override;

    WindowModel* model() const { return m_model; }
    // Puts `content` in the window (the previous content is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // The alert now shown by this view, if any.
    QMessageBox* alert() const { return m_alert; }

    // Texts of the alert.
    static QString warningTitle();
    static QString doneTitle();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void closeAlert();

    Store& m_store;
    WindowModel* const m_model;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    QPointer<QMessageBox> m_alert;
    bool m_syncQueued = false;
};
