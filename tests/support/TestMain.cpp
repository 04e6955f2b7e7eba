// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main() of every test executable: a throw-away home for the process,
// then a Qt application object (offscreen for widget tests), then the tests.
#include <cstdio>
#include <memory>

#include <unistd.h>

#include <gtest/gtest.h>

#ifdef QV_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QByteArrayList>
#include <QDir>
#include <QThreadPool>

#include "Sandbox.h"
#include "base/L10n.h"
#include "base/Pools.h"

namespace {

QByteArrayList environmentNow()
{
    QByteArrayList entries;
    for (char** e = environ; e && *e; ++e)
        entries.append(QByteArray(*e));
    return entries;
}

QByteArray nameOf(const QByteArray& entry)
{
    return entry.left(entry.indexOf('='));
}

// Every case starts as it would in a process of its own: after each one,
// what it left running is ended and waited for, its files go with a fresh
// home at the same paths, and the environment and the working folder are
// those the test main set up.
class FreshCase final : public ::testing::EmptyTestEventListener
{
public:
    explicit FreshCase(const Sandbox& sandbox)
        : m_sandbox(sandbox), m_environment(environmentNow()), m_folder(QDir::currentPath())
    {
    }

    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        // The outside programs first: the tasks that wait for them end then.
        m_sandbox.endLeftovers();
        const int waitMs = 60000;
        if (!Pools::drainAll(waitMs) || !QThreadPool::globalInstance()->waitForDone(waitMs))
            fprintf(stderr, "%s.%s left tasks running\n", test.test_suite_name(), test.name());
        QDir::setCurrent(m_folder);
        restoreEnvironment();
        m_sandbox.apply();
        m_sandbox.renew();
    }

private:
    void restoreEnvironment() const
    {
        const QByteArrayList now = environmentNow();
        for (const QByteArray& entry : now) {
            if (!m_environment.contains(entry))
                qunsetenv(nameOf(entry).constData());
        }
        for (const QByteArray& entry : m_environment) {
            if (!now.contains(entry)) {
                const QByteArray name = nameOf(entry);
                qputenv(name.constData(), entry.mid(name.size() + 1));
            }
        }
    }

    const Sandbox& m_sandbox;
    const QByteArrayList m_environment;
    const QString m_folder;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    auto sandbox = std::make_unique<Sandbox>();
    sandbox->apply();
#ifdef QV_TEST_WIDGETS
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // As the program: dates and numbers in the interface's language.
    L10n::applyLocale();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshCase(*sandbox));
    const int rc = RUN_ALL_TESTS();
    return rc;
}
