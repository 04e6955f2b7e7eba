// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include <QDir>

#include "base/L10n.h"
#include "catalogue/ChatGPTImport.h"
#include "catalogue/Paths.h"

// "--import-chatgpt <file>": imports a ChatGPT export and prints
// "Importadas: <n>" on standard output with status 0, or "Error: <message>"
// on standard error with status 1, so a script or a timer's unit sees the
// failure. The support and archive folders are made first, so it works on a
// first run.
int CliModes::importChatGPT(const QString& path, QTextStream& out, QTextStream& err)
{
    Paths::ensure();
    // A relative path counts from the current folder.
    const Result<int> imported = ChatGPTImport::run(QDir::current().absoluteFilePath(path));
    if (!imported) {
        err << tr_("Error: %1").arg(imported.error()) << '\n';
        err.flush();
        return 1;
    }
    out << tr_("Importadas: %1").arg(*imported) << '\n';
    out.flush();
    return 0;
}
