// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/Prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

using namespace Qt::StringLiterals;

// The one place that holds the installed answers, created at first use. While it is null, the
// functions below show real panels.
std::shared_ptr<Prompter::Answers>& installed()
{
    static std::shared_ptr<Prompter::Answers> answers;
    return answers;
}

// Window modality works on top-level windows, so a nested widget is swapped for the window it sits
// in. The result may still be null when no window of the program is active.
QWidget* owner(QWidget* parent)
{
    if (parent)
        return parent->window();
    return QApplication::activeWindow();
}

// A question that Escape or the window's close button dismisses as "none"
// (a plain message box ignores both unless one button is the cancel one).
class Question final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // With a single button, Escape goes to the base class, which presses the escape button set
        // in ask(), so the answer is 0. With two or more it rejects with no button clicked, so the
        // answer is -1.
        if (event->matches(QKeySequence::Cancel) && buttons().size() > 1) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // The base class would refuse to close a box without an escape button. Rejecting here
        // records no click, so closing gives -1 even when there is just one button.
        event->accept();
        reject();
    }
};

// Runs `f` once the caller has returned, as a real panel answers.
void later(std::function<void()> f)
{
    // A zero timer fires only when control is back in the event loop, so `done` never runs inside
    // the call that asked.
    QTimer::singleShot(0, qApp, std::move(f));
}

// Hands the answer over exactly once: when the panel finishes, or with
// `gone` when it is destroyed first (its window closed under it).
template <typename T>
struct Once
{
    std::function<void(T)> done;
    bool delivered = false;
    void give(T value)
    {
        if (delivered)
            return;
        // Set before the call, so a second give() arriving while `done` is still running is
        // dropped as well.
        delivered = true;
        if (done)
            done(std::move(value));
    }
};

void openPathPanel(QFileDialog* dialog, Prompter::PathDone done)
{
    // Shared by both handlers below, because it has to outlive the dialog: deleting the dialog
    // after a normal finish also emits destroyed, and `delivered` then swallows the second answer.
    auto once = std::make_shared<Once<std::optional<QString>>>();
    once->done = std::move(done);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, once](int result) {
        const QStringList files = dialog->selectedFiles();
        // An accepted panel with no usable path counts as cancelled, so the caller never receives
        // an empty path.
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            once->give(files.first());
        else
            once->give(std::nullopt);
        dialog->deleteLater();
    });
    // This handler must not touch the dialog, which is already being destroyed; it captures only
    // the shared state.
    QObject::connect(dialog, &QObject::destroyed, qApp, [once] { once->give(std::nullopt); });
    dialog->open();
}

QFileDialog* makeDialog(QWidget* parent, const QString& message, const QString& start)
{
    // A start that is empty, missing or a plain file falls back to the home folder.
    const bool startThere = !start.isEmpty() && QFileInfo(start).isDir();
    auto* dialog = new QFileDialog(owner(parent), message, startThere ? start : QDir::homePath());
    dialog->setWindowModality(Qt::WindowModal);
    // Closing must not delete the dialog, as the finished handler still reads its selection and
    // then deletes it itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

} // namespace

void Prompter::giveIcon(QMessageBox* box)
{
    // The pixmap is asked for at 64 logical pixels and the box's own ratio, so at ratio 2 it can
    // hold up to 128 device pixels a side.
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        box->setIcon(QMessageBox::Information);
    else
        box->setIconPixmap(icon.pixmap(QSize(64, 64), box->devicePixelRatioF()));
}

void Prompter::install(std::shared_ptr<Answers> answers)
{
    installed() = std::move(answers);
}

void Prompter::ask(QWidget* parent, const QString& message, const QString& informative, const QStringList& buttons,
                   ButtonDone done)
{
    if (const auto answers = installed()) {
        // The lambda keeps its own reference to the answers, so a question already queued is still
        // answered from them after install() replaces them.
        later([answers, message, buttons, done = std::move(done)] {
            const int answer = answers->button ? answers->button(message, buttons) : -1;
            if (done)
                done(answer);
        });
        return;
    }
    auto* box = new Question(owner(parent));
    box->setWindowModality(Qt::WindowModal);
    Prompter::giveIcon(box);
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setInformativeText(informative);
    QList<QAbstractButton*> made;
    for (const QString& text : buttons) {
        QString label = text;
        // A single ampersand would become a mnemonic, so "Save & quit" is passed as "Save && quit"
        // and shows as written. The accessible name below keeps the original text.
        label.replace(u'&', u"&&"_s);
        // Action buttons only: Escape then closes the alert as "none".
        QPushButton* b = box->addButton(label, QMessageBox::ActionRole);
        b->setAccessibleName(text);
        made << b;
    }
    if (made.size() == 1)
        box->setEscapeButton(made.first());
    if (!made.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    auto once = std::make_shared<Once<int>>();
    once->done = std::move(done);
    QObject::connect(box, &QMessageBox::finished, box, [box, made, once](int) {
        QAbstractButton* clicked = box->clickedButton();
        // The index comes from `made`, which follows the caller's order however the platform
        // arranges the buttons. No clicked button means the box was dismissed.
        once->give(clicked ? int(made.indexOf(clicked)) : -1);
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, qApp, [once] { once->give(-1); });
    box->open();
}

void Prompter::saveFile(QWidget* parent, const QString& message, const QString& suggestedName,
                        const QStringList& nameFilters, const QString& defaultSuffix, PathDone done)
{
    if (const auto answers = installed()) {
        later([answers, message, done = std::move(done)] {
            if (done)
                done(answers->path ? answers->path(u"save"_s, message) : std::nullopt);
        });
        return;
    }
    const QFileInfo suggested(suggestedName);
    // "/tmp/a.md" opens the panel in /tmp, while a bare "a.md" passes an empty start and lands in
    // the home folder.
    const bool inFolder = suggestedName.contains(u'/');
    QFileDialog* dialog = makeDialog(parent, message, inFolder ? suggested.absolutePath() : QString());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters);
    dialog->setDefaultSuffix(defaultSuffix);
    dialog->selectFile(suggestedName);
    openPathPanel(dialog, std::move(done));
}

void Prompter::openFile(QWidget* parent, const QString& message, const QString& button, const QStringList& nameFilters,
                        PathDone done, const QString& start)
{
    if (const auto answers = installed()) {
        later([answers, message, done = std::move(done)] {
            if (done)
                done(answers->path ? answers->path(u"open"_s, message) : std::nullopt);
        });
        return;
    }
    QFileDialog* dialog = makeDialog(parent, message, start);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters);
    // An empty text leaves the dialog's standard accept label in place.
    if (!button.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, button);
    openPathPanel(dialog, std::move(done));
}

// Forwards an empty button text, which keeps the standard accept label.
void Prompter::folder(QWidget* parent, const QString& message, PathDone done)
{
    folder(parent, message, QString(), std::move(done));
}

void Prompter::folder(QWidget* parent, const QString& message, const QString& button, PathDone done,
                      const QString& start)
{
    if (const auto answers = installed()) {
        later([answers, message, done = std::move(done)] {
            if (done)
                done(answers->path ? answers->path(u"folder"_s, message) : std::nullopt);
        });
        return;
    }
    QFileDialog* dialog = makeDialog(parent, message, start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!button.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, button);
    openPathPanel(dialog, std::move(done));
}
