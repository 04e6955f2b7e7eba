// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/widgets/FolderGrantDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "catalogue/Paths.h"

FolderGrantDialog::FolderGrantDialog(Folder folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    const QString name = Access::folderName(folder);
    setWindowTitle(tr_("Dar acceso a la carpeta %1").arg(name));

    m_message = new QLabel(
        tr_("Selecciona la carpeta %1 de tu usuario para que Quorvantel AI Pro pueda leer y respaldar tus sesiones.")
            .arg(name),
        this);
    m_message->setWordWrap(true);

    // The chooser is embedded so the explanation stays visible above it; the
    // platform's own dialog could not carry it.
    m_chooser = new QFileDialog(this);
    m_chooser->setWindowFlags(Qt::Widget);
    m_chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    m_chooser->setOption(QFileDialog::ShowDirsOnly, true);
    m_chooser->setFileMode(QFileDialog::Directory);
    m_chooser->setAcceptMode(QFileDialog::AcceptOpen);
    m_chooser->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_chooser->setLabelText(QFileDialog::Accept, tr_("Dar acceso"));
    m_chooser->setLabelText(QFileDialog::Reject, tr_("Cancelar"));
    m_chooser->setLabelText(QFileDialog::LookIn, tr_("Buscar en:"));
    m_chooser->setLabelText(QFileDialog::FileName, tr_("Carpeta:"));
    m_chooser->setLabelText(QFileDialog::FileType, tr_("Tipo:"));
    const QString proposed = Paths::home() + u'/' + name;
    if (QFileInfo(proposed).isDir())
        m_chooser->setDirectory(proposed);
    else
        m_chooser->setDirectory(Paths::home());

    connect(m_chooser, &QFileDialog::fileSelected, this, [this](const QString& path) { m_selected = path; });
    connect(m_chooser, &QDialog::finished, this, [this](int result) { done(result); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_chooser, 1);
    resize(720, 480);
}

bool FolderGrantDialog::request(Folder folder, QWidget* parent)
{
    FolderGrantDialog dialog(folder, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFolder().isEmpty())
        return false;
    return Access::grant(folder, dialog.selectedFolder());
}
