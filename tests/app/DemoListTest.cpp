// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>

#include "Sandbox.h"
#include "catalogue/DemoData.h"
#include "catalogue/Paths.h"

namespace {

QStringList listed()
{
    const ProcessRun r = runProcess(QStringLiteral(QV_PROGRAM), {QStringLiteral("--list")});
    // EXPECT and not ASSERT: a fatal check returns without a value, which a function returning a
    // list cannot do.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // Sorting makes the comparison independent of the order the program prints in. The expected
    // lists must be sorted as well: [ChatGPT], [Claude], [Codex].
    lines.sort();
    return lines;
}

} // namespace

// The example sessions are listed like any archived session, and removing
// them leaves a real project archived under the same folder name alone.
TEST(DemoList, ExamplesAreListedAndRemovedAlone)
{
    Paths::resetForTesting();
    DemoData::install();
    // The last field is the first message cut at 40 characters, which is why the third line ends
    // in "carpet".
    const QStringList examples{
        QStringLiteral(
            "[ChatGPT] Ejemplo: receta de arepas | 1 msj | ChatGPT | origen:false | ¿Cómo hago arepas de maíz?"),
        QStringLiteral(
            "[Claude] Ejemplo: página de una tienda en línea | 2 msj | /Users/demo/mi-tienda-web | origen:false | "
            "Crea una página de inicio para mi tienda"),
        QStringLiteral("[Codex] Ejemplo: script de respaldo | 1 msj | /Users/demo/scripts | origen:false | Escribe un "
                       "script que respalde mi carpet"),
    };
    EXPECT_EQ(listed(), examples);

    // A real project whose archive folder has the example's name.
    const QString real = Paths::archive() + QLatin1String("/-demo-ejemplo/5d1b7c2e-0000-4000-8000-000000000001.jsonl");
    ASSERT_TRUE(writeFile(real, "{\"type\":\"user\",\"sessionId\":\"5d1b7c2e-0000-4000-8000-000000000001\","
                                "\"cwd\":\"/home/ana/tienda\",\"timestamp\":\"2026-11-21T09:00:00.000Z\","
                                "\"message\":{\"role\":\"user\",\"content\":\"Revisa el carrito\"}}\n"));
    const QStringList withReal = listed();
    // Three examples and the real session, so sharing a folder name hides neither.
    EXPECT_EQ(withReal.size(), 4);
    DemoData::remove();
    const QStringList after = listed();
    // Fatal, because `front()` on an empty list is undefined.
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after.front().startsWith(QStringLiteral("[Claude] Revisa el carrito | 1 msj | /home/ana/tienda")))
        << after.front().toStdString();
    // Checked on disk too: the listing alone would not show whether the archived file itself was
    // kept.
    EXPECT_TRUE(QFile::exists(real));
}
