#pragma once
// The paging rules of one transaction search, apart from the calls: PayPal answers a search with
// one page of the newest results before the request's end date, so the search walks the end date
// back to the oldest timestamp of each page until a page no longer moves it or comes back empty.
// A page is at most 100 results and timestamps are whole seconds, so a full page whose results all
// share one second cannot be paged past by its timestamps: that second is asked again once per
// transaction class, and the walk goes on below it. A second the classes cannot cover is kept as
// unreached. A full page that lies outside the asked range (the same page answered again) ends the
// search as failed rather than looping. Times are microseconds since the epoch (UTC).

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

class QVTransactionSearchPager {
public:
    struct Entry {
        qint64 timestamp = 0; // kNoTime when the result has none
        QString transactionID;
    };

    struct PageOutcome {
        std::vector<std::size_t> newResults; // indexes into the page, in page order
        std::vector<std::size_t> withoutID;  // results without a transaction ID: never posted or fetched
        bool cancelled = false;              // stopped inside the page; nothing of it is to be posted
        bool done = false;                   // the search ends after this page
    };

    // What the next call asks for.
    struct Request {
        qint64 startDate = 0;
        qint64 endDate = 0;
        QString transactionClass;
    };

    // A second of which PayPal listed some transactions but not provably all.
    struct UnreachedSecond {
        qint64 second = 0; // its first microsecond
        int listed = 0;    // distinct transactions of it that were listed
        bool operator==(const UnreachedSecond&) const = default;
    };

    enum class EmptyPageEnd { Regular, Ignored11002, Failed };

    QVTransactionSearchPager(qint64 startDate, qint64 endDate);

    qint64 startDate() const { return m_startDate; }
    // The EndDate of the next request while walking back.
    qint64 requestEndDate() const { return m_requestEndDate; }
    // The earliest end date set so far.
    qint64 lastUsedEndDate() const { return m_lastUsedEndDate; }
    Request nextRequest() const;

    // A page with at least one result. isCancelled is asked before each result; truncated: PayPal
    // warned that the answer was cut (11002), which makes the page full whatever its size.
    PageOutcome takePage(const std::vector<Entry>& page, const std::function<bool()>& isCancelled = {},
                         bool truncated = false);
    // A page without results (or without a parsed answer). While walking back the search ends in
    // every case; a second asked again per class goes on with the next class unless no answer came.
    EmptyPageEnd takeEmptyPage(bool ackIsSuccess, bool hasErrors, const QString& firstErrorCode);

    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }
    // The service answered a full page outside the asked range, so the walk could not go on.
    bool answeredOutsideRange() const { return m_outsideRange; }
    // Newest first.
    const std::vector<UnreachedSecond>& unreachedSeconds() const { return m_unreached; }
    // Every ID seen, each once, in the order first seen (the order the results were stored in, so
    // that the detail records update the store's records in that order too).
    QStringList transactionIDs() const { return m_order; }
    std::size_t transactionCount() const { return std::size_t(m_seen.size()); }

    // The classes one crowded second is asked for again; "All" and "BalanceAffecting" would only
    // answer the same full page.
    static const QStringList& splitClasses();

    static constexpr qint64 kNoTime = std::numeric_limits<qint64>::max();
    static constexpr qint64 kSecond = 1'000'000;
    static constexpr qint64 kHalfSecond = 500'000;
    static constexpr qint64 kStepBack = 300'000'000; // 300 s
    static constexpr std::size_t kPageSize = 100;

private:
    bool takeID(const Entry& entry, std::size_t index, PageOutcome& outcome);
    PageOutcome takeWalkPage(const std::vector<Entry>& page, const std::function<bool()>& isCancelled, bool full);
    PageOutcome takeSplitPage(const std::vector<Entry>& page, const std::function<bool()>& isCancelled, bool full);
    void nextSplitClass();
    void finishSplit();
    bool goesOnFrom(qint64 endDate) const { return endDate + kHalfSecond >= m_startDate; }

    qint64 m_startDate;
    qint64 m_requestEndDate;
    qint64 m_lastUsedEndDate;
    qint64 m_ceiling = kNoTime; // everything later has been walked or split
    QSet<QString> m_seen;
    QStringList m_order;
    bool m_failed = false;
    bool m_finished = false;
    bool m_outsideRange = false;

    // The second being asked again per class.
    bool m_splitting = false;
    qint64 m_splitSecond = 0;
    qsizetype m_splitClass = 0;
    bool m_splitIncomplete = false;
    QSet<QString> m_splitListed;  // IDs listed with a timestamp in that second
    QSet<QString> m_splitCovered; // IDs the class pages brought
    std::vector<UnreachedSecond> m_unreached;
};
