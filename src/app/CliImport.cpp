// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include <QDir>

#include "base/L10n.h"
#include "catalogue/ChatGPTImport.h"
#include "catalogue/Paths.h"

// "--import-chatgpt <file>": imports a ChatGPT export and prints
// "Importadas: <n>" or "Error: <message>"; status 0 in both cases. The
// support and archive folders are made first, so it works on a first run.
int CliModes::importChatGPT(const QString& path, QTextStream& out)
{
    Paths::ensure();
    // A relative path counts from the current folder.
    const Result<int> imported = ChatGPTImport::run(QDir::current().absoluteFilePath(path));
    if (imported)
        out << tr_("Importadas: %1").arg(*imported) << '\n';
    else
        out << tr_("Error: %1").arg(imported.error()) << '\n';
    out.flush();
    return 0;
}
