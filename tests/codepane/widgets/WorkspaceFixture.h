// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QImage>
#include <QStringList>
#include <QThreadPool>

#include "GitFixture.h"
#include "Palettes.h"
#include "codepane/widgets/CodeWorkspaceView.h"
#include "ui/widgets/Prompter.h"
#include "workspace/CodeWorkspaceModel.h"

// A code workspace shown offscreen on a real git project of the sandbox,
// questions answered from a table and recorded.
class WorkspaceFixture
{
public:
    // One question as it was put, with its button labels in the order offered.
    struct Asked
    {
        QString message;
        QStringList buttons;
    };

    WorkspaceFixture()
    {
        answers = std::make_shared<Prompter::Answers>();
        answers->button = [this](const QString& message, const QStringList& buttons) {
            asked.append({message, buttons});
            // With buttons {"Sí", "No"} and answer "No" the result is 1. A label that is not
            // offered gives -1, which becomes 0, the first button.
            const qsizetype at = buttons.indexOf(answer);
            return at < 0 ? 0 : int(at);
        };
        Prompter::install(answers);
    }
    ~WorkspaceFixture()
    {
        // The order matters: git work ends while the view still exists, the view goes while
        // questions are still answered from the table, and only then is the table removed, as its
        // callback points into this object.
        if (view)
            waitFor([&] { return !view->model().gitBusy(); }, 30000);
        view.reset();
        Prompter::install(nullptr);
        QThreadPool::globalInstance()->waitForDone(30000);
    }
    // A copy would share the answers, whose callback still records into the first object.
    WorkspaceFixture(const WorkspaceFixture&) = delete;
    WorkspaceFixture& operator=(const WorkspaceFixture&) = delete;

    CodeWorkspaceView& open(const QString& root, CodeWorkspaceView::Hooks hooks = {}, bool versions = false)
    {
        view = std::make_unique<CodeWorkspaceView>(root, versions, std::nullopt, std::move(hooks));
        view->resize(1100, 640);
        view->show();
        return *view;
    }
    // Needs an earlier open(), as view is null until then.
    CodeWorkspaceModel& model() const { return view->model(); }
    // The background git work done and the view redrawn.
    bool settled()
    {
        // False if git is still busy after 30 seconds; the second wait is then skipped.
        return waitFor([&] { return !view->model().gitBusy(); }, 30000) && waitFor([] { return true; }, 50);
    }
    void render(const QString& name)
    {
        // render("diff") writes codepane-diff-light.png and codepane-diff-dark.png, then puts the
        // light palette back.
        for (const bool dark : {false, true}) {
            view->setPalette(dark ? Palettes::dark() : Palettes::light());
            waitFor([] { return true; }, 50);
            const QImage image = view->grab().toImage();
            image.save(QStringLiteral(QV_BINARY_DIR "/codepane-") + name
                       + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
        view->setPalette(Palettes::light());
    }

    std::shared_ptr<Prompter::Answers> answers;
    QList<Asked> asked;
    QString answer; // the button pressed, by its label
    std::unique_ptr<CodeWorkspaceView> view;
};
