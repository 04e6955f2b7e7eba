// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "agent/AgentRules.h"
#include "Sandbox.h"

namespace {

AgentRequest run(QStringList argv = {QStringLiteral("gh")})
{
    AgentRequest r;
    r.command = QStringLiteral("run");
    r.item = QStringLiteral("GitHub");
    r.envName = QStringLiteral("GH_TOKEN");
    r.argv = std::move(argv);
    r.cwd = QStringLiteral("/home/ana");
    return r;
}

const QString kUnknown = QStringLiteral("Orden desconocida.");
const QString kMissing = QStringLiteral("Faltan el nombre del elemento o el programa.");
const QString kOneOf = QStringLiteral("Indica --env VARIABLE o --stdin (solo una de las dos).");
const QString kVariable = QStringLiteral("Nombre de variable no permitido.");
const QString kHidden = QStringLiteral("La orden tiene caracteres ocultos y se rechaza.");
const QString kLong = QStringLiteral("La orden es demasiado larga para revisarla.");
const QString kFolder = QStringLiteral("Carpeta no válida.");

VaultField field(const char* label, const QString& value, bool secret = true)
{
    VaultField f;
    f.label = QString::fromUtf8(label);
    f.value = value;
    f.secret = secret;
    return f;
}

VaultItem item(VaultItem::Kind kind, const char* title, std::optional<bool> access, QList<VaultField> fields)
{
    VaultItem i;
    i.kind = kind;
    i.title = QString::fromUtf8(title);
    i.agentAccess = access;
    i.fields = std::move(fields);
    return i;
}

QString problemOf(const std::variant<QString, AgentProblem>& v)
{
    return std::holds_alternative<AgentProblem>(v) ? std::get<AgentProblem>(v).message : QString();
}

QString valueOf(const std::variant<QString, AgentProblem>& v)
{
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
}

void makeExecutable(const QString& path, const QByteArray& content, bool exec = true)
{
    ASSERT_TRUE(writeFile(path, content));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), exec ? 0755 : 0644), 0);
}

} // namespace

TEST(AgentRules, ProblemTakesTheFirstBrokenRule)
{
    AgentRequest list;
    list.command = QStringLiteral("list");
    list.cwd = QStringLiteral("relativa");
    EXPECT_EQ(AgentRules::problem(list), std::nullopt);

    EXPECT_EQ(AgentRules::problem(run()), std::nullopt);

    const struct
    {
        std::function<void(AgentRequest&)> change;
        std::optional<QString> expected;
    } cases[] = {
        {[](AgentRequest& r) { r.command = QStringLiteral("lista"); }, kUnknown},
        {[](AgentRequest& r) { r.command = QStringLiteral("RUN"); }, kUnknown},
        {[](AgentRequest& r) { r.command.clear(); }, kUnknown},
        {[](AgentRequest& r) {
             r.item.clear();
             r.envName.reset();
         },
         kMissing},
        {[](AgentRequest& r) {
             r.argv.clear();
             r.stdin = true;
         },
         kMissing},
        {[](AgentRequest& r) { r.stdin = true; }, kOneOf},
        {[](AgentRequest& r) { r.envName.reset(); }, kOneOf},
        {[](AgentRequest& r) {
             r.envName.reset();
             r.stdin = true;
         },
         std::nullopt},
        {[](AgentRequest& r) { r.envName = QString(); }, kVariable},
        {[](AgentRequest& r) { r.envName = QStringLiteral("LD_PRELOAD"); }, kVariable},
        {[](AgentRequest& r) { r.argv.append(QStringLiteral("a\tb\nc")); }, std::nullopt},
        {[](AgentRequest& r) { r.argv.append(QStringLiteral("a\rb")); }, kHidden},
        {[](AgentRequest& r) { r.argv.append(QStringLiteral("rm\u200B")); }, kHidden},
        {[](AgentRequest& r) { r.argv.append(QStringLiteral("txt.\u202Eexe")); }, kHidden},
        {[](AgentRequest& r) { r.argv.append(QStringLiteral("\uFEFFx")); }, kHidden},
        {[](AgentRequest& r) { r.cwd = QStringLiteral("/tmp/\u202E"); }, kHidden},
        {[](AgentRequest& r) { r.field = QStringLiteral("clave\r"); }, kHidden},
        {[](AgentRequest& r) { r.item = QStringLiteral("Git\u200DHub"); }, kHidden},
        // Hidden characters are refused before the length is looked at.
        {[](AgentRequest& r) {
             r.argv = {QString(5000, u'a'), QStringLiteral("\u200B")};
         },
         kHidden},
        {[](AgentRequest& r) { r.argv = {QString(4000, u'a')}; }, std::nullopt},
        {[](AgentRequest& r) { r.argv = {QString(4001, u'a')}; }, kLong},
        {[](AgentRequest& r) { r.argv = QStringList(1000, QStringLiteral("abcd")); }, std::nullopt},
        {[](AgentRequest& r) { r.argv = QStringList(1000, QStringLiteral("abcd")) << QStringLiteral("e"); }, kLong},
        // An emoji outside the basic plane counts two units.
        {[](AgentRequest& r) { r.argv = {QString(3998, u'a') + QStringLiteral("😀")}; }, std::nullopt},
        {[](AgentRequest& r) { r.argv = {QString(3999, u'a') + QStringLiteral("😀")}; }, kLong},
        {[](AgentRequest& r) {
             r.item = QString(9000, u'x');
             r.cwd = QString(9000, u'/');
         },
         std::nullopt},
        {[](AgentRequest& r) { r.cwd = QStringLiteral("proyecto"); }, kFolder},
        {[](AgentRequest& r) { r.cwd.clear(); }, kFolder},
        {[](AgentRequest& r) { r.cwd = QStringLiteral("/"); }, std::nullopt},
    };
    int row = 0;
    for (const auto& c : cases) {
        AgentRequest r = run();
        c.change(r);
        EXPECT_EQ(AgentRules::problem(r), c.expected) << "row " << row;
        ++row;
    }
}

TEST(AgentRules, HiddenCharacters)
{
    const char32_t hidden[] = {0x0,    0x8,    0xB,    0xD,    0x1B,   0x1F,   0x7F,   0x80,  0x9F,
                               0x200B, 0x200E, 0x200F, 0x202A, 0x202E, 0x2066, 0x2069, 0xFEFF};
    // Built unit by unit: QString::fromUcs4 takes a leading U+FEFF for a
    // byte-order mark and drops it.
    for (const char32_t c : hidden)
        EXPECT_TRUE(AgentRules::isDeceptive(QStringLiteral("ab") + QChar(char16_t(c)) + u'c')) << unsigned(c);
    const char32_t shown[] = {0x9, 0xA, 0x20, 0xA0, 0xE9, 0x2028, 0x2029, 0x2060, 0x202F, 0x2065, 0x206A, 0x1F600};
    for (const char32_t c : shown)
        EXPECT_FALSE(AgentRules::isDeceptive(QString::fromUcs4(&c, 1) + QStringLiteral("ñandú"))) << unsigned(c);
    EXPECT_FALSE(AgentRules::isDeceptive(QString()));
}

TEST(AgentRules, VariableNames)
{
    const struct
    {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("API_TOKEN"), true},
        {QStringLiteral("_X"), true},
        {QStringLiteral("_"), true},
        {QStringLiteral("A") + QString(63, u'1'), true},
        {QStringLiteral("A") + QString(64, u'1'), false},
        {QStringLiteral("PATH"), false},
        {QStringLiteral("path"), false},
        {QStringLiteral("Api_Token"), false},
        {QStringLiteral("1TOKEN"), false},
        {QStringLiteral("API-TOKEN"), false},
        {QStringLiteral("API TOKEN"), false},
        {QStringLiteral("TOKEN\n"), false},
        {QStringLiteral("TÓKEN"), false},
        {QStringLiteral("DYLD_INSERT_LIBRARIES"), false},
        {QStringLiteral("LD_PRELOAD"), false},
        {QStringLiteral("LD_"), false},
        {QStringLiteral("LDX"), true},
        {QStringLiteral("NODE_OPTIONS"), false},
        {QStringLiteral("GIT_SSH_COMMAND"), false},
        {QStringLiteral("HTTPS_PROXY"), false},
        {QStringLiteral("BASH_ENV"), false},
        {QStringLiteral("PS4"), false},
        {QStringLiteral("PYTHONSTARTUP"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentRules::validVariable(c.name), c.valid) << c.name.toStdString();
}

TEST(AgentRules, SecretPicksOneElementAndOneField)
{
    using K = VaultItem::Kind;
    const QList<VaultItem> items = {
        item(K::login, "GitHub", true,
             {field("usuario", QStringLiteral("ana"), false), field("contraseña", QString()),
              field("token", QStringLiteral("ghp_primero")), field("otro", QStringLiteral("ghp_segundo"))}),
        item(K::card, "Stripe", true, {field("número", QStringLiteral("4242424242424242"))}),
        item(K::credential, "stripe", true, {field("clave", QStringLiteral("sk_test_123456"))}),
        item(K::credential, "Stripe", std::nullopt, {field("clave", QStringLiteral("sk_live_000000"))}),
        item(K::credential, "AWS", true, {field("clave", QStringLiteral("AKIAEXAMPLE"))}),
        item(K::credential, "aws", true, {field("clave", QStringLiteral("AKIAOTHER"))}),
        item(K::login, "Corto", true,
             {field("clave", QStringLiteral("12345")), field("larga", QStringLiteral("123456"))}),
        item(K::login, "Emoji", true, {field("clave", QStringLiteral("😀😀😀😀😀😀"))}),
        item(K::login, "Nulo", true, {field("clave", QStringLiteral("abc\0defgh"))}),
        item(K::note, "Nota", true, {field("texto", QStringLiteral("secreto largo"))}),
        item(K::login, "Vedado", false, {field("clave", QStringLiteral("secreto largo"))}),
    };
    const QString ambiguous = QStringLiteral("Hay varios elementos con ese nombre. Cámbiales el nombre en la bóveda.");
    const QString none = QStringLiteral(
        "No hay ningún elemento con ese nombre disponible para agentes. El usuario puede marcarlo en la bóveda.");
    const QString noField = QStringLiteral("Ese elemento no tiene el campo secreto pedido.");
    const QString tooShort = QStringLiteral("El secreto es demasiado corto para usarlo así.");

    const struct
    {
        const char* item;
        std::optional<QString> field;
        QString value;
        QString problem;
    } cases[] = {
        {"github", std::nullopt, QStringLiteral("ghp_primero"), {}},
        {"GITHUB", QStringLiteral("OTRO"), QStringLiteral("ghp_segundo"), {}},
        {"GitHub", QStringLiteral("usuario"), {}, noField},
        {"GitHub", QStringLiteral("contraseña"), {}, noField},
        {"GitHub", QStringLiteral("falta"), {}, noField},
        // The card and the unmarked element do not count.
        {"STRIPE", std::nullopt, QStringLiteral("sk_test_123456"), {}},
        {"aws", std::nullopt, {}, ambiguous},
        {"Aws", std::nullopt, {}, ambiguous},
        {"Corto", std::nullopt, {}, tooShort},
        {"Corto", QStringLiteral("larga"), QStringLiteral("123456"), {}},
        {"Emoji", std::nullopt, QStringLiteral("😀😀😀😀😀😀"), {}},
        {"Nulo", std::nullopt, {}, tooShort},
        {"Nota", std::nullopt, {}, none},
        {"Vedado", std::nullopt, {}, none},
        {"GitHu", std::nullopt, {}, none},
    };
    for (const auto& c : cases) {
        AgentRequest r = run();
        r.item = QString::fromUtf8(c.item);
        r.field = c.field;
        const auto got = AgentRules::secret(r, items);
        EXPECT_EQ(valueOf(got), c.value) << c.item;
        EXPECT_EQ(problemOf(got), c.problem) << c.item;
    }
}

TEST(AgentRules, ExecutableLookup)
{
    const QString root = Sandbox::current().root();
    const QString bin1 = root + QLatin1String("/opt/bin");
    const QString bin2 = root + QLatin1String("/usr/bin");
    const QString project = root + QLatin1String("/proyecto");
    QDir().mkpath(bin1);
    QDir().mkpath(bin2);
    QDir().mkpath(project + QLatin1String("/bin"));
    makeExecutable(bin2 + QLatin1String("/herramienta"), "\x7f"
                                                         "ELF");
    makeExecutable(bin1 + QLatin1String("/solo-lectura"), "x", false);
    makeExecutable(bin2 + QLatin1String("/solo-lectura"), "x");
    QDir().mkpath(bin1 + QLatin1String("/carpeta"));
    makeExecutable(bin2 + QLatin1String("/carpeta"), "x");
    makeExecutable(project + QLatin1String("/run.sh"), "#!/bin/sh\n");
    // A relative entry of the search path is never used.
    makeExecutable(project + QLatin1String("/bin/relativa"), "x");

    const QString path = QLatin1String("bin:") + bin1 + QLatin1String("::") + bin2;
    const struct
    {
        QString name;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("herramienta"), bin2 + QLatin1String("/herramienta")},
        {QStringLiteral("solo-lectura"), bin2 + QLatin1String("/solo-lectura")},
        {QStringLiteral("carpeta"), bin2 + QLatin1String("/carpeta")},
        {QStringLiteral("relativa"), std::nullopt},
        {QStringLiteral("falta"), std::nullopt},
        {QStringLiteral("./run.sh"), project + QLatin1String("/run.sh")},
        {QStringLiteral("bin/relativa"), project + QLatin1String("/bin/relativa")},
        {bin2 + QLatin1String("/../bin//herramienta/"), bin2 + QLatin1String("/herramienta")},
        {bin1 + QLatin1String("/carpeta"), std::nullopt},
        {bin1 + QLatin1String("/solo-lectura"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentRules::executable(c.name, project, path), c.expected) << c.name.toStdString();

    EXPECT_EQ(AgentRules::executable(QStringLiteral("/usr/bin/../bin/env"), QStringLiteral("/")),
              QStringLiteral("/usr/bin/env"));
    EXPECT_TRUE(AgentRules::executable(QStringLiteral("sh"), QStringLiteral("/")).has_value());
    EXPECT_TRUE(AgentRules::defaultSearchPath().contains(QLatin1String("/.local/bin:")));
}

TEST(AgentRules, RiskyPrograms)
{
    const QString root = Sandbox::current().root();
    makeExecutable(root + QLatin1String("/script"), "#!/usr/bin/env ruby\nputs 1\n");
    makeExecutable(root + QLatin1String("/hashbang-only"), "#!");
    makeExecutable(root + QLatin1String("/half"), "#");
    makeExecutable(root + QLatin1String("/empty"), "");
    makeExecutable(root + QLatin1String("/compiled"), QByteArray("\x7f"
                                                                 "ELF\x02\x01\x01",
                                                                 7));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QLatin1String("/fifo")).constData(), 0700), 0);

    const struct
    {
        QString path;
        bool risky;
    } cases[] = {
        {QStringLiteral("/bin/BASH"), true},        {QStringLiteral("/usr/bin/python3.12"), true},
        {QStringLiteral("/usr/bin/Python"), true},  {QStringLiteral("/x/curl"), true},
        {QStringLiteral("/x/yarn"), true},          {QStringLiteral("/x/env"), true},
        {root + QLatin1String("/script"), true},    {root + QLatin1String("/hashbang-only"), true},
        {root + QLatin1String("/half"), false},     {root + QLatin1String("/empty"), false},
        {root + QLatin1String("/compiled"), false}, {root + QLatin1String("/fifo"), false},
        {root + QLatin1String("/no-existe"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentRules::isRisky(c.path), c.risky) << c.path.toStdString();
    // A real compiled program.
    const std::optional<QString> ls = AgentRules::executable(QStringLiteral("ls"), QStringLiteral("/"));
    ASSERT_TRUE(ls);
    EXPECT_FALSE(AgentRules::isRisky(*ls));
}
