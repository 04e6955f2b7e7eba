// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QObject>

// Watches the application's input while the vault is open and reports the
// user's actions in the vault window or in one of its sheets: mouse-button
// presses, key presses and wheel scrolls whose receiver has, among its
// parents, the object named windowIdentifier() (the vault window; its
// sheets are its children). Mouse movement and anything in other windows
// does not count. Events pass on unchanged.
class VaultActivityMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VaultActivityMonitor)

public:
    // Installs itself on the application object; `activity` is called for
    // every counted event.
    explicit VaultActivityMonitor(std::function<void()> activity, QObject* parent = nullptr);
    ~VaultActivityMonitor() override;

    // The object name the vault window carries: "quorvantel-vault".
    static QString windowIdentifier();
    // Whether an event of `type` received by `receiver` counts.
    static bool counts(const QObject* receiver, int type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_activity;
};
