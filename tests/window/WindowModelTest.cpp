// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

TEST(WindowModelTest, StartsClosedWithItsOwnWorkspace)
{
    const QUuid id = QUuid::createUuid();
    WindowModel main(1, id), extra(2, QUuid::createUuid());
    EXPECT_EQ(main.id(), id);
    EXPECT_EQ(main.number(), 1);
    ASSERT_NE(main.workspace(), nullptr);
    EXPECT_NE(main.workspace(), extra.workspace());
    EXPECT_TRUE(main.workspace()->tabs().isEmpty());
    EXPECT_FALSE(main.editorOpen() || main.showNewSession());
    EXPECT_FALSE(main.editorLock() || main.newSessionFolder());
    EXPECT_EQ(main.title(), QStringLiteral("Quorvantel AI Pro"));
    EXPECT_EQ(extra.title(), QStringLiteral("Quorvantel AI Pro · Ventana 2"));
}

TEST(WindowModelTest, PublishedFieldsAnnounceRealChangesOnly)
{
    WindowModel m(1, QUuid::createUuid());
    QSignalSpy changed(&m, &WindowModel::changed);
    QSignalSpy sheet(&m, &WindowModel::showNewSessionChanged);
    m.setShowNewSession(true);
    m.setShowNewSession(true);
    m.setNewSessionFolder(QStringLiteral("/p"));
    m.setEditorOpen(true);
    m.setEditorLock(QStringLiteral("/p"));
    m.setEditorLock(std::nullopt);
    EXPECT_EQ(sheet.count(), 1);
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(m.newSessionFolder(), QStringLiteral("/p"));
}
