// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/DemoData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/FileIO.h"
#include "catalogue/Paths.h"

namespace {

const QLatin1String projectFolder("-demo-ejemplo");
const QLatin1String codexDay("codex/sessions/2026/11/20");

QString archivePath(const QString& rel)
{
    return Paths::archive() + u'/' + rel;
}

QByteArray jsonLines(const QList<QJsonObject>& lines)
{
    QByteArray out;
    for (const QJsonObject& line : lines) {
        out += QJsonDocument(line).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    return out;
}

QJsonObject claudeLine(const QString& type, const QString& timestamp, const QString& role, const QJsonValue& content)
{
    return QJsonObject{
        {QStringLiteral("type"), type},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}}},
        {QStringLiteral("cwd"), QStringLiteral("/Users/demo/mi-tienda-web")},
        {QStringLiteral("gitBranch"), QStringLiteral("main")},
        {QStringLiteral("sessionId"), QString::fromLatin1(DemoData::claudeId)},
        {QStringLiteral("isSidechain"), false},
    };
}

QJsonArray textBlocks(const QString& blockType, const QString& text)
{
    return QJsonArray{QJsonObject{{QStringLiteral("type"), blockType}, {QStringLiteral("text"), text}}};
}

QByteArray claudeTranscript()
{
    const QString firstAnswer =
        QStringList{
            QStringLiteral("Listo. Creé `index.html` con un encabezado, el catálogo y un botón de contacto:"),
            QString(),
            QStringLiteral("```html"),
            QStringLiteral("<h1>Café Aurora</h1>"),
            QStringLiteral("<ul>"),
            QStringLiteral("  <li>Cold brew</li>"),
            QStringLiteral("</ul>"),
            QStringLiteral("```"),
        }
            .join(u'\n');
    const QString text = QStringLiteral("text");
    return jsonLines({
        QJsonObject{
            {QStringLiteral("type"), QStringLiteral("ai-title")},
            {QStringLiteral("aiTitle"), QStringLiteral("Ejemplo: página de una tienda en línea")},
            {QStringLiteral("sessionId"), QString::fromLatin1(DemoData::claudeId)},
        },
        claudeLine(QStringLiteral("user"), QStringLiteral("2026-11-20T15:00:00.000Z"), QStringLiteral("user"),
                   QStringLiteral("Crea una página de inicio para mi tienda de café con un catálogo de 3 productos.")),
        claudeLine(QStringLiteral("assistant"), QStringLiteral("2026-11-20T15:00:20.000Z"), QStringLiteral("assistant"),
                   textBlocks(text, firstAnswer)),
        claudeLine(QStringLiteral("user"), QStringLiteral("2026-11-20T15:02:00.000Z"), QStringLiteral("user"),
                   QStringLiteral("Agrega un botón de WhatsApp en la esquina.")),
        claudeLine(QStringLiteral("assistant"), QStringLiteral("2026-11-20T15:02:25.000Z"), QStringLiteral("assistant"),
                   textBlocks(text, QStringLiteral("Hecho: agregué el botón fijo abajo a la derecha."))),
    });
}

QJsonObject codexLine(const QString& timestamp, const QString& type, const QJsonObject& payload)
{
    return QJsonObject{
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("type"), type},
        {QStringLiteral("payload"), payload},
    };
}

QJsonObject codexMessage(const QString& role, const QString& blockType, const QString& text)
{
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("message")},
        {QStringLiteral("role"), role},
        {QStringLiteral("content"), textBlocks(blockType, text)},
    };
}

QByteArray codexRollout()
{
    const QString answer =
        QStringList{
            QStringLiteral("Aquí tienes un script con `rsync`:"),
            QString(),
            QStringLiteral("```sh"),
            QStringLiteral("rsync -a ~/Documentos /Volumes/Respaldo"),
            QStringLiteral("```"),
        }
            .join(u'\n');
    return jsonLines({
        codexLine(QStringLiteral("2026-11-20T10:00:00.000Z"), QStringLiteral("session_meta"),
                  QJsonObject{
                      {QStringLiteral("id"), QString::fromLatin1(DemoData::codexId)},
                      {QStringLiteral("cwd"), QStringLiteral("/Users/demo/scripts")},
                      {QStringLiteral("timestamp"), QStringLiteral("2026-11-20T10:00:00.000Z")},
                  }),
        codexLine(QStringLiteral("2026-11-20T10:00:05.000Z"), QStringLiteral("response_item"),
                  codexMessage(QStringLiteral("user"), QStringLiteral("input_text"),
                               QStringLiteral("Escribe un script que respalde mi carpeta Documentos cada noche."))),
        codexLine(QStringLiteral("2026-11-20T10:00:30.000Z"), QStringLiteral("response_item"),
                  codexMessage(QStringLiteral("assistant"), QStringLiteral("output_text"), answer)),
    });
}

QByteArray codexIndexLine()
{
    return jsonLines({QJsonObject{
        {QStringLiteral("id"), QString::fromLatin1(DemoData::codexId)},
        {QStringLiteral("thread_name"), QStringLiteral("Ejemplo: script de respaldo")},
        {QStringLiteral("updated_at"), QStringLiteral("2026-11-20T10:05:00Z")},
    }});
}

QJsonObject chatgptNode(const QString& id, const QJsonValue& parent, const QString& role, qint64 created,
                        const QString& text)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("parent"), parent},
        {QStringLiteral("message"),
         QJsonObject{
             {QStringLiteral("author"), QJsonObject{{QStringLiteral("role"), role}}},
             {QStringLiteral("create_time"), created},
             {QStringLiteral("content"), QJsonObject{{QStringLiteral("content_type"), QStringLiteral("text")},
                                                     {QStringLiteral("parts"), QJsonArray{text}}}},
             {QStringLiteral("metadata"), QJsonObject{}},
         }},
    };
}

QByteArray chatgptConversation()
{
    const QJsonObject conversation{
        {QStringLiteral("conversation_id"), QString::fromLatin1(DemoData::chatgptId)},
        {QStringLiteral("id"), QString::fromLatin1(DemoData::chatgptId)},
        {QStringLiteral("title"), QStringLiteral("Ejemplo: receta de arepas")},
        {QStringLiteral("create_time"), 1763650000},
        {QStringLiteral("update_time"), 1763650300},
        {QStringLiteral("mapping"),
         QJsonObject{
             {QStringLiteral("a"), chatgptNode(QStringLiteral("a"), QJsonValue::Null, QStringLiteral("user"),
                                               1763650000, QStringLiteral("¿Cómo hago arepas de maíz?"))},
             {QStringLiteral("b"),
              chatgptNode(QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("assistant"), 1763650030,
                          QStringLiteral("Mezcla harina de maíz precocida con agua tibia y sal, amasa y dora las "
                                         "arepas 5 minutos por lado."))},
         }},
        {QStringLiteral("current_node"), QStringLiteral("b")},
    };
    return QJsonDocument(conversation).toJson(QJsonDocument::Compact);
}

} // namespace

QString DemoData::claudeFile()
{
    return archivePath(projectFolder + u'/' + QLatin1String(claudeId) + QLatin1String(".jsonl"));
}

QString DemoData::codexFile()
{
    return archivePath(codexDay + QLatin1String("/rollout-2026-11-20T10-00-00-") + QLatin1String(codexId)
                       + QLatin1String(".jsonl"));
}

QString DemoData::codexIndexFile()
{
    return archivePath(QStringLiteral("codex/session_index.jsonl"));
}

QString DemoData::chatgptFile()
{
    return archivePath(QLatin1String("chatgpt/") + QLatin1String(chatgptId) + QLatin1String(".json"));
}

void DemoData::install()
{
    // The archive folders may not exist yet on a machine that never ran a
    // backup pass; each one is made here.
    FileIO::makeFolder(archivePath(projectFolder));
    FileIO::makeFolder(archivePath(codexDay));
    FileIO::makeFolder(archivePath(QStringLiteral("chatgpt")));

    (void)FileIO::saveAtomically(claudeFile(), claudeTranscript());
    (void)FileIO::saveAtomically(codexFile(), codexRollout());
    // An index copied from a machine where Codex has been used stays as it
    // is; the example is then listed under its first message.
    if (!QFileInfo::exists(codexIndexFile()))
        (void)FileIO::saveAtomically(codexIndexFile(), codexIndexLine());
    (void)FileIO::saveAtomically(chatgptFile(), chatgptConversation());
}

void DemoData::remove()
{
    QFile::remove(claudeFile());
    QFile::remove(codexFile());
    QFile::remove(chatgptFile());
    // rmdir only succeeds on an empty folder: a real project archived under
    // the same name keeps its files. The dated Codex folders stay.
    QDir().rmdir(archivePath(projectFolder));

    // Read through FileIO: something other than a regular file in the
    // index's place (a named pipe) must not block the caller.
    const Result<QByteArray> read = FileIO::readAll(codexIndexFile());
    if (!read.ok())
        return;
    const QByteArray& content = read.value();
    const QByteArray id(codexId);
    if (!content.contains(id))
        return;
    QList<QByteArray> kept;
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray& line : lines) {
        if (!line.isEmpty() && !line.contains(id))
            kept.append(line);
    }
    if (kept.isEmpty()) {
        QFile::remove(codexIndexFile());
        return;
    }
    QByteArray rest = kept.join('\n');
    rest += '\n';
    (void)FileIO::saveAtomically(codexIndexFile(), rest);
}

bool DemoData::isInstalled()
{
    return QFileInfo::exists(claudeFile());
}
