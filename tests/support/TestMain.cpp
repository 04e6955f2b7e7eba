// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main() of every test executable: a throw-away home for the process,
// then a Qt application object (offscreen for widget tests), then the tests.
#include <memory>

#include <gtest/gtest.h>

#ifdef QV_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include "Sandbox.h"
#include "base/L10n.h"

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
    const int rc = RUN_ALL_TESTS();
    return rc;
}
