// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The open-source notices the program carries and the facts the "Acerca de"
// section of the preferences shows.
namespace Licenses {

// Resource path of the notices text built into the program.
inline constexpr char resourcePath[] = ":/LICENSES.txt";

// The whole notices text, shown verbatim; "No se encontró el archivo de
// licencias." when the resource is missing or is not UTF-8.
QString text();
// The same for any file (the built-in resource is one).
QString textFrom(const QString& path);

// The running version for the "Versión" row; "dev" when unknown.
QString versionText();

// Whether the example sessions are installed: the example Claude file
// "-demo-ejemplo/demo-claude-0001.jsonl" exists in `archiveFolder`.
bool exampleSessionsInstalled(const QString& archiveFolder);

// "… no está afiliada a Anthropic ni a OpenAI. …", with the product name.
QString affiliationNotice();

} // namespace Licenses
