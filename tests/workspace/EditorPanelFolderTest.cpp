// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "workspace/EditorPanel.h"

using namespace Qt::StringLiterals;

// Which folder the code pane shows, from the window's locked folder, the
// focused terminal's, the selected session's and whether the terminal area
// is in view; folders that are gone, empty or the home never count.
TEST(EditorPanelFolder, LockedThenTerminalInViewThenSessionThenTerminal)
{
    const QString base = Sandbox::current().root() + u"/carpetas"_s;
    const QString locked = base + u"/bloqueada"_s;
    const QString terminal = base + u"/terminal"_s;
    const QString session = base + u"/sesion"_s;
    const QString home = base + u"/casa"_s;
    const QString gone = base + u"/no-existe"_s;
    const QString file = base + u"/archivo.txt"_s;
    for (const QString& f : {locked, terminal, session, home})
        ASSERT_TRUE(QDir().mkpath(f));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const std::optional<QString> none;

    struct Case
    {
        EditorPanel::FolderSources sources;
        std::optional<QString> shown;
        const char* what;
    };
    const Case cases[] = {
        {{locked, terminal, session, true}, locked, "the lock wins over the terminal in view"},
        {{locked, terminal, session, false}, locked, "the lock wins over the session"},
        {{none, terminal, session, true}, terminal, "the terminal in view wins over the session"},
        {{none, terminal, session, false}, session, "without the terminal in view the session wins"},
        {{none, terminal, none, false}, terminal, "then the terminal, even out of view"},
        {{gone, terminal, session, true}, terminal, "a locked folder that is gone is skipped"},
        {{none, gone, session, true}, session, "a terminal folder that is gone is skipped"},
        {{home, home, home, true}, none, "the home folder never counts"},
        {{home + u"/."_s, none, session, true}, session, "nor the home written differently"},
        {{file, u""_s, none, true}, none, "a file or an empty path gives nothing"},
        {{none, none, none, false}, none, "no source gives nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorPanel::folder(c.sources, home), c.shown) << c.what;
}
