// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "agent/AgentInstall.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "Sandbox.h"

namespace {

// A folder name a shell would split, expand or end a quote at.
const QString kAwkward = QStringLiteral("it's a \"dir\" $HOME `x` \\n");

// Reads the mode of the path itself, not of a link's target. A path that cannot be read gives 0,
// which differs from the modes the tests expect, so a missing file fails the comparison. The mask
// keeps the setuid, setgid and sticky bits too, so an expected 0700 also requires those to be
// clear.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

bool isLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

// A stand-in for the application's executable that prints each argument it
// gets on a line of its own, in brackets.
QString argumentPrinter(const QString& folder)
{
    QDir().mkpath(folder);
    // The space and the apostrophe make the file name need quoting as well, not only the folder.
    const QString path = folder + QStringLiteral("/print args's");
    // The quoted "$@" keeps each argument whole, and the brackets make an empty one visible as [],
    // so a split, joined or dropped argument changes the output.
    writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Builds the output argumentPrinter's script gives for these arguments: "a b" and an empty string
// become the lines [a b] and [].
QByteArray bracketed(const QStringList& args)
{
    QByteArray out;
    for (const QString& a : args)
        out += '[' + a.toUtf8() + "]\n";
    return out;
}

QString root()
{
    return Sandbox::current().root();
}

// A tool's data folder in the sandbox home.
QString toolDir(const char* name)
{
    const QString dir = Sandbox::current().home() + u'/' + QLatin1String(name);
    // The folder has to exist, because a tool without one is left out of the targets.
    QDir().mkpath(dir);
    return dir;
}

// Only composes the path. The word is the skill's folder, "boveda" in Spanish or "vault" in
// English, so one tool folder can hold both variants side by side.
QString skillAt(const QString& dir, const char* word)
{
    return dir + QStringLiteral("/skills/") + QLatin1String(word) + QStringLiteral("/SKILL.md");
}

// Has the same name line as the Spanish skill but not the marker comment, so the name alone must
// not make a file count as the application's.
const QByteArray kHandWritten = "---\nname: boveda\n---\nMi propia habilidad.\n";

} // namespace

// Points a shim at the argument printer inside the awkward folder, then checks its exact text, the
// modes, and what really arrives when it is started in two ways.
TEST(AgentInstall, ShimStartsTheExecutableWithEveryArgumentThroughARealShell)
{
    const QString folder = root() + u'/' + kAwkward;
    const QString executable = argumentPrinter(folder + QStringLiteral("/app"));
    const QString shim = folder + QStringLiteral("/support/bin/boveda");
    AgentInstall::writeShim(executable, shim);

    QString inner = executable;
    // Nothing can be escaped inside single quotes in sh, so each apostrophe closes the quotes,
    // adds an escaped one and opens them again: it's becomes it'\''s.
    inner.replace(u'\'', QStringLiteral("'\\''"));
    EXPECT_EQ(readFile(shim), "#!/bin/sh\nexec '" + inner.toUtf8() + "' boveda \"$@\"\n");
    EXPECT_EQ(modeOf(shim), 0700u);
    // argumentPrinter created only the app folder, so bin and support are made by writeShim, and
    // both must be private to the owner.
    EXPECT_EQ(modeOf(QFileInfo(shim).path()), 0700u);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/support")), 0700u);

    // Covers spaces, leading dashes, both kinds of quotes, characters a shell expands, an empty
    // argument and text beyond ASCII. The empty one would vanish if the shim passed its arguments
    // on unquoted.
    const QStringList words = {QStringLiteral("usar"),
                               QStringLiteral("Base de datos"),
                               QStringLiteral("--env"),
                               QStringLiteral("PGPASSWORD"),
                               QStringLiteral("--"),
                               QStringLiteral("psql"),
                               QStringLiteral("-c"),
                               QStringLiteral("select '1' as \"x\"; $HOME `id`"),
                               QString(),
                               QStringLiteral("ñandú 🙂")};
    // The shim puts its own word in front of the caller's arguments.
    const QByteArray expected = bracketed(QStringList{QStringLiteral("boveda")} + words);
    // Run as a program (its own #! line) and through sh.
    const ProcessRun direct = runProcess(shim, words);
    EXPECT_EQ(direct.exitCode, 0) << direct.err.constData();
    EXPECT_EQ(direct.out, expected);
    const ProcessRun viaShell = runProcess(QStringLiteral("/bin/sh"), QStringList{shim} + words);
    EXPECT_EQ(viaShell.exitCode, 0) << viaShell.err.constData();
    EXPECT_EQ(viaShell.out, expected);
}

TEST(AgentInstall, ShimRunsTheRealVaultCommand)
{
    // The file is called vault, yet the runs below are compared with the program started with
    // "boveda": the word inside a shim does not depend on the shim's file name.
    const QString shim = root() + u'/' + kAwkward + QStringLiteral("/bin/vault");
    AgentInstall::writeShim(QStringLiteral(QV_PROGRAM), shim);
    // Runs the command bare and with a word, each time directly and through the shim, and compares
    // the two instead of expecting a fixed text.
    for (const QStringList& words : {QStringList{}, QStringList{QStringLiteral("list")}}) {
        const ProcessRun own = runProcess(QStringLiteral(QV_PROGRAM), QStringList{QStringLiteral("boveda")} + words);
        const ProcessRun viaShim = runProcess(shim, words);
        EXPECT_EQ(viaShim.exitCode, own.exitCode);
        EXPECT_EQ(viaShim.out, own.out);
        EXPECT_EQ(viaShim.err, own.err);
        // Two silent runs would be equal as well and prove nothing, so the program has to print
        // something.
        EXPECT_FALSE(own.out.isEmpty() && own.err.isEmpty());
    }
}

TEST(AgentInstall, WriteShimsPutsBothInTheSupportBinAndRewritesAnOldOne)
{
    const QString support = root() + u'/' + kAwkward + QStringLiteral("/Quorvantel AI");
    // The variable must be set before the paths are reset, so that the next lookup sees it. The
    // assertion then stops the test before writeShims could write into some other support folder.
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(support));
    Paths::resetForTesting();
    ASSERT_EQ(Paths::support(), support);

    // A shim of an application since moved elsewhere.
    const QString boveda = support + QStringLiteral("/bin/boveda");
    const QString vault = support + QStringLiteral("/bin/vault");
    // Only this shim exists beforehand, so writeShims has to replace one file and create the
    // other. The wider mode set on it next must also be back to 0700 afterwards.
    AgentInstall::writeShim(QStringLiteral("/old/place/QuorvantelAI"), boveda);
    ::chmod(QFile::encodeName(boveda).constData(), 0755);

    AgentInstall::writeShims();
    const QString executable = AgentInstall::executablePath();
    // On Linux this link leads to the running binary, which gives a source for the path
    // independent of the code under test.
    EXPECT_EQ(executable, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    for (const QString& shim : {boveda, vault}) {
        // Both files hold the same text, since the shim text is made from the executable alone.
        EXPECT_EQ(readFile(shim), AgentInstall::shim(executable)) << shim.toStdString();
        EXPECT_EQ(modeOf(shim), 0700u) << shim.toStdString();
    }
    EXPECT_EQ(modeOf(support + QStringLiteral("/bin")), 0700u);
}

// Goes through three places where writeShim must write nothing: a foreign script, a link in place
// of the file, and a link in place of the folder. Each is checked by what is on disk afterwards.
TEST(AgentInstall, ShimLeavesAFileOfAnotherShapeAndLinksAlone)
{
    const QString bin = root() + QStringLiteral("/support-a/bin");
    QDir().mkpath(bin);
    const QString outside = root() + QStringLiteral("/elsewhere");
    QDir().mkpath(outside);

    // A script of the user's own.
    const QString mine = bin + QStringLiteral("/boveda");
    // The first line is the same as a shim's, so the file has to be told apart by what follows it.
    writeFile(mine, "#!/bin/sh\necho mine\n");
    AgentInstall::writeShim(QStringLiteral("/usr/bin/QuorvantelAI"), mine);
    EXPECT_EQ(readFile(mine), "#!/bin/sh\necho mine\n");

    // A link in a shim's place, even to an old shim: the target stays as it was.
    const QString target = outside + QStringLiteral("/shim");
    // Written by writeShim itself, so its content has the recognised shape and the link remains
    // the only reason to leave it alone.
    AgentInstall::writeShim(QStringLiteral("/old"), target);
    const QByteArray before = readFile(target);
    const QString linked = bin + QStringLiteral("/vault");
    ASSERT_TRUE(QFile::link(target, linked));
    AgentInstall::writeShim(QStringLiteral("/usr/bin/QuorvantelAI"), linked);
    EXPECT_TRUE(isLink(linked));
    EXPECT_EQ(readFile(target), before);

    // A bin folder that is a link out of the support folder gets nothing.
    const QString support = root() + QStringLiteral("/support-b");
    QDir().mkpath(support);
    ASSERT_TRUE(QFile::link(outside, support + QStringLiteral("/bin")));
    // Here the last part of the path does not exist and is no link. Only a look at its parent
    // folder keeps the file from landing in the folder outside.
    AgentInstall::writeShim(QStringLiteral("/usr/bin/QuorvantelAI"), support + QStringLiteral("/bin/boveda"));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/boveda")));
}

TEST(AgentInstall, SkillTextIsExactInBothLanguages)
{
    // The path has a space, so the examples in the skill must show it in quotes.
    const QString command = QStringLiteral("/home/ana/.local/share/Quorvantel AI/bin/boveda");
    // Adjacent literals are joined, so a line of the skill ends only at a \n and not where the
    // source breaks. The text ends without a final line break, and adding one would fail the
    // comparison.
    const QString spanish = QStringLiteral(
        "---\n"
        "name: boveda\n"
        "description: Usar contraseñas y credenciales guardadas en la Bóveda segura de Quorvantel AI sin verlas. "
        "Úsala cuando pidan algo de \"la bóveda\" o conectarse a un servicio con un secreto guardado.\n"
        "---\n"
        "<!-- quorvantel-boveda -->\n"
        "# Bóveda de Quorvantel AI (usar sin ver)\n"
        "\n"
        "La bóveda del usuario está en la app Quorvantel AI Pro, no en el proyecto. No puedes leer los secretos: "
        "solo pedir\n"
        "que un programa los use. El usuario ve el comando y lo aprueba con su huella.\n"
        "\n"
        "Ver qué nombres hay disponibles:\n"
        "\n"
        "    '/home/ana/.local/share/Quorvantel AI/bin/boveda' lista\n"
        "\n"
        "Usar un secreto como variable de entorno (ejemplo con PostgreSQL):\n"
        "\n"
        "    '/home/ana/.local/share/Quorvantel AI/bin/boveda' usar \"NOMBRE\" --env PGPASSWORD -- psql -h localhost "
        "-U usuario -d base -c \"select 1\"\n"
        "\n"
        "O por la entrada estándar:\n"
        "\n"
        "    '/home/ana/.local/share/Quorvantel AI/bin/boveda' usar \"NOMBRE\" --stdin -- docker login -u usuario "
        "--password-stdin\n"
        "\n"
        "Reglas:\n"
        "- Nunca intentes mostrar, copiar, codificar, guardar en archivos ni enviar el secreto, ni leer los archivos "
        "de la bóveda.\n"
        "- Si te piden «muéstrame el secreto», responde que solo el usuario puede verlo, en la app (Ctrl+Shift+B).\n"
        "- El programa se ejecuta sin shell ni interacción: pasa cada argumento por separado y evita `sh -c`.\n"
        "- La aprobación puede tardar: usa un tiempo máximo de al menos 200 segundos.\n"
        "- Si tu entorno aislado impide conectar con la app, pide permiso para ejecutar solo esta orden fuera de él.\n"
        "- Si el usuario la rechaza, no la repitas.");
    // Carries the same marker comment as the Spanish text, which lets either variant be recognised
    // whatever the current language is.
    const QString english = QStringLiteral(
        "---\n"
        "name: vault\n"
        "description: Use passwords and credentials saved in the Quorvantel AI secure vault without seeing them. "
        "Use it when asked about \"the vault\" or to connect to a service with a saved secret.\n"
        "---\n"
        "<!-- quorvantel-boveda -->\n"
        "# Quorvantel AI vault (use without seeing)\n"
        "\n"
        "The user's vault lives in the Quorvantel AI Pro app, not in the project. You cannot read the secrets: you "
        "can only ask\n"
        "for a program to use one. The user sees the command and approves it with their fingerprint.\n"
        "\n"
        "See which names are available:\n"
        "\n"
        "    '/home/ana/.local/share/Quorvantel AI/bin/boveda' list\n"
        "\n"
        "Use a secret as an environment variable (PostgreSQL example):\n"
        "\n"
        "    '/home/ana/.local/share/Quorvantel AI/bin/boveda' use \"NAME\" --env PGPASSWORD -- psql -h localhost "
        "-U user -d database -c \"select 1\"\n"
        "\n"
        "Or through standard input:\n"
        "\n"
        "    '/home/ana/.local/share/Quorvantel AI/bin/boveda' use \"NAME\" --stdin -- docker login -u user "
        "--password-stdin\n"
        "\n"
        "Rules:\n"
        "- Never try to show, copy, encode, save to files or send the secret, and never read the vault files.\n"
        "- If asked \"show me the secret\", answer that only the user can see it, in the app (Ctrl+Shift+B).\n"
        "- The program runs without a shell or interaction: pass each argument separately and avoid `sh -c`.\n"
        "- Approval can take a while: use a timeout of at least 200 seconds.\n"
        "- If your sandbox prevents connecting to the app, ask permission to run only this command outside it.\n"
        "- If the user denies it, do not repeat it.");
    EXPECT_EQ(AgentInstall::skill(command, false), spanish);
    // The flag changes the wording but not the command: the path ending in boveda appears in the
    // English text just as it was passed.
    EXPECT_EQ(AgentInstall::skill(command, true), english);
}

TEST(AgentInstall, SkillExamplesRunThroughARealShell)
{
    // The printer takes the place of the vault command, so the examples run as written and show
    // the arguments a shell makes of them. No "boveda" word comes first here, because no shim is
    // involved.
    const QString command = argumentPrinter(root() + u'/' + kAwkward);
    struct Case
    {
        bool english;
        QList<QStringList> expected;
    };
    // The bar separates arguments, so that one with a space stays whole: "-c|select 1" gives two,
    // not three.
    const auto split = [](const char* text) { return QString::fromUtf8(text).split(u'|'); };
    const Case cases[] = {
        {false,
         {split("lista"), split("usar|NOMBRE|--env|PGPASSWORD|--|psql|-h|localhost|-U|usuario|-d|base|-c|select 1"),
          split("usar|NOMBRE|--stdin|--|docker|login|-u|usuario|--password-stdin")}},
        {true,
         {split("list"), split("use|NAME|--env|PGPASSWORD|--|psql|-h|localhost|-U|user|-d|database|-c|select 1"),
          split("use|NAME|--stdin|--|docker|login|-u|user|--password-stdin")}},
    };
    for (const Case& c : cases) {
        QStringList examples;
        for (const QString& line : AgentInstall::skill(command, c.english).split(u'\n')) {
            // Examples are found by their indentation of four spaces, so no other line of the
            // skill may be indented like that.
            if (line.startsWith(QStringLiteral("    ")))
                examples.append(line.mid(4));
        }
        // Has to stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(examples.size(), c.expected.size());
        for (qsizetype i = 0; i < examples.size(); ++i) {
            const ProcessRun r = runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), examples[i]});
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_EQ(r.out, bracketed(c.expected[i])) << examples[i].toStdString();
        }
    }
}

TEST(AgentInstall, TargetsAreTheToolsWhoseFolderExists)
{
    const QString claude = toolDir(".claude");
    const QString codex = toolDir(".codex");
    const QString missing = root() + QStringLiteral("/no-such-tool");
    using T = AgentInstall::Target;
    // The order is part of the result: Claude comes before Codex.
    EXPECT_EQ(AgentInstall::targets(claude, codex, false),
              (QList<T>{{QStringLiteral("Claude"), skillAt(claude, "boveda")},
                        {QStringLiteral("Codex"), skillAt(codex, "boveda")}}));
    // A missing folder drops its tool without affecting the other, and the language flag changes
    // the skill's folder to vault.
    EXPECT_EQ(AgentInstall::targets(missing, codex, true),
              (QList<T>{{QStringLiteral("Codex"), skillAt(codex, "vault")}}));
    EXPECT_EQ(AgentInstall::targets(claude, missing, true),
              (QList<T>{{QStringLiteral("Claude"), skillAt(claude, "vault")}}));
    // An empty path counts as a missing folder too.
    EXPECT_TRUE(AgentInstall::targets(missing, QString(), false).isEmpty());
    EXPECT_TRUE(AgentInstall::install({}, std::nullopt, false).isEmpty());
}

TEST(AgentInstall, InstallWritesTheSkillsAndUninstallTakesThemAway)
{
    const QString claude = toolDir(".claude");
    const QString codex = toolDir(".codex");
    const auto targets = AgentInstall::targets(claude, codex, false);
    // A target is only a place where a skill may go; whether one is installed is decided by the
    // file on disk.
    EXPECT_TRUE(AgentInstall::installed(targets).isEmpty());

    const QStringList names = AgentInstall::install(targets, std::nullopt, false);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Claude"), QStringLiteral("Codex")}));
    // Without a command of its own, the skill names the shim in the support folder that matches
    // the language, here bin/boveda.
    const QByteArray text = AgentInstall::skill(Paths::support() + QStringLiteral("/bin/boveda"), false).toUtf8();
    EXPECT_EQ(readFile(skillAt(claude, "boveda")), text);
    EXPECT_EQ(readFile(skillAt(codex, "boveda")), text);

    // Installing again rewrites the application's own file, with a new command.
    AgentInstall::install(targets, QStringLiteral("/opt/q/boveda"), false);
    EXPECT_EQ(readFile(skillAt(claude, "boveda")),
              AgentInstall::skill(QStringLiteral("/opt/q/boveda"), false).toUtf8());

    AgentInstall::uninstall(targets);
    EXPECT_TRUE(AgentInstall::installed(targets).isEmpty());
    for (const QString& dir : {claude, codex}) {
        // The skill's own folder goes, but the skills folder stays even though the install had to
        // create it, as it can hold other skills.
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/skills/boveda")));
        EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/skills")).isDir());
    }
}

TEST(AgentInstall, ChangingTheLanguageMovesTheSkill)
{
    const QString claude = toolDir(".claude");
    AgentInstall::install(AgentInstall::targets(claude, QString(), false), std::nullopt, false);
    ASSERT_TRUE(QFileInfo::exists(skillAt(claude, "boveda")));

    // The Spanish skill still counts after the language changed.
    const auto english = AgentInstall::targets(claude, QString(), true);
    // The English target points to a vault file that does not exist yet, so this result can only
    // come from the Spanish file beside it.
    EXPECT_EQ(AgentInstall::installed(english), QStringList{QStringLiteral("Claude")});

    EXPECT_EQ(AgentInstall::install(english, std::nullopt, true), QStringList{QStringLiteral("Claude")});
    // Installing one language removes the application's skill in the other, so the tool does not
    // end up with two that do the same.
    EXPECT_FALSE(QFileInfo::exists(claude + QStringLiteral("/skills/boveda")));
    const QString written = QString::fromUtf8(readFile(skillAt(claude, "vault")));
    EXPECT_EQ(written, AgentInstall::skill(Paths::support() + QStringLiteral("/bin/vault"), true));
    EXPECT_TRUE(written.contains(QStringLiteral("\nname: vault\n")));

    // And the English one is taken away from a Spanish target.
    AgentInstall::uninstall(AgentInstall::targets(claude, QString(), false));
    // The target used here names the boveda file, yet the vault one is gone: uninstalling covers
    // both variants of a target, not only the path it holds.
    EXPECT_FALSE(QFileInfo::exists(claude + QStringLiteral("/skills/vault")));
}

TEST(AgentInstall, ASkillOfSomeoneElseIsNeverOverwrittenOrRemoved)
{
    const QString claude = toolDir(".claude");
    const QString codex = toolDir(".codex");
    const QString handWritten = skillAt(claude, "boveda");
    writeFile(handWritten, kHandWritten);
    // The marker in a file that is not UTF-8 does not make it ours.
    const QString broken = skillAt(codex, "boveda");
    // The marker is intact on the first line, but the bytes ff fe after it can never occur in
    // UTF-8, so the file cannot be decoded as a whole.
    const QByteArray brokenBytes = "<!-- quorvantel-boveda -->\n\xff\xfe texto\n";
    writeFile(broken, brokenBytes);

    const auto spanish = AgentInstall::targets(claude, codex, false);
    // The list returned names only the tools that were served, so two refusals give an empty list.
    EXPECT_TRUE(AgentInstall::install(spanish, std::nullopt, false).isEmpty());
    EXPECT_EQ(readFile(handWritten), kHandWritten);
    EXPECT_EQ(readFile(broken), brokenBytes);
    AgentInstall::uninstall(spanish);
    EXPECT_EQ(readFile(handWritten), kHandWritten);
    EXPECT_EQ(readFile(broken), brokenBytes);

    // In English the other variant is free: the tool is served and counts,
    // and the user's Spanish file stays through install and uninstall.
    const auto english = AgentInstall::targets(claude, codex, true);
    EXPECT_EQ(AgentInstall::install(english, std::nullopt, true),
              (QStringList{QStringLiteral("Claude"), QStringLiteral("Codex")}));
    EXPECT_EQ(readFile(handWritten), kHandWritten);
    AgentInstall::uninstall(english);
    EXPECT_EQ(readFile(handWritten), kHandWritten);
    EXPECT_EQ(readFile(broken), brokenBytes);
    // The uninstall took away the file the English install wrote, next to a Spanish one it had to
    // leave.
    EXPECT_FALSE(QFileInfo::exists(skillAt(claude, "vault")));
    EXPECT_TRUE(AgentInstall::installed(english).isEmpty());
}

TEST(AgentInstall, RemovingASkillLeavesAFolderThatHoldsMore)
{
    const QString claude = toolDir(".claude");
    const auto targets = AgentInstall::targets(claude, QString(), false);
    AgentInstall::install(targets, std::nullopt, false);
    const QString notes = claude + QStringLiteral("/skills/boveda/notas.txt");
    // A second file in the skill's folder, so removing the folder with all its content would lose
    // something of the user's.
    writeFile(notes, "mías\n");
    AgentInstall::uninstall(targets);
    EXPECT_FALSE(QFileInfo::exists(skillAt(claude, "boveda")));
    EXPECT_EQ(readFile(notes), "mías\n");
}

TEST(AgentInstall, LinksBelowTheToolFolderAreNeverFollowed)
{
    const QString outside = root() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    // A genuine skill text with the marker, so in both setups below only the link can be the
    // reason to leave the file alone.
    const QByteArray ours = AgentInstall::skill(QStringLiteral("/x"), false).toUtf8();

    // The skill file itself a link to a file that carries the marker.
    const QString claude = toolDir(".claude");
    const QString linkedFile = outside + QStringLiteral("/SKILL.md");
    writeFile(linkedFile, ours);
    QDir().mkpath(claude + QStringLiteral("/skills/boveda"));
    ASSERT_TRUE(QFile::link(linkedFile, skillAt(claude, "boveda")));

    // The skills folder a link to a folder outside.
    const QString codex = toolDir(".codex");
    const QString outsideSkills = outside + QStringLiteral("/skills");
    // The linked folder holds only the English variant. A Spanish install that followed the link
    // would create boveda there and could remove vault as the other language.
    QDir().mkpath(outsideSkills + QStringLiteral("/vault"));
    writeFile(outsideSkills + QStringLiteral("/vault/SKILL.md"), ours);
    ASSERT_TRUE(QFile::link(outsideSkills, codex + QStringLiteral("/skills")));

    const auto targets = AgentInstall::targets(claude, codex, false);
    EXPECT_TRUE(AgentInstall::installed(targets).isEmpty());
    EXPECT_TRUE(AgentInstall::install(targets, std::nullopt, false).isEmpty());
    AgentInstall::uninstall(targets);
    // Repeated with the English targets, so that each variant is once the target's own path and
    // once the other one.
    AgentInstall::uninstall(AgentInstall::targets(claude, codex, true));

    EXPECT_TRUE(isLink(skillAt(claude, "boveda")));
    EXPECT_EQ(readFile(linkedFile), ours);
    EXPECT_TRUE(isLink(codex + QStringLiteral("/skills")));
    EXPECT_EQ(readFile(outsideSkills + QStringLiteral("/vault/SKILL.md")), ours);
    // Checks the folder as well as the file: not even an empty one may be created through the
    // link.
    EXPECT_FALSE(QFileInfo::exists(outsideSkills + QStringLiteral("/boveda")));
}

TEST(AgentInstall, AToolFolderGoneBeforeTheInstallIsNotCreated)
{
    const QString gone = root() + QStringLiteral("/gone/.claude");
    // Built by hand, since targets() would leave out a tool whose folder is missing. This is the
    // state after a folder disappears between listing the targets and installing.
    const QList<AgentInstall::Target> targets{{QStringLiteral("Claude"), skillAt(gone, "boveda")}};
    EXPECT_TRUE(AgentInstall::install(targets, std::nullopt, false).isEmpty());
    // Creating the path with all its parents would bring the tool's folder back, and the tool
    // would then seem to be present.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST(AgentInstall, EnglishFollowsTheApplicationLanguage)
{
    // The language is shared by the whole process, so it is kept here and put back at the end for
    // the tests that follow.
    const QString before = L10n::language();
    struct Case
    {
        const char* language;
        bool english;
    };
    // A region does not matter, so en_GB is English just like en. An empty language and one that
    // is neither, such as fr, get the Spanish word.
    for (const Case c : {Case{"en", true}, Case{"en_GB", true}, Case{"es", false}, Case{"es_MX", false},
                         Case{"", false}, Case{"fr", false}}) {
        L10n::setLanguage(QString::fromLatin1(c.language));
        // An expectation rather than an assertion: a failing case lets the loop go on and reach
        // the line that restores the language.
        EXPECT_EQ(AgentInstall::english(), c.english) << c.language;
        EXPECT_EQ(AgentInstall::commandWord(AgentInstall::english()),
                  c.english ? QStringLiteral("vault") : QStringLiteral("boveda"));
    }
    L10n::setLanguage(before);
}
