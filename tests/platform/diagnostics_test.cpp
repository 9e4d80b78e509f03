/*
 * Checks the assertion macros with a handler that records failures instead of aborting, then the
 * default handler in a death test, and finally the log capture across threads and nested scopes.
 * The assertion handler is process-wide state, so whoever sets one keeps the returned previous
 * handler and puts it back.
 */
#include "platform/Assert.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace {

// The handler captures this fixture, so TearDown must put the old one back before the fixture is
// destroyed.
class RecordingHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = setAssertionHandler([this](const AssertionFailure& f) { failures.push_back(f); });
    }
    void TearDown() override { setAssertionHandler(previous); }

    AssertionHandler previous;
    std::vector<AssertionFailure> failures;
};

// A recording handler returns, so the macro's false result is what stops the division. For b = 0
// the function returns false and leaves *out untouched.
bool checkedDivide(int a, int b, int* out)
{
    if (!QV_PARAMETER_ASSERT(b != 0))
        return false;
    *out = a / b;
    return true;
}

} // namespace

TEST_F(RecordingHandler, RecordsFileBaseNameLineAndCondition)
{
    const int x = 1;
    // The assertion must stay on the very next line, since the expected line number is counted
    // from here.
    const int line = __LINE__ + 1;
    const bool held = QV_ASSERT(x == 2);
    EXPECT_FALSE(held);
    EXPECT_TRUE(QV_ASSERT(x == 1));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "diagnostics_test");
    EXPECT_EQ(failures[0].line, line);
    EXPECT_EQ(failures[0].condition, "x == 2");
    EXPECT_TRUE(failures[0].message.isEmpty());
}

TEST_F(RecordingHandler, ParameterAndMessageAssertionsCarryTheirText)
{
    int result = 0;
    EXPECT_FALSE(checkedDivide(4, 0, &result)); // the operation does not go on
    EXPECT_TRUE(checkedDivide(4, 2, &result));
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(QV_ASSERT_MSG(false, QStringLiteral("couldn't find defaults.plist")));
    // Two failures from three checks: dividing 4 by 2 adds none.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].message, "Invalid parameter not satisfying: b != 0");
    EXPECT_EQ(failures[1].message, "couldn't find defaults.plist");
}

TEST(Assertion, SourceFileBaseNameDropsFolderAndExtension)
{
    // Only the last extension goes, so "name.tar.gz" gives "name.tar". A dot in a folder name does
    // not count, and a leading dot is part of the name.
    const std::pair<const char*, const char*> rows[] = {
        {"/src/store/QVKeychainAccess.cpp", "QVKeychainAccess"},
        {"store/QVPreferencesManager+Security.cpp", "QVPreferencesManager+Security"},
        {"a.b/Plain", "Plain"},
        {"name.tar.gz", "name.tar"},
        {".hidden", ".hidden"},
        {"", ""},
    };
    for (const auto& [file, expected] : rows)
        EXPECT_EQ(sourceFileBaseName(file), expected) << file;
}

TEST(AssertionDeathTest, DefaultHandlerLogsAndAborts)
{
    // This style runs the death statement in a freshly started copy of the test program, which
    // avoids forking a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty handler selects the default one, which logs and aborts.
    const AssertionHandler previous = setAssertionHandler({});
    EXPECT_DEATH(handleAssertionFailure("/x/QVThing.cpp", 12, "ok", QStringLiteral("broken")),
                 "Assertion failure in QVThing:12: ok \\(broken\\)");
    setAssertionHandler(previous);
}

TEST(Log, CaptureCollectsWholeLinesFromEveryThread)
{
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                logInfo(QStringLiteral("thread %1 line %2").arg(t).arg(i));
        });
    for (auto& thread : threads)
        thread.join();
    // Read only after the joins, when all 4 x 100 lines have been logged. The texts are all
    // different, so a count of 400 with each one found rules out split, lost or repeated lines.
    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 400);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(lines.contains(QStringLiteral("thread %1 line %2").arg(t).arg(i)));
}

TEST(Log, CapturesSeeOnlyTheirLifetimeAndNest)
{
    logError("before");
    LogCapture outer;
    {
        LogCapture inner;
        logError("both");
        logDebug("debug too");
        EXPECT_EQ(inner.lines(), QStringList({"both", "debug too"}));
    }
    logInfo("outer only");
    // The outer capture also receives what was logged while the inner one was active.
    EXPECT_EQ(outer.lines(), QStringList({"both", "debug too", "outer only"}));
    EXPECT_TRUE(outer.contains("only"));
    EXPECT_FALSE(outer.contains("before"));
}
