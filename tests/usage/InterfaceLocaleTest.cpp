// SPDX-License-Identifier: GPL-3.0-or-later
//
// Dates, numbers and sizes follow the interface's language (Spanish), never
// the process locale. The process locale is read once per process, so each
// case runs this executable again under its LANG and reads what it printed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QProcess>

#include "base/L10n.h"
#include "usage/FormatTokens.h"
#include "usage/UsagePills.h"

using namespace Qt::StringLiterals;

namespace {

// Runs one binary in two roles. The parent case starts it again as a child for each locale
// setting, marked with this environment variable and filtered to the printing case. The child
// formats seven values and prints them joined by '|'; the parent picks that line out of the output
// and compares it field by field, so both cases must keep the same field order.
const char* const kChild = "QV_INTERFACE_LOCALE_CHILD";

} // namespace

// What the program shows, printed for the parent below; runs only there.
TEST(InterfaceLocale, PrintedUnderTheProcessLocale)
{
    if (!qEnvironmentVariableIsSet(kChild))
        GTEST_SKIP() << "run by InterfaceLocale.SpanishWhateverTheProcessLocale";
    // Has to come before the default-constructed QLocale below, which takes whatever default is
    // set at that moment.
    L10n::applyLocale();
    const QDateTime at(QDate(2026, 12, 19), QTime(16, 0, 47), Qt::UTC);
    const QLocale locale;
    const QStringList shown{
        QLocale::system().name(),
        locale.toString(at.date(), QLocale::LongFormat),
        locale.toString(at.date(), u"d MMM yyyy"_s),
        UsagePills::resetText(at),
        formatTokens(1234567),
        locale.toString(1234.5, 'f', 1),
        locale.formattedDataSize(1536000),
    };
    printf("%s\n", shown.join(u'|').toUtf8().constData());
}

TEST(InterfaceLocale, SpanishWhateverTheProcessLocale)
{
    struct Case
    {
        const char* lang; // nullptr: unset
        const char* system;
    };
    const Case cases[] = {{nullptr, "C"}, {"C.UTF-8", "C"}, {"en_US.UTF-8", "en_US"}, {"es_ES.UTF-8", "es_ES"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "LANG unset");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and the LC_ variables take precedence over LANG, so values inherited from the
        // developer's shell would hide the case's setting.
        for (const QString& name : {u"LANG"_s, u"LC_ALL"_s, u"LC_TIME"_s, u"LC_NUMERIC"_s, u"LANGUAGE"_s})
            env.remove(name);
        if (c.lang)
            env.insert(u"LANG"_s, QString::fromLatin1(c.lang));
        env.insert(QString::fromLatin1(kChild), u"1"_s);
        // The expected reset text shows 16:00, the UTC hour of the sample date, so the child's
        // local zone has to be UTC.
        env.insert(u"TZ"_s, u"UTC"_s);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=InterfaceLocale.PrintedUnderTheProcessLocale"_s});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QStringList shown;
        // The test runner prints lines of its own around the result; six separators mark the one
        // with seven fields. If the child skipped, the list stays empty and the size check fails.
        for (const QString& line : out.split(u'\n'))
            if (line.count(u'|') == 6)
                shown = line.split(u'|');
        ASSERT_EQ(shown.size(), 7) << out.toStdString();
        EXPECT_EQ(shown.at(0), QString::fromLatin1(c.system)) << "the case did not reach the process locale";
        EXPECT_EQ(shown.at(1), u"sábado, 19 de diciembre de 2026"_s);
        EXPECT_EQ(shown.at(2), u"19 dic 2026"_s);
        EXPECT_EQ(shown.at(3), u"Se renueva: 19 dic 2026, 16:00"_s);
        EXPECT_EQ(shown.at(4), u"1,23 M"_s);
        EXPECT_EQ(shown.at(5), u"1234,5"_s);
        EXPECT_EQ(shown.at(6), u"1,46 MiB"_s);
    }
}
