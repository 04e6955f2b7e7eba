// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

class FilePreviewView;
class QLabel;
class QPushButton;

// The content of the preview window: a header with the file's path (the
// home folder as "~", cut in the middle when long, selectable), "Copiar
// ruta", "Mostrar en el gestor de archivos" and, only for the kinds
// PreviewType::canOpenOutside allows, "Abrir con la app predeterminada";
// a divider; and the file's FilePreviewView.
class FilePreviewScreen : public QWidget
{
    Q_OBJECT

public:
    // How the screen reaches the desktop; tests replace it.
    struct Desktop
    {
        std::function<void(const QString& path)> reveal;      // shows the item in the file manager
        std::function<void(const QString& path)> openOutside; // the default application
    };
    static Desktop& desktop();

    explicit FilePreviewScreen(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // The path as the header shows it before cutting: the home as "~".
    static QString shortPath(const QString& path);

    QLabel* pathLabel() const { return m_pathLabel; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* revealButton() const { return m_reveal; }
    // Null when the file's kind may not be opened outside.
    QPushButton* openButton() const { return m_open; }
    FilePreviewView* preview() const { return m_preview; }

    // Puts the full path on the clipboard as plain text.
    void copyPath() const;

private:
    QString m_path;
    QLabel* m_pathLabel = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_open = nullptr;
    FilePreviewView* m_preview = nullptr;
};
