// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "catalogue/SessionInfo.h"
#include "store/Org.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class PromptListView;
class Store;

// The "Organización" tab: status, next step, tags, notes and the prompts of
// the session. Every edit reads the stored record afresh, changes one field
// and hands it to Store::setOrg, which saves at once.
class OrganisationForm : public QWidget
{
    Q_OBJECT

public:
    OrganisationForm(Store& store, const SessionInfo& session, QWidget* parent = nullptr);

    // A rescan's fresh record of the same session; what is being typed stays.
    void setSession(const SessionInfo& session);
    // Shows the stored organisation data again.
    void refresh();

    QComboBox* statusPicker() const { return m_status; }
    QPlainTextEdit* nextStepField() const { return m_nextStep; }
    QLineEdit* tagField() const { return m_newTag; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    QWidget* tagRow() const { return m_tagRow; }
    QLabel* promptsHeading() const { return m_promptsHeading; }
    PromptListView* promptList() const { return m_prompts; }

    // The tag field's Enter: the text without blanks at either end, added
    // unless empty or already there; the field is emptied in every case.
    void submitTag();
    void removeTag(const QString& tag);

private:
    enum class Typed { no, yes };
    template <typename Change>
    void edit(Change change, Typed typed = Typed::no);
    void rebuildPrompts();
    void rebuildTags(const QStringList& tags);

    Store& m_store;
    SessionInfo m_session;
    bool m_showing = false;
    QComboBox* m_status = nullptr;
    QPlainTextEdit* m_nextStep = nullptr;
    QWidget* m_tagRow = nullptr;
    QHBoxLayout* m_tagLayout = nullptr;
    QStringList m_shownTags;
    QLineEdit* m_newTag = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_promptsHeading = nullptr;
    PromptListView* m_prompts = nullptr;
};
