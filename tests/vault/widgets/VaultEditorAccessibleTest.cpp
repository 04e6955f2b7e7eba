// SPDX-License-Identifier: GPL-3.0-or-later
// Text a screen reader's user sets into the vault editor's fields, through
// the accessible text interfaces, is what gets saved.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Sandbox.h"
#include "vault/VaultItem.h"
#include "vault/widgets/VaultEditor.h"

TEST(VaultEditorAccessible, FieldsSetThroughTheAccessibleInterfaceAreKept)
{
    VaultItem item(VaultItem::Kind::login);
    VaultItem saved;
    VaultEditor editor(
        item, [&](const VaultItem& it) { saved = it; }, [] {});
    editor.show();
    const auto set = [](QWidget* field, const QString& text) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(iface, nullptr);
        QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
        ASSERT_NE(editable, nullptr);
        editable->replaceText(0, iface->textInterface()->characterCount(), text);
    };
    set(editor.titleField(), QStringLiteral("Correo"));
    set(editor.input(item.fields[0].id), QStringLiteral("ana"));
    set(editor.input(item.fields[1].id), QStringLiteral("s3creto"));
    // The value interface too, as some readers write it.
    QAccessible::queryAccessibleInterface(editor.input(item.fields[0].id))
        ->setText(QAccessible::Value, QStringLiteral("ana@ejemplo.es"));
    ASSERT_TRUE(editor.saveButton()->isEnabled());
    editor.saveButton()->click();
    EXPECT_EQ(saved.title, QStringLiteral("Correo"));
    EXPECT_EQ(saved.fields[0].value, QStringLiteral("ana@ejemplo.es"));
    EXPECT_EQ(saved.fields[1].value, QStringLiteral("s3creto"));
}
