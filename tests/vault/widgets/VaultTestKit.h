// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QString>

#include "Sandbox.h"
#include "vault/SecretClipboard.h"
#include "vault/VaultModel.h"

// What the vault's view tests share: a controller over a throw-away vault
// (1,000 iterations) whose quick-unlock answer the test sets, and an
// in-memory clipboard.
namespace VaultTestKit {

inline const QString kPassword = QStringLiteral("contraseña maestra larga");

// Each call makes a new object over the same folder, so what two calls share is on disk. A test
// can therefore check the file without going through its model.
inline VaultStorage storage()
{
    return VaultStorage(Sandbox::current().support() + QLatin1String("/vault"), 1000, 1000);
}

// The functions from board() keep a pointer to this object, so it must outlive them and must not
// be moved.
struct Board
{
    QString text;
    QByteArray hint;
    // Rises with writes and clears alike, so a caller that remembers the number after its copy can
    // tell whether something came later.
    qint64 count = 0;
    int clears = 0;

    ClipboardAccess board()
    {
        ClipboardAccess b;
        b.writeConcealed = [this](const QString& t) {
            text = t;
            hint = SecretClipboard::kConcealedValue;
            ++count;
        };
        b.changeCount = [this] { return count; };
        b.clear = [this] {
            text.clear();
            hint.clear();
            ++count;
            ++clears;
        };
        return b;
    }
};

// The model's callbacks point into this object, so it must not be moved once built. The model is
// the last member and is destroyed first, while the members its callbacks use still exist.
struct Vault
{
    VaultQuickUnlock::Availability quick;
    int clipboardClears = 0;
    std::unique_ptr<VaultModel> model;

    Vault()
    {
        VaultPlatform p;
        p.watchSystemEvents = [](VaultModel&) {};
        p.clearCopiedSecret = [this] { ++clipboardClears; };
        p.quickUnlockAvailability = [this] { return quick; };
        p.enableBiometrics = [](const VaultStorage& s, const VaultSession&) -> Result<void, VaultFailure> {
            // Stands for the wrapping: the file the store looks for.
            QFile f(s.biometricPath());
            if (!f.open(QIODevice::WriteOnly))
                return VaultError::cannotWrite;
            f.write("{}");
            return {};
        };
        model = std::make_unique<VaultModel>(storage(), p);
    }

    void settle() const
    {
        (void)waitFor([this] { return !model->working(); }, 20000);
    }

    // The quick-unlock answer, as the window asks for it.
    void answer(bool usable, bool readerWithoutFingers)
    {
        // Set before the refresh, which reads it through the callback; the new answer may reach
        // the model later, hence the wait.
        quick = {usable, readerWithoutFingers};
        model->refreshQuickUnlock();
        (void)waitFor([this, usable, readerWithoutFingers] {
            return model->quickUnlockUsable() == usable && model->readerWithoutFingers() == readerWithoutFingers;
        });
    }

    void create(const QList<VaultItem>& items = {})
    {
        // An existing vault is kept and `items` is ignored, so the call then just unlocks. Success
        // is not checked here: callers that need it assert unlocked().
        if (!QFileInfo::exists(storage().vaultPath()))
            (void)storage().create(kPassword, items);
        model->unlock(kPassword);
        settle();
    }
};

inline VaultItem item(VaultItem::Kind kind, const QString& title)
{
    VaultItem i(kind);
    i.title = title;
    return i;
}

} // namespace VaultTestKit
