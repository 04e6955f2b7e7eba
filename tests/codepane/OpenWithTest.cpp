// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include "Sandbox.h"
#include "base/Pools.h"
#include "codepane/OpenWith.h"

using namespace Qt::StringLiterals;

namespace {

// Desktop entries written into the sandbox's data folder, the only
// application folder the lookups see.
class OpenWithTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables point into the sandbox, so the machine's own desktop entries and default
        // programs cannot change the lists expected below.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(Sandbox::current().root() + u"/sys-share"_s));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(Sandbox::current().root() + u"/sys-xdg"_s));
        apps = Sandbox::current().data() + u"/applications"_s;
        ASSERT_TRUE(QDir().mkpath(apps));
    }
    // Gives jobs still in the pool up to 30 seconds to end, so that they do not run on into the
    // next test.
    void TearDown() override { Pools::children().waitForDone(30000); }

    // Puts the group header and the type in front, so a body holds only the keys its case is
    // about. A failed write ends this helper, not the calling test.
    void entry(const QString& id, const QByteArray& body)
    {
        ASSERT_TRUE(writeFile(apps + u'/' + id, "[Desktop Entry]\nType=Application\n" + body));
    }

    QStringList names(const QList<OpenWith::App>& list)
    {
        QStringList out;
        for (const OpenWith::App& app : list)
            out.append(app.name);
        return out;
    }

    QString apps;
};

} // namespace

TEST_F(OpenWithTest, ListsTheEntriesForTheTypeWithTheDefaultFirst)
{
    entry(u"editor-a.desktop"_s, "Name=Editor A\nExec=/bin/true %f\nMimeType=text/plain;\n");
    // The listed name must be the Spanish one, "Editor Be", not the plain Name.
    entry(u"editor-b.desktop"_s, "Name=Editor B\nName[es]=Editor Be\nExec=/bin/true %U\nMimeType=text/plain;\n");
    // From here on each entry has one reason to be left out: hidden, not displayed, its TryExec
    // program missing, another type, or a link instead of an application.
    entry(u"hidden.desktop"_s, "Name=Oculto\nExec=/bin/true %f\nHidden=true\nMimeType=text/plain;\n");
    entry(u"nodisplay.desktop"_s, "Name=Sin mostrar\nExec=/bin/true %f\nNoDisplay=true\nMimeType=text/plain;\n");
    entry(u"tryexec.desktop"_s,
          "Name=Falta\nExec=/bin/true %f\nTryExec=programa-que-no-existe\nMimeType=text/plain;\n");
    entry(u"images.desktop"_s, "Name=Imágenes\nExec=/bin/true %f\nMimeType=image/png;\n");
    entry(u"link.desktop"_s, "Type=Link\nName=Enlace\nURL=https://example.org\nMimeType=text/plain;\n");
    // Without this default nothing would call for B ahead of A, which was written first and also
    // sorts first.
    ASSERT_TRUE(writeFile(Sandbox::current().config() + u"/mimeapps.list"_s,
                          "[Default Applications]\ntext/plain=editor-b.desktop\n"));

    const QStringList types{u"text/plain"_s};
    EXPECT_EQ(names(OpenWith::forTypes(types)), (QStringList{u"Editor Be"_s, u"Editor A"_s}));
    // A Python file is text too: its parent type brings the text editors.
    // The type database lives in the system's data folders; only it is
    // taken from there, not the system's applications.
    ASSERT_TRUE(QDir().mkpath(Sandbox::current().root() + u"/sys-share"_s));
    ASSERT_TRUE(QFile::link(u"/usr/share/mime"_s, Sandbox::current().root() + u"/sys-share/mime"_s));
    const QString script = Sandbox::current().root() + u"/x.py"_s;
    ASSERT_TRUE(writeFile(script, "print(1)\n"));
    // Only checks that A is among them, because the parent types of a Python file come from the
    // system's database.
    EXPECT_TRUE(names(OpenWith::forFile(script)).contains(u"Editor A"_s));
    EXPECT_TRUE(OpenWith::forTypes({u"application/x-nadie"_s}).isEmpty());
}

TEST_F(OpenWithTest, ExecFieldsBecomeOneArgumentVector)
{
    // Spaces, a semicolon and a tilde: split on blanks or passed through a shell, this name would
    // fall apart. In the URL only the spaces change, to %20.
    const QString file = u"/p/mi archivo; rm -rf ~.txt"_s;
    const QString url = u"file:///p/mi%20archivo;%20rm%20-rf%20~.txt"_s;
    const struct
    {
        QString exec;
        std::optional<QStringList> argv;
    } cases[] = {
        {u"/bin/echo %f"_s, QStringList{u"/bin/echo"_s, file}},
        {u"/bin/echo --new %F"_s, QStringList{u"/bin/echo"_s, u"--new"_s, file}},
        {u"/bin/echo %u"_s, QStringList{u"/bin/echo"_s, url}},
        {u"/bin/echo %i %c %k %U"_s, QStringList{u"/bin/echo"_s, url}},
        {u"/bin/echo --file=%f"_s, QStringList{u"/bin/echo"_s, u"--file="_s + file}},
        {u"\"/bin/echo\" \"uno dos\" 100%% %f"_s, QStringList{u"/bin/echo"_s, u"uno dos"_s, u"100%"_s, file}},
        {u"/bin/echo \"a \\\"b\\\"\" %f"_s, QStringList{u"/bin/echo"_s, u"a \"b\""_s, file}},
        // A bare command is looked up on PATH.
        {u"echo %f"_s, QStringList{QStandardPaths::findExecutable(u"echo"_s), file}},
        {u"/bin/echo"_s, QStringList{u"/bin/echo"_s, file}},
        {u"/bin/echo \"sin cerrar %f"_s, std::nullopt},
        {u"programa-que-no-existe %f"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        // Only `exec` is set, so %i, %c and %k have nothing to insert and vanish. %f gives the
        // path and %u the URL, also inside a word as in --file=%f, while %% becomes a single
        // percent sign. A line with no file field gets the path appended. An unclosed quote or an
        // unknown program gives no command at all.
        OpenWith::App app;
        app.exec = c.exec;
        EXPECT_EQ(OpenWith::commandLine(app, file), c.argv) << c.exec.toStdString();
    }
}

TEST_F(OpenWithTest, StartsTheProgramOnTheFileWithoutAShell)
{
    const QString record = Sandbox::current().root() + u"/argv.txt"_s;
    const QString program = Sandbox::current().root() + u"/bin/abrir"_s;
    // The script writes one argument per line to a temporary name and then renames it, so the
    // record is complete as soon as it exists.
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$REC.tmp\"\n"
                                   "mv \"$REC.tmp\" \"$REC\"\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The started program inherits this variable and learns from it where to write.
    qputenv("REC", QFile::encodeName(record));
    entry(u"abrir.desktop"_s, "Name=Abrir\nExec=" + QFile::encodeName(program) + " --uno %f\nMimeType=text/plain;\n");

    // A name a shell would take for two commands.
    const QString file = Sandbox::current().root() + u"/proj/a $(touch hecho) ; b.txt"_s;
    ASSERT_TRUE(writeFile(file, "hola\n"));
    const QList<OpenWith::App> list = OpenWith::forTypes({u"text/plain"_s});
    // Exactly one, so first() below is surely the script.
    ASSERT_EQ(list.size(), 1);
    ASSERT_TRUE(OpenWith::open(list.first(), file));
    // open() does not wait for the program to finish.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); }, 30000));
    // Two lines, so the program got two arguments and the odd file name arrived as one.
    EXPECT_EQ(readFile(record), QFile::encodeName(u"--uno\n"_s + file + u'\n'));
    // A shell would have run the touch, in the file's folder or in the current one, so both are
    // checked.
    EXPECT_FALSE(QFile::exists(Sandbox::current().root() + u"/proj/hecho"_s));
    EXPECT_FALSE(QFile::exists(u"hecho"_s));
}
