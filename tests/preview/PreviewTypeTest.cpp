// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "PreviewFixture.h"
#include "preview/ImageFile.h"
#include "preview/PreviewType.h"

namespace {

std::string kindName(PreviewType::Kind kind)
{
    return PreviewType::name(kind).toStdString();
}

} // namespace

// Files whose kind the extension or the first bytes decide.
TEST(PreviewType, FilesByExtensionAndContent)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        PreviewType::Kind kind;
    };
    const Case cases[] = {
        {"Hoja de Vida (v2).pdf", "%PDF-1.4\n", PreviewType::pdf},
        {"informe.PDF", "no es un pdf", PreviewType::pdf},
        {"mezcla.pDf", QByteArray("\0\1\2", 3), PreviewType::pdf},
        {"foto.PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), PreviewType::image},
        {"a.jpeg", "", PreviewType::image},
        {"a.avif", "", PreviewType::image},
        {"a.md", "x", PreviewType::markdown},
        {"notas.Md", "# t", PreviewType::markdown},
        {"a.mdown", "", PreviewType::markdown},
        {"a.csv", "a,b", PreviewType::table},
        {"datos.TSV", "a\tb", PreviewType::table},
        {"a.docx", "PK", PreviewType::systemViewer},
        {"cancion.mp3", QByteArray("ID3\0", 4), PreviewType::systemViewer},
        {"main.rs", "fn main() {}\n", PreviewType::text},
        {"Makefile", "all:\n\techo hola\n", PreviewType::text},
        {"p.html", "<script></script>", PreviewType::text},
        {"p.svg", "<svg/>", PreviewType::text},
        {"vacio.xyz", "", PreviewType::text},
        {"a.bin", QByteArray("\0\1\2", 3), PreviewType::unsupported},
        {"archivo.", "texto", PreviewType::text},
    };
    PreviewFolder dir;
    for (const Case& c : cases) {
        const QString p = dir.write(QString::fromUtf8(c.name), c.content);
        EXPECT_EQ(kindName(PreviewType::of(p)), kindName(c.kind)) << c.name;
    }
}

// The zero byte after the bytes the classification looks at does not count.
TEST(PreviewType, OnlyTheFirst4096BytesDecideText)
{
    PreviewFolder dir;
    QByteArray late(5000, 'a');
    late[4096] = '\0';
    EXPECT_EQ(PreviewType::of(dir.write(QStringLiteral("late.dat"), late)), PreviewType::text);
    QByteArray early(5000, 'a');
    early[4095] = '\0';
    EXPECT_EQ(PreviewType::of(dir.write(QStringLiteral("early.dat"), early)), PreviewType::unsupported);
}

TEST(PreviewType, FoldersAndPackages)
{
    PreviewFolder dir;
    const QStringList folders{QStringLiteral("plain"), QStringLiteral("Informe.rtfd"),
                              QStringLiteral("Cuentas.numbers"), QStringLiteral("fotos.png")};
    for (const QString& f : folders)
        ASSERT_TRUE(QDir().mkpath(dir.path(f)));
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("plain"))), PreviewType::folder);
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("Informe.rtfd"))), PreviewType::systemViewer);
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("Informe.rtfd/"))), PreviewType::systemViewer);
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("Cuentas.numbers"))), PreviewType::systemViewer);
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("fotos.png"))), PreviewType::folder);
}

TEST(PreviewType, MissingAndLinks)
{
    PreviewFolder dir;
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("no-existe.txt"))), PreviewType::unsupported);
    EXPECT_EQ(PreviewType::of(QString()), PreviewType::unsupported);

    const QString target = dir.write(QStringLiteral("real.txt"), "hola");
    ASSERT_TRUE(QFile::link(target, dir.path(QStringLiteral("enlace"))));
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("enlace"))), PreviewType::text);
    // The link's own extension decides, not the target's.
    ASSERT_TRUE(QFile::link(target, dir.path(QStringLiteral("enlace.md"))));
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("enlace.md"))), PreviewType::markdown);
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("nada.md")), dir.path(QStringLiteral("roto.md"))));
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("roto.md"))), PreviewType::unsupported);
    ASSERT_TRUE(QFile::link(dir.path(QString()), dir.path(QStringLiteral("carpeta"))));
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("carpeta"))), PreviewType::folder);
}

// Pipes, sockets and devices are never opened, whatever their name says.
TEST(PreviewType, NonRegularFilesAreUnsupportedWithoutBeingOpened)
{
    PreviewFolder dir;
    EXPECT_EQ(PreviewType::of(QStringLiteral("/dev/zero")), PreviewType::unsupported);
    EXPECT_EQ(PreviewType::of(QStringLiteral("/dev/null")), PreviewType::unsupported);
    EXPECT_EQ(PreviewType::of(dir.fifo(QStringLiteral("tubo.txt"))), PreviewType::unsupported);
    EXPECT_EQ(PreviewType::of(dir.fifo(QStringLiteral("tubo.csv"))), PreviewType::unsupported);
    ASSERT_TRUE(QFile::link(dir.path(QStringLiteral("tubo.txt")), dir.path(QStringLiteral("a-tubo.md"))));
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("a-tubo.md"))), PreviewType::unsupported);

    const QByteArray socketPath = QFile::encodeName(dir.path(QStringLiteral("s.pdf")));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(PreviewType::of(dir.path(QStringLiteral("s.pdf"))), PreviewType::unsupported);
    ::close(fd);
}

// An unreadable file is decided by its extension when that settles the
// kind; the preview's own loading shows the failure later.
TEST(PreviewType, UnreadableFile)
{
    PreviewFolder dir(true);
    const struct
    {
        const char* name;
        PreviewType::Kind kind;
    } cases[] = {{"x.md", PreviewType::markdown},
                 {"x.csv", PreviewType::table},
                 {"x.pdf", PreviewType::pdf},
                 {"x.txt", PreviewType::unsupported},
                 {"x", PreviewType::unsupported}};
    for (const auto& c : cases) {
        const QString p = dir.write(QString::fromUtf8(c.name), "contenido");
        ASSERT_TRUE(QFile::setPermissions(p, {}));
        const auto same = withPermissionsApplied([&] { return PreviewType::of(p) == c.kind; });
        if (!same)
            GTEST_SKIP() << "no unprivileged account to test with";
        EXPECT_TRUE(*same) << c.name << " is not " << kindName(c.kind);
    }
}

TEST(PreviewType, CanOpenOutsideIsAnAllowList)
{
    const char* refused[] = {"x.command",  "x.sh", "x.app",  "x.pkg",           "x.terminal",
                             "x.dmg",      "x",    "p.html", "p.svg",           "x.desktop",
                             "x.AppImage", "x.py", "x.",     "/tmp/carpeta.d/x"};
    for (const char* name : refused)
        EXPECT_FALSE(PreviewType::canOpenOutside(QString::fromUtf8(name))) << name;

    PreviewFolder dir;
    QStringList allowed{QStringLiteral("doc.pdf"), QStringLiteral("DOC2.PDF"), QStringLiteral("a.txt"),
                        QStringLiteral("a.log"), QStringLiteral("a.JSON")};
    for (const QSet<QString>* set : {&ImageFile::extensions(), &PreviewType::markdownExtensions(),
                                     &PreviewType::tableExtensions(), &PreviewType::systemExtensions()})
        for (const QString& ext : *set)
            allowed << QStringLiteral("f.") + ext << QStringLiteral("g.") + ext.toUpper();
    for (const QString& name : allowed) {
        const QString file = dir.write(name, "x");
        EXPECT_TRUE(PreviewType::canOpenOutside(file)) << name.toStdString();
        EXPECT_FALSE(PreviewType::canOpenOutside(QStringLiteral("/no/existe/") + name)) << name.toStdString();
    }

    // Only regular files: not a named pipe, a folder, a link to a device or
    // a socket under an allowed name; a link to a regular file is fine.
    const QString fifo = dir.fifo(QStringLiteral("tubo.txt"));
    QDir().mkpath(dir.path(QStringLiteral("carpeta.txt")));
    const QString zero = dir.path(QStringLiteral("cero.txt"));
    const QString linked = dir.path(QStringLiteral("enlace.txt"));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path(QStringLiteral("a.txt"))).constData(),
                        QFile::encodeName(linked).constData()),
              0);
    for (const QString& path : {fifo, dir.path(QStringLiteral("carpeta.txt")), zero})
        EXPECT_FALSE(PreviewType::canOpenOutside(path)) << path.toStdString();
    EXPECT_TRUE(PreviewType::canOpenOutside(linked));
}

TEST(PreviewType, ExtensionSets)
{
    EXPECT_EQ(PreviewType::systemExtensions().size(), 22);
    EXPECT_EQ(PreviewType::markdownExtensions().size(), 3);
    EXPECT_EQ(PreviewType::tableExtensions().size(), 2);
    EXPECT_EQ(ImageFile::extensions().size(), 13);

    const struct
    {
        const char* path;
        const char* ext;
    } cases[] = {{"/a/b/Informe.PDF", "pdf"}, {"/a.d/b", ""},           {"b", ""}, {"b.", ""},
                 {"a.tar.GZ", "gz"},          {"/x/Doc.rtfd/", "rtfd"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PreviewType::extension(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
}

TEST(PreviewType, FileUrls)
{
    PreviewFolder dir;
    const QString p = dir.write(QStringLiteral("notas de reunión.md"), "# Acta");
    EXPECT_EQ(PreviewType::of(QUrl::fromLocalFile(p)), PreviewType::markdown);
    EXPECT_TRUE(PreviewType::canOpenOutside(QUrl::fromLocalFile(p)));
    const QUrl remote(QStringLiteral("https://example.com/informe.pdf"));
    EXPECT_EQ(PreviewType::of(remote), PreviewType::unsupported);
    EXPECT_FALSE(PreviewType::canOpenOutside(remote));
    EXPECT_EQ(PreviewType::of(QUrl()), PreviewType::unsupported);
}
