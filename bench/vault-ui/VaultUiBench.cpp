// SPDX-License-Identifier: GPL-3.0-or-later
//
// Vault window benchmark, two parts (offscreen):
//
//  search  An open vault of N elements (default 5,000, all kinds, titles in
//          mixed case) on the content screen. Times one keystroke in
//          "Buscar" — the list filtered again, sorted sections and the
//          selection kept — as the median and the worst of 40 keystrokes
//          (typing and deleting), against the anchor: one pass of the
//          element search rule over the same elements. Budget 10 ms.
//
//  stall   A vault at 2,000,000 iterations. Unlocks, creates and changes
//          the master password through the controller while a 1-ms timer
//          on the GUI thread measures the longest gap between its ticks,
//          against the anchor: one key derivation at that count. Budget
//          50 ms.
//
//   bench_vault_ui [search|stall] [--items N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "vault/VaultCrypto.h"
#include "vault/VaultModel.h"
#include "vault/widgets/VaultContent.h"
#include "vault/widgets/VaultItemList.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the clock at the call, so two calls with the same start time can give different values.
double ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

const QString kPassword = QStringLiteral("contraseña maestra larga");

// Replaces two hooks of the platform: watching system events does nothing, and quick unlock
// reports a default-constructed Availability. The desktop session therefore has no part in the
// timings.
VaultPlatform quietPlatform()
{
    VaultPlatform p;
    p.watchSystemEvents = [](VaultModel&) {};
    p.quickUnlockAvailability = [] { return VaultQuickUnlock::Availability{}; };
    return p;
}

// Keeps the calling thread's event loop turning until the condition holds, so timers and queued
// results are still delivered while a vault operation is under way. Gives false after timeoutMs,
// two minutes by default.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 120000)
{
    const auto start = Clock::now();
    while (!done()) {
        if (ms(start) > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int search(int count)
{
    QTemporaryDir dir;
    // 1000 iterations, against 2,000,000 in the stall part, keep the setup short; key derivation
    // is not what this part times.
    const VaultStorage storage(dir.path() + QLatin1String("/vault"), 1000, 1000);
    const QStringList words{QStringLiteral("Banco"),  QStringLiteral("correo"),   QStringLiteral("Nube"),
                            QStringLiteral("tienda"), QStringLiteral("Servidor"), QStringLiteral("alarma"),
                            QStringLiteral("Trabajo")};
    QList<VaultItem> items;
    const QList<VaultItem::Kind> kinds = VaultItem::allKinds();
    for (int i = 0; i < count; ++i) {
        VaultItem item(kinds[i % kinds.size()]);
        // The number counts down while the words cycle. With 5,000 elements, i = 3795 takes word
        // 3795 % 7 = 1 and number 5000 - 3795, which gives "correo 1205", a title that contains
        // the typed text.
        item.title = words[i % words.size()] + QStringLiteral(" %1").arg(count - i);
        if (!item.fields.isEmpty())
            item.fields[0].value = QStringLiteral("usuario%1@example.org").arg(i);
        items.append(item);
    }
    if (!storage.create(kPassword, items)) {
        std::fprintf(stderr, "could not create the vault\n");
        return 1;
    }
    VaultModel model(storage, quietPlatform());
    model.unlock(kPassword);
    if (!waitUntil([&] { return model.unlocked(); }))
        return 1;
    ClipboardAccess board;
    // Starts with the middle element as the selected one. The index needs count to be at least 1,
    // which main ensures.
    VaultContent content(model, board, model.items()[count / 2].id);
    content.resize(780, 540);
    content.show();
    // Handles the events that showing the window queued, so they do not fall into the first
    // keystroke.
    QCoreApplication::processEvents();

    const QString typed = QStringLiteral("correo 12");
    std::vector<double> times;
    // Nine prefixes are typed, then eight down to zero characters are left: 18 changes a round, 36
    // in all. Each text differs from the one before, as QLineEdit signals a change only then.
    for (int round = 0; round < 2; ++round) {
        for (int n = 1; n <= typed.size(); ++n) {
            const auto start = Clock::now();
            // Handlers connected directly to the field run inside setText and are timed. No events
            // are processed between keystrokes, so repainting left to the event loop is not.
            content.searchField()->setText(typed.left(n));
            times.push_back(ms(start));
        }
        for (int n = typed.size() - 1; n >= 0; --n) {
            const auto start = Clock::now();
            content.searchField()->setText(typed.left(n));
            times.push_back(ms(start));
        }
    }
    std::vector<double> anchor;
    for (int k = 0; k < 9; ++k) {
        const auto start = Clock::now();
        int hits = 0;
        for (const VaultItem& item : model.items())
            hits += item.matches(QStringLiteral("correo 1")) ? 1 : 0;
        anchor.push_back(ms(start));
        // Never true; the test only gives the count a use.
        if (hits < 0)
            std::puts("");
    }
    std::sort(times.begin(), times.end());
    std::sort(anchor.begin(), anchor.end());
    const double median = times[times.size() / 2];
    const double worst = times.back();
    const double floor = anchor[anchor.size() / 2];
    std::printf("search: %d elements, %zu keystrokes\n", count, times.size());
    std::printf("  keystroke median %.2f ms, worst %.2f ms (budget 10 ms)\n", median, worst);
    std::printf("  anchor (one pass of the search rule) %.2f ms; ratio median/anchor %.2f, worst/anchor %.2f\n", floor,
                median / floor, worst / floor);
    model.lock();
    // The worst keystroke decides, not the median. 3 means over budget, 1 that the vault could not
    // be prepared.
    return worst <= 10.0 ? 0 : 3;
}

// The longest gap between ticks of a 1-ms timer while `operation` runs
// until `done`.
double longestGap(const std::function<void()>& operation, const std::function<bool()>& done)
{
    // A tick can only be delivered when the GUI thread returns to its event loop. If the operation
    // blocks for 80 ms, the first tick after it finds last at least 80 ms old, and that becomes
    // the longest gap.
    double longest = 0;
    auto last = Clock::now();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, ms(last));
        last = Clock::now();
    });
    tick.start();
    // Set again right before the operation, so that starting the timer is not counted.
    last = Clock::now();
    operation();
    waitUntil(done);
    tick.stop();
    // Includes the stretch since the last tick, which would be lost if the operation ended before
    // another one came.
    return std::max(longest, ms(last));
}

int stall()
{
    QTemporaryDir dir;
    const VaultStorage storage(dir.path() + QLatin1String("/vault"), 2000000, 600000);
    const QByteArray salt(32, 'x');
    const auto start = Clock::now();
    (void)VaultCrypto::pbkdf2Sha256(kPassword.toUtf8(), salt, 2000000, 32);
    const double derivation = ms(start);

    VaultModel model(storage, quietPlatform());
    const double create = longestGap([&] { model.create(kPassword); }, [&] { return model.unlocked(); });
    // The vault must be locked again, or the condition for the unlock would already hold and the
    // wait would end at once.
    model.lock();
    const double unlock = longestGap([&] { model.unlock(kPassword); }, [&] { return model.unlocked(); });
    // The vault is already unlocked here, so unlocked() cannot tell when the change ends; the
    // callback sets this flag instead.
    bool changed = false;
    const double change = longestGap(
        [&] {
            model.changePassword(kPassword, QStringLiteral("otra contraseña maestra"),
                                 [&](const std::optional<QString>&) { changed = true; });
        },
        [&] { return changed; });
    std::printf("stall: 2,000,000 iterations\n");
    std::printf("  anchor (one derivation) %.0f ms\n", derivation);
    std::printf("  longest GUI-thread gap: create %.1f ms, unlock %.1f ms, change password %.1f ms (budget 50 ms)\n",
                create, unlock, change);
    // A ratio near 1 would mean the GUI thread stood still for about as long as a whole
    // derivation.
    std::printf("  ratio gap/derivation: create %.3f, unlock %.3f, change %.3f\n", create / derivation,
                unlock / derivation, change / derivation);
    model.lock();
    return std::max({create, unlock, change}) <= 50.0 ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int items = 5000;
    // With no value after the option, args.value gives an empty string and toInt gives 0, which is
    // raised to 1 below.
    if (const qsizetype at = args.indexOf(QStringLiteral("--items")); at >= 0)
        items = args.value(at + 1).toInt();
    // The part is read from the first argument only: "search --items 100" runs one part, "--items
    // 100" runs both.
    const bool all = args.size() < 2 || args[1].startsWith(QLatin1String("--"));
    int status = 0;
    if (all || args[1] == QLatin1String("search"))
        status = std::max(status, search(std::max(1, items)));
    // Runs even if the search part failed; the higher of the two codes is returned.
    if (all || args[1] == QLatin1String("stall"))
        status = std::max(status, stall());
    return status;
}
