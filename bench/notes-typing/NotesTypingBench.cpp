// SPDX-License-Identifier: GPL-3.0-or-later
//
// A keystroke in "Notas" on the offscreen platform, over a store holding
// `records` organisation records (default 10,000, each with notes and tags).
//   Typed: 300 keystrokes into the notes editor of the session detail,
//   each timed from the key event to its return (the GUI thread's share:
//   the edit, the announcement and the views' refresh); median and worst
//   (goal ≤ 8 ms). The writes go to the writer thread; the time until the
//   last one is on disk is shown too.
//   Anchor: the same keystrokes with the edit saved on the GUI thread
//   (Store::setOrg, which encodes and writes organizacion.json each time).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue/Paths.h"
#include "detail/widgets/OrganisationForm.h"
#include "detail/widgets/SessionDetail.h"
#include "store/OrgFile.h"
#include "store/Store.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void putEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures figures(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    putEnv("HOME", home);
    putEnv("QUORVANTEL_HOME", home);
    putEnv("QUORVANTEL_SUPPORT", dir.path() + QStringLiteral("/support"));
    putEnv("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    putEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    Paths::resetForTesting();
    Paths::ensure();

    OrgMap map;
    for (int i = 0; i < records; ++i) {
        Org o;
        o.name = QStringLiteral("Sesión %1").arg(i);
        o.notes = QStringLiteral("Notas de la sesión %1, con algo de texto para que pese.").arg(i);
        o.nextStep = QStringLiteral("Revisar");
        o.tags = {QStringLiteral("equipo"), QStringLiteral("t%1").arg(i % 50)};
        map.insert(QStringLiteral("s-%1").arg(i), o);
    }
    bool damaged = false;
    if (!OrgFile::save(Paths::orgFile(), map, damaged)) {
        std::fprintf(stderr, "could not write the organisation file\n");
        return 1;
    }
    std::printf("organisation records: %d, organizacion.json %.1f MB\n", records, QFile(Paths::orgFile()).size() / 1e6);

    Store store;
    if (store.loading()) {
        while (store.loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    SessionInfo session;
    session.id = QStringLiteral("s-7");
    session.source = Source::claude;

    const auto typeInto = [&](QPlainTextEdit* notes, int keys) {
        std::vector<double> times;
        for (int i = 0; i < keys; ++i) {
            const auto t = Clock::now();
            QTest::keyClick(notes, Qt::Key(Qt::Key_A + i % 26));
            times.push_back(msSince(t));
            QCoreApplication::processEvents();
        }
        return times;
    };

    // The anchor: every keystroke saved on the GUI thread.
    Figures anchor;
    {
        OrganisationForm form(store, session);
        form.resize(700, 600);
        form.show();
        QPlainTextEdit* notes = form.notesEditor();
        notes->setFocus();
        // The form's own connection is replaced by a plain save.
        QObject::disconnect(notes, &QPlainTextEdit::textChanged, &form, nullptr);
        QObject::connect(notes, &QPlainTextEdit::textChanged, &form, [&] {
            Org o = store.orgFor(session.id);
            o.notes = notes->toPlainText();
            store.setOrg(session.id, o);
        });
        anchor = figures(typeInto(notes, 60));
    }

    // The whole detail, on its organisation tab: the header follows the
    // organisation data too.
    SessionDetail detail(store, session);
    detail.resize(760, 700);
    detail.setTab(DetailTab::organisation);
    detail.show();
    QPlainTextEdit* notes = detail.organisation()->notesEditor();
    notes->setFocus();
    const auto start = Clock::now();
    const Figures typed = figures(typeInto(notes, 300));
    store.waitForOrgWrites();
    const double drained = msSince(start);
    std::printf("anchor, saved on the GUI thread: median %.2f ms, worst %.2f ms per keystroke\n", anchor.median,
                anchor.worst);
    std::printf("typed, written on the writer thread: median %.2f ms, worst %.2f ms per keystroke (goal ≤ 8); "
                "%.2f× the anchor's median\n",
                typed.median, typed.worst, anchor.median > 0 ? typed.median / anchor.median : 0.0);
    std::printf("300 keystrokes typed and the last write on disk: %.0f ms\n", drained);
    return 0;
}
