/*
 * Checks that the test runner has set up a Qt application.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

TEST(Harness, RunsInsideAQtApplication)
{
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}
