// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Sandbox.h"
#include "base/AppInfo.h"
#include "settings/Licenses.h"

namespace {
const QString kMissing = QStringLiteral("No se encontró el archivo de licencias.");
}

TEST(Licenses, TheBuiltInNoticesNameEveryComponentAndCarryTheLicenceTexts)
{
    const QString text = Licenses::text();
    ASSERT_NE(text, kMissing);
    for (const char* name : {"Quorvantel AI", "Qt 6", "Qt SVG", "libvterm", "simdjson", "OpenSSL", "zlib", "ICU"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
    // The notices are read whole, byte for byte as built.
    QFile built(QStringLiteral(QV_BINARY_DIR "/src/settings/notices/LICENSES.txt"));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    EXPECT_EQ(text, QString::fromUtf8(built.readAll()));
    if (QFile::exists(QStringLiteral("/usr/share/common-licenses/GPL-3"))) {
        EXPECT_TRUE(text.contains(QLatin1String("GNU GENERAL PUBLIC LICENSE")));
        EXPECT_TRUE(text.contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")));
        EXPECT_TRUE(text.contains(QLatin1String("Apache License")));
    }
}

TEST(Licenses, AMissingOrNonUtf8FileGivesTheOneLineMessage)
{
    const QString dir = Sandbox::current().root();
    EXPECT_EQ(Licenses::textFrom(dir + QLatin1String("/no-existe.txt")), kMissing);
    ASSERT_TRUE(writeFile(dir + QLatin1String("/latin1.txt"), QByteArray("Licencia de c\xf3"
                                                                         "digo")));
    EXPECT_EQ(Licenses::textFrom(dir + QLatin1String("/latin1.txt")), kMissing);
    // Markup is text like any other: nothing in it is interpreted.
    const QByteArray markup = "<b>MIT</b> **negrita** [enlace](https://ejemplo.es) &amp; ñ\n";
    ASSERT_TRUE(writeFile(dir + QLatin1String("/marcado.txt"), markup));
    EXPECT_EQ(Licenses::textFrom(dir + QLatin1String("/marcado.txt")), QString::fromUtf8(markup));
    ASSERT_TRUE(writeFile(dir + QLatin1String("/vacio.txt"), QByteArray()));
    EXPECT_EQ(Licenses::textFrom(dir + QLatin1String("/vacio.txt")), QString());
}

TEST(Licenses, AboutSectionFacts)
{
    EXPECT_EQ(Licenses::versionText(), AppInfo::version());
    EXPECT_FALSE(Licenses::versionText().isEmpty());

    const QString archive = Sandbox::current().root() + QLatin1String("/archivo");
    EXPECT_FALSE(Licenses::exampleSessionsInstalled(archive));
    // Other example files alone do not count.
    ASSERT_TRUE(writeFile(archive + QLatin1String("/-demo-ejemplo/demo-codex-0001.jsonl"), "{}\n"));
    EXPECT_FALSE(Licenses::exampleSessionsInstalled(archive));
    ASSERT_TRUE(writeFile(archive + QLatin1String("/-demo-ejemplo/demo-claude-0001.jsonl"), "{}\n"));
    EXPECT_TRUE(Licenses::exampleSessionsInstalled(archive));

    EXPECT_EQ(Licenses::affiliationNotice(),
              QStringLiteral("Quorvantel AI Pro no está afiliada a Anthropic ni a OpenAI. Claude y Claude Code son "
                             "marcas de Anthropic; ChatGPT y Codex son marcas de OpenAI."));
}
