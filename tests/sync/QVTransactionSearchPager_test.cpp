#include "sync/QVTransactionSearchPager.h"

#include <gtest/gtest.h>

namespace {

using Entry = QVTransactionSearchPager::Entry;
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kStart = 1'000'000 * kSecond;
constexpr qint64 kEnd = kStart + 86'400 * kSecond;

Entry at(qint64 timestamp, const char* id)
{
    return Entry{timestamp, QString::fromLatin1(id)};
}

} // namespace

TEST(QVTransactionSearchPager, PageMovesEndDateBackThenStepsForward)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    const auto outcome = pager.takePage({at(kEnd - 10 * kSecond, "A"), at(kEnd - 50 * kSecond, "B"),
                                         at(kEnd - 30 * kSecond, "C")});
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.newResults, (std::vector<std::size_t>{0, 1, 2}));
    // The oldest timestamp, then 300 s later because the page brought new IDs.
    EXPECT_EQ(pager.requestEndDate(), kEnd - 50 * kSecond + 300 * kSecond);
    EXPECT_EQ(pager.lastUsedEndDate(), kEnd - 50 * kSecond);
}

TEST(QVTransactionSearchPager, PageOfSeenIDsGetsNoStepAndPostsNothing)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    pager.takePage({at(kEnd - 100 * kSecond, "A"), at(kEnd - 200 * kSecond, "B")});
    ASSERT_EQ(pager.requestEndDate(), kEnd + 100 * kSecond);
    const auto outcome = pager.takePage({at(kEnd - 100 * kSecond, "A"), at(kEnd - 200 * kSecond, "B")});
    EXPECT_TRUE(outcome.newResults.empty());
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(pager.requestEndDate(), kEnd - 200 * kSecond);
    EXPECT_EQ(pager.transactionCount(), 2u);
}

TEST(QVTransactionSearchPager, PageThatMovesNothingEndsTheSearch)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    const auto outcome = pager.takePage({at(kEnd, "A"), at(kEnd + kSecond, "B")});
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.newResults.size(), 2u);
    EXPECT_FALSE(pager.failed());
}

TEST(QVTransactionSearchPager, HalfSecondRuleAtTheStartDate)
{
    struct Case {
        qint64 beforeStart;
        bool done;
    };
    const Case cases[] = {{400'000, false}, {500'000, false}, {600'000, true}, {0, false}};
    for (const Case& c : cases) {
        QVTransactionSearchPager pager(kStart, kEnd);
        const auto outcome = pager.takePage({at(kStart - c.beforeStart, "A")});
        EXPECT_EQ(outcome.done, c.done) << c.beforeStart;
    }
}

TEST(QVTransactionSearchPager, DuplicatesWithinAndAcrossPagesAreDropped)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    auto first = pager.takePage({at(kEnd - kSecond, "A"), at(kEnd - 2 * kSecond, "A"), at(kEnd - 3 * kSecond, "B")});
    EXPECT_EQ(first.newResults, (std::vector<std::size_t>{0, 2}));
    auto second = pager.takePage({at(kEnd - 3 * kSecond, "B"), at(kEnd - 4 * kSecond, "C")});
    EXPECT_EQ(second.newResults, (std::vector<std::size_t>{1}));
    // In the order first seen, newest first: the details then update the records in the order stored.
    EXPECT_EQ(pager.transactionIDs(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

TEST(QVTransactionSearchPager, CancellationInsideAPageDropsItsResults)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    int asked = 0;
    const auto outcome = pager.takePage({at(kEnd - kSecond, "A"), at(kEnd - 2 * kSecond, "B")},
                                        [&] { return ++asked == 2; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.newResults.empty());
}

TEST(QVTransactionSearchPager, EmptyPages)
{
    struct Case {
        const char* what;
        bool success;
        bool hasErrors;
        const char* code;
        QVTransactionSearchPager::EmptyPageEnd end;
        bool failed;
    };
    using End = QVTransactionSearchPager::EmptyPageEnd;
    const Case cases[] = {
        {"Success", true, false, "", End::Regular, false},
        {"Success with errors", true, true, "10002", End::Regular, false},
        {"Failure 11002", false, true, "11002", End::Ignored11002, false},
        {"Failure 10002", false, true, "10002", End::Failed, true},
        {"Failure without errors", false, false, "", End::Failed, true},
    };
    for (const Case& c : cases) {
        QVTransactionSearchPager pager(kStart, kEnd);
        EXPECT_EQ(pager.takeEmptyPage(c.success, c.hasErrors, QString::fromLatin1(c.code)), c.end) << c.what;
        EXPECT_EQ(pager.failed(), c.failed) << c.what;
    }
}

// A simulated service over dense data (many pages within 300 s): every ID is found whatever the
// page size, as long as fewer results than a page share one second.
TEST(QVTransactionSearchPager, WalksDenseDataToTheStart)
{
    std::vector<Entry> data; // newest first, several per second
    for (int i = 0; i < 200; ++i)
        data.push_back(at(kEnd - qint64(i / 3) * kSecond - 1, QByteArray::number(i).constData()));
    for (std::size_t pageSize : {4u, 7u, 50u}) {
        QVTransactionSearchPager pager(data.back().timestamp, kEnd);
        bool done = false;
        int pages = 0;
        while (!done && pages < 100'000) {
            std::vector<Entry> page;
            for (const Entry& e : data) {
                // PayPal's end date is inclusive at second precision.
                if (e.timestamp / kSecond <= pager.requestEndDate() / kSecond && page.size() < pageSize)
                    page.push_back(e);
            }
            ++pages;
            if (page.empty())
                done = pager.takeEmptyPage(true, false, {}) == QVTransactionSearchPager::EmptyPageEnd::Regular;
            else
                done = pager.takePage(page).done;
        }
        EXPECT_TRUE(done) << pageSize;
        EXPECT_EQ(pager.transactionCount(), data.size()) << pageSize;
    }
}
