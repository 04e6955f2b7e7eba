// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Licenses.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "base/AppInfo.h"
#include "base/L10n.h"

// The resource lives in a static library; nothing else refers to its
// object file, so it is pulled in and registered here. Outside any
// namespace, as the macro requires.
static void initNoticesResource()
{
    Q_INIT_RESOURCE(Licenses);
}

QString Licenses::text()
{
    static const bool registered = (initNoticesResource(), true);
    Q_UNUSED(registered);
    return textFrom(QString::fromLatin1(resourcePath));
}

QString Licenses::textFrom(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        QStringDecoder decode(QStringDecoder::Utf8);
        const QString text = decode(bytes);
        if (!decode.hasError() && f.error() == QFileDevice::NoError)
            return text;
    }
    return tr_("No se encontró el archivo de licencias.");
}

QString Licenses::versionText()
{
    const QString v = AppInfo::version();
    return v.isEmpty() || v == QLatin1String("?") ? QStringLiteral("dev") : v;
}

bool Licenses::exampleSessionsInstalled(const QString& archiveFolder)
{
    return QFileInfo(archiveFolder + QLatin1String("/-demo-ejemplo/demo-claude-0001.jsonl")).isFile();
}

QString Licenses::affiliationNotice()
{
    return tr_("%1 no está afiliada a Anthropic ni a OpenAI. Claude y Claude Code son marcas de Anthropic; "
               "ChatGPT y Codex son marcas de OpenAI.")
        .arg(QStringLiteral("Quorvantel AI Pro"));
}
