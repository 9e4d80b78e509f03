/*
 * Drives the search pager with hand-made pages and checks which results it reports as new, which
 * end date it asks for next, and when and how the search ends. Each page goes in through takePage,
 * or takeEmptyPage when it holds nothing, and the next request is then read back from the pager,
 * so the order of calls is part of what is tested. The first tests cover single rules of the walk
 * back in time; the later ones cover full pages, where one crowded second is asked again class by
 * class. Simulated services at the middle and the end run whole searches, to show that the rules
 * together find the data and still stop when a service misbehaves.
 */
#include "sync/QVTransactionSearchPager.h"

#include <gtest/gtest.h>

namespace {

using Entry = QVTransactionSearchPager::Entry;
// Timestamps are in microseconds, so this is one second.
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kStart = 1'000'000 * kSecond;
// The search window is one day long, which leaves the 300 s step and the crowded seconds below
// well clear of the start date.
constexpr qint64 kEnd = kStart + 86'400 * kSecond;

Entry at(qint64 timestamp, const char* id)
{
    return Entry{timestamp, QString::fromLatin1(id)};
}

} // namespace

TEST(QVTransactionSearchPager, PageMovesEndDateBackThenStepsForward)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    // The page is deliberately out of order: the oldest entry, B, stands in the middle, so the
    // pager has to look for the smallest timestamp and cannot take the last one.
    const auto outcome = pager.takePage({at(kEnd - 10 * kSecond, "A"), at(kEnd - 50 * kSecond, "B"),
                                         at(kEnd - 30 * kSecond, "C")});
    EXPECT_FALSE(outcome.done);
    // newResults holds positions in the page just given, not IDs, so the caller can pick the new
    // records out of its own list.
    EXPECT_EQ(outcome.newResults, (std::vector<std::size_t>{0, 1, 2}));
    // The oldest timestamp, then 300 s later because the page brought new IDs.
    EXPECT_EQ(pager.requestEndDate(), kEnd - 50 * kSecond + 300 * kSecond);
    // Keeps the oldest timestamp without the step, while requestEndDate is 250 s past kEnd here
    // (-50 + 300).
    EXPECT_EQ(pager.lastUsedEndDate(), kEnd - 50 * kSecond);
}

TEST(QVTransactionSearchPager, PageOfSeenIDsGetsNoStepAndPostsNothing)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    pager.takePage({at(kEnd - 100 * kSecond, "A"), at(kEnd - 200 * kSecond, "B")});
    // The oldest entry is 200 s before the end, so the step leads to 100 s after it. The second
    // page must move the date back from there.
    ASSERT_EQ(pager.requestEndDate(), kEnd + 100 * kSecond);
    const auto outcome = pager.takePage({at(kEnd - 100 * kSecond, "A"), at(kEnd - 200 * kSecond, "B")});
    EXPECT_TRUE(outcome.newResults.empty());
    EXPECT_FALSE(outcome.done);
    // Without new IDs the date goes to the oldest timestamp itself. If the step were added here
    // too, the same request would be repeated for ever.
    EXPECT_EQ(pager.requestEndDate(), kEnd - 200 * kSecond);
    EXPECT_EQ(pager.transactionCount(), 2u);
}

TEST(QVTransactionSearchPager, PageThatMovesNothingEndsTheSearch)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    // The oldest timestamp equals the end date already asked for, so asking again could not reach
    // anything older. Both results still count as new, and a short page with an entry after the
    // end date is no failure.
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
    // The search ends only when the oldest result is more than half a second before the start
    // date: 500,000 microseconds exactly still goes on, 600,000 ends it.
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
    // Position 1 repeats the ID A with another timestamp and is dropped: the ID alone decides what
    // is a duplicate.
    EXPECT_EQ(first.newResults, (std::vector<std::size_t>{0, 2}));
    auto second = pager.takePage({at(kEnd - 3 * kSecond, "B"), at(kEnd - 4 * kSecond, "C")});
    EXPECT_EQ(second.newResults, (std::vector<std::size_t>{1}));
    // In the order first seen, newest first: the details then update the records in the order stored.
    EXPECT_EQ(pager.transactionIDs(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

TEST(QVTransactionSearchPager, CancellationInsideAPageDropsItsResults)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    // The callback says no on its first call and yes on its second, so the cancellation comes
    // while the page is being taken. The outcome must then be empty, not hold the part handled so
    // far.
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
    // Success ends the search regularly even when errors came with it. Of the failures only error
    // 11002 is tolerated; another code, or no code at all, marks the search as failed.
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
    // Three results share each second, fewer than the smallest page of 4, and the 200 of them
    // cover 67 seconds. The 300 s step therefore jumps back above the newest one whenever a page
    // brings new IDs. With pages of 4, the second call gets results 0 to 3 again, has nothing new,
    // gets no step, and only then does the third call reach 4, 5 and 6.
    for (int i = 0; i < 200; ++i)
        data.push_back(at(kEnd - qint64(i / 3) * kSecond - 1, QByteArray::number(i).constData()));
    for (std::size_t pageSize : {4u, 7u, 50u}) {
        QVTransactionSearchPager pager(data.back().timestamp, kEnd);
        bool done = false;
        int pages = 0;
        // The limit turns a pager that never finishes into a failed check instead of a hanging
        // test.
        while (!done && pages < 100'000) {
            std::vector<Entry> page;
            // The data is newest first, so stopping at pageSize keeps the newest results up to the
            // end date, and the older ones have to be reached by later requests.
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

namespace {

using Request = QVTransactionSearchPager::Request;
using Unreached = QVTransactionSearchPager::UnreachedSecond;

// `count` results in the one second starting at `second`, IDs prefix0, prefix1, ...
std::vector<Entry> inOneSecond(qint64 second, int count, const char* prefix)
{
    // The entries carry exactly the same timestamp, so no end date can separate them.
    std::vector<Entry> page;
    for (int i = 0; i < count; ++i)
        page.push_back(Entry{second, QString::fromLatin1(prefix) + QString::number(i)});
    return page;
}

// A simulated PayPal: at most 100 results, newest first, StartDate and EndDate inclusive at
// second precision, the class filter as given per transaction.
struct SimulatedTransaction {
    Entry entry;
    QString transactionClass;
};

struct SimulatedAnswer {
    std::vector<Entry> page;
    bool truncated = false;
};

SimulatedAnswer answer(const std::vector<SimulatedTransaction>& data, const Request& request, bool warn)
{
    SimulatedAnswer out;
    // Counts matches beyond the page limit as well, since that is how a cut page is told from one
    // that is exactly full: 100 matches give a full page with no truncation, 101 give the same
    // size with it.
    std::size_t found = 0;
    for (const SimulatedTransaction& t : data) { // newest first
        // Whole seconds are compared, so a request with the same start and end date still returns
        // everything within that second.
        const qint64 second = t.entry.timestamp / kSecond;
        if (second > request.endDate / kSecond || second < request.startDate / kSecond)
            continue;
        if (request.transactionClass != u"All" && request.transactionClass != t.transactionClass)
            continue;
        if (++found <= QVTransactionSearchPager::kPageSize)
            out.page.push_back(t.entry);
    }
    // With warn off, a cut page gives no sign of it and the pager has only the page size to go by.
    out.truncated = warn && found > QVTransactionSearchPager::kPageSize;
    return out;
}

struct Walk {
    QVTransactionSearchPager pager{kStart, kEnd};
    int calls = 0;
    bool done = false;
};

// Runs a search against `service` until it ends or 10,000 calls have gone out.
template<typename Service>
Walk walk(Service service)
{
    Walk w;
    while (!w.done && w.calls < 10'000) {
        const SimulatedAnswer a = service(w.pager.nextRequest(), w.calls++);
        // An empty page does not have to end the search: while a second is asked again per class
        // it only answers one class. So the pager is asked whether it has finished, instead of
        // looking at how the empty page was judged.
        if (a.page.empty()) {
            w.pager.takeEmptyPage(true, false, {});
            w.done = w.pager.finished();
        } else {
            w.done = w.pager.takePage(a.page, {}, a.truncated).done;
        }
    }
    return w;
}

} // namespace

// Full pages (100 results, or fewer with the 11002 warning) as they come in the walk back.
TEST(QVTransactionSearchPager, FullPages)
{
    const qint64 crowded = kEnd - 60 * kSecond;
    std::vector<Entry> spanning;
    // One result per second from kEnd back to 99 s before it: a full page that does not sit in one
    // second.
    for (int i = 0; i < 100; ++i)
        spanning.push_back(at(kEnd - qint64(i) * kSecond, QByteArray("S" + QByteArray::number(i)).constData()));
    struct Case {
        const char* what;
        std::vector<std::vector<Entry>> pages; // answered in turn
        bool truncated;
        bool done, failed;
        Request next; // when not done
    };
    // The repeated page shows how a service that ignores the dates is caught. The first answer
    // moves the end date to 201 s after kEnd, the second has nothing new and moves it to 99 s
    // before kEnd, and the third still begins at kEnd, outside what was asked. The last row is
    // outside the range at once, with 100 results 10 s after the end date.
    const Case cases[] = {
        {"a full page in one second asks that second again per class",
         {inOneSecond(crowded, 100, "C")}, false, false, false, {crowded, crowded, QStringLiteral("Sent")}},
        {"the 11002 warning makes a short page full",
         {inOneSecond(crowded, 3, "C")}, true, false, false, {crowded, crowded, QStringLiteral("Sent")}},
        {"a short page in one second at the end date ends the search",
         {inOneSecond(kEnd, 99, "C")}, false, true, false, {}},
        {"a full page over several seconds walks on",
         {spanning}, false, false, false, {kStart, kEnd - 99 * kSecond + 300 * kSecond, QStringLiteral("All")}},
        {"the same full page answered again ends as failed",
         {spanning, spanning, spanning}, false, true, true, {}},
        {"a full page in one second after the end date ends as failed",
         {inOneSecond(kEnd + 10 * kSecond, 100, "C")}, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVTransactionSearchPager pager(kStart, kEnd);
        QVTransactionSearchPager::PageOutcome outcome;
        // Only the outcome of the last page is compared; the earlier pages just bring the pager
        // into the state the row needs.
        for (const auto& page : c.pages)
            outcome = pager.takePage(page, {}, c.truncated);
        EXPECT_EQ(outcome.done, c.done);
        EXPECT_EQ(pager.finished(), c.done);
        EXPECT_EQ(pager.failed(), c.failed);
        EXPECT_EQ(pager.answeredOutsideRange(), c.failed);
        // Repeated pages add no IDs, so the total stays at the size of the first one.
        EXPECT_EQ(pager.transactionCount(), c.pages.front().size());
        if (!c.done) {
            const Request next = pager.nextRequest();
            EXPECT_EQ(next.startDate, c.next.startDate);
            EXPECT_EQ(next.endDate, c.next.endDate);
            EXPECT_EQ(next.transactionClass, c.next.transactionClass);
        }
    }
}

// One crowded second asked again class by class: reached when no class page is cut and together
// they hold everything listed of it; then the walk goes on below it.
TEST(QVTransactionSearchPager, CrowdedSecondPerClass)
{
    const qint64 crowded = kEnd - 60 * kSecond;
    const std::vector<Entry> listed = inOneSecond(crowded, 100, "C");
    struct Case {
        const char* what;
        std::vector<Entry> sent, received; // answers to the first two classes; the rest are empty
        bool receivedCut;
        bool refuseOthers;                  // the other classes answer Failure with an error
        std::vector<Unreached> unreached;
    };
    // The classes share out the second like this: the first answers C0 to C49, the second C50 to
    // C99 plus R0 to R29, which the first listing had not shown. Together that makes 130 IDs.
    std::vector<Entry> firstHalf(listed.begin(), listed.begin() + 50);
    std::vector<Entry> secondHalf(listed.begin() + 50, listed.end());
    std::vector<Entry> rest = inOneSecond(crowded, 30, "R");
    secondHalf.insert(secondHalf.end(), rest.begin(), rest.end());
    // An unreached second is recorded with the number of IDs known in it. The third row leaves C50
    // out of the class answers, yet the count stays 130 because the first listing had already
    // brought it; its absence only shows that the classes do not cover the second.
    const Case cases[] = {
        {"two classes hold all", firstHalf, secondHalf, false, false, {}},
        {"a class page cut", firstHalf, secondHalf, true, false, {{crowded, 130}}},
        {"the classes miss one listed", firstHalf, std::vector<Entry>(secondHalf.begin() + 1, secondHalf.end()),
         false, false, {{crowded, 130}}},
        {"a class refused", firstHalf, secondHalf, false, true, {{crowded, 130}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVTransactionSearchPager pager(kStart, kEnd);
        ASSERT_FALSE(pager.takePage(listed).done);
        // These 50 were all in the first listing, so nothing is new. In the ordinary walk that
        // could matter for the end date, but here the pager just goes on to the next class.
        const auto sent = pager.takePage(c.sent);
        EXPECT_TRUE(sent.newResults.empty());
        EXPECT_FALSE(sent.done);
        const auto received = pager.takePage(c.received, {}, c.receivedCut);
        EXPECT_EQ(received.newResults.size(), 30u);
        for (qsizetype i = 2; i < QVTransactionSearchPager::splitClasses().size(); ++i) {
            ASSERT_FALSE(pager.finished());
            EXPECT_EQ(pager.nextRequest().transactionClass, QVTransactionSearchPager::splitClasses().at(i));
            // A refusal that carries an error costs only the completeness of this second, and the
            // search goes on. A failure without an error, tested further down, ends it.
            if (c.refuseOthers)
                pager.takeEmptyPage(false, true, QStringLiteral("10004"));
            else
                pager.takeEmptyPage(true, false, {});
        }
        EXPECT_FALSE(pager.finished());
        EXPECT_FALSE(pager.failed());
        EXPECT_EQ(pager.unreachedSeconds(), c.unreached);
        EXPECT_EQ(pager.transactionCount(), 130u);
        // On below the second, and never back above it.
        const Request next = pager.nextRequest();
        EXPECT_EQ(next.transactionClass, u"All");
        EXPECT_EQ(next.startDate, kStart);
        // One second below the crowded one, so that second is not asked for again.
        EXPECT_EQ(next.endDate, crowded - kSecond);
        pager.takePage({at(crowded - 5 * kSecond, "older")});
        // The oldest result is 5 s below the crowded second, and 300 s more would lead back above
        // it. The step is therefore held at the second just below, or the crowded second would be
        // split all over again.
        EXPECT_EQ(pager.requestEndDate(), crowded - kSecond);
        EXPECT_EQ(pager.lastUsedEndDate(), crowded - 5 * kSecond);
    }
}

TEST(QVTransactionSearchPager, NoAnswerWhileAskingASecondAgainFailsTheSearch)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    pager.takePage(inOneSecond(kEnd - kSecond, 100, "C"));
    // Neither success nor an error code: this counts as no answer, and the search fails even
    // though it was only asking for one class.
    EXPECT_EQ(pager.takeEmptyPage(false, false, {}), QVTransactionSearchPager::EmptyPageEnd::Failed);
    EXPECT_TRUE(pager.finished());
    EXPECT_TRUE(pager.failed());
}

TEST(QVTransactionSearchPager, ACrowdedSecondAtTheStartEndsTheSearchAfterIt)
{
    QVTransactionSearchPager pager(kStart, kEnd);
    // The crowded second is the start date itself, so once its classes are done nothing older
    // remains to be asked for.
    pager.takePage(inOneSecond(kStart, 100, "C"));
    for (qsizetype i = 0; i < QVTransactionSearchPager::splitClasses().size(); ++i)
        pager.takeEmptyPage(true, false, {});
    EXPECT_TRUE(pager.finished());
    EXPECT_FALSE(pager.failed());
}

// Whole searches against a simulated PayPal: what one second holds beyond a page is found through
// the classes, everything older too, and a service that ignores the dates cannot keep it going.
TEST(QVTransactionSearchPager, SearchesAgainstASimulatedService)
{
    const qint64 crowded = kEnd - 3600 * kSecond;
    // Builds 20 recent results, the crowd in one second, and 200 older ones in pairs a minute
    // apart. Without the crowd that is 220, so the expected totals follow: 130 more give 350, and
    // 100 more give 320.
    auto history = [&](int crowd, bool oneClass) {
        std::vector<SimulatedTransaction> data; // newest first
        for (int i = 0; i < 20; ++i)
            data.push_back({at(kEnd - qint64(i) * 7 * kSecond, QByteArray("N" + QByteArray::number(i)).constData()),
                            QStringLiteral("Received")});
        static const char* const kClasses[] = {"Received", "Sent", "Refund", "MassPay", "Fee"};
        for (int i = 0; i < crowd; ++i)
            data.push_back({at(crowded, QByteArray("C" + QByteArray::number(i)).constData()),
                            QString::fromLatin1(oneClass ? "MassPay" : kClasses[i % 5])});
        for (int i = 0; i < 200; ++i)
            data.push_back({at(crowded - kSecond - qint64(i / 2) * 60 * kSecond,
                               QByteArray("O" + QByteArray::number(i)).constData()),
                            QStringLiteral("Sent")});
        return data;
    };
    struct Case {
        const char* what;
        int crowd;
        bool oneClass, warn;
        std::size_t found;
        std::vector<Unreached> unreached;
    };
    // With five classes, 130 results are 26 per class and fit easily. In a single class only 100
    // of the 130 can be listed, giving 20 + 100 + 200 = 320. With 600 there are 120 per class, of
    // which 100 come back, giving 20 + 500 + 200 = 720. The second is then reported as unreached,
    // but the search itself has not failed.
    const Case cases[] = {
        {"130 in one second of several classes", 130, false, false, 350, {}},
        {"the same with the 11002 warning", 130, false, true, 350, {}},
        {"exactly 100 in one second", 100, false, false, 320, {}},
        {"130 in one second of one class", 130, true, true, 320, {{crowded, 100}}},
        // Each class cut at 100 of its 120: the first 500 of the second are listed.
        {"600 in one second of several classes", 600, false, false, 720, {{crowded, 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = history(c.crowd, c.oneClass);
        const Walk w = walk([&](const Request& r, int) { return answer(data, r, c.warn); });
        EXPECT_TRUE(w.done);
        EXPECT_FALSE(w.pager.failed());
        EXPECT_EQ(w.pager.transactionCount(), c.found);
        EXPECT_EQ(w.pager.unreachedSeconds(), c.unreached);
    }

    // Bad services: the same page whatever is asked, full over several seconds or in one second.
    std::vector<Entry> spanning;
    for (int i = 0; i < 100; ++i)
        spanning.push_back(at(kEnd - qint64(i) * kSecond, QByteArray("S" + QByteArray::number(i)).constData()));
    // The first page is caught in the walk back. The second passes through the class requests
    // first, and is caught when the pager asks below that second and gets the same results again.
    for (const auto& page : {spanning, inOneSecond(kEnd - kSecond, 100, "C")}) {
        const Walk w = walk([&](const Request&, int) { return SimulatedAnswer{page, false}; });
        EXPECT_TRUE(w.done);
        EXPECT_TRUE(w.pager.failed());
        // Far below the 10,000 calls at which walk gives up, so the end comes from the pager and
        // not from that limit.
        EXPECT_LT(w.calls, 30);
        EXPECT_EQ(w.pager.transactionCount(), 100u);
    }
}
