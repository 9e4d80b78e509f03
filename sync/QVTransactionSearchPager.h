#pragma once
// The paging rules of one transaction search, apart from the calls: PayPal answers a search with
// one page of the newest results before the request's end date, so the search walks the end date
// back to the oldest timestamp of each page until a page no longer moves it or comes back empty.
// Times are microseconds since the epoch (UTC).

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <functional>
#include <vector>

class QVTransactionSearchPager {
public:
    struct Entry {
        qint64 timestamp = 0;
        QString transactionID;
    };

    struct PageOutcome {
        std::vector<std::size_t> newResults; // indexes into the page, in page order
        std::vector<std::size_t> withoutID;  // results without a transaction ID: never posted or fetched
        bool cancelled = false;              // stopped inside the page; nothing of it is to be posted
        bool done = false;                   // the search ends after this page
    };

    enum class EmptyPageEnd { Regular, Ignored11002, Failed };

    QVTransactionSearchPager(qint64 startDate, qint64 endDate);

    qint64 startDate() const { return m_startDate; }
    // The EndDate of the next request.
    qint64 requestEndDate() const { return m_requestEndDate; }
    // The earliest end date set so far.
    qint64 lastUsedEndDate() const { return m_lastUsedEndDate; }

    // A page with at least one result. isCancelled is asked before each result.
    PageOutcome takePage(const std::vector<Entry>& page, const std::function<bool()>& isCancelled = {});
    // A page without results (or without a parsed answer); the search ends in every case.
    EmptyPageEnd takeEmptyPage(bool ackIsSuccess, bool hasErrors, const QString& firstErrorCode);

    bool failed() const { return m_failed; }
    // Every ID seen, each once, in the order first seen (the order the results were stored in, so
    // that the detail records update the store's records in that order too).
    QStringList transactionIDs() const { return m_order; }
    std::size_t transactionCount() const { return std::size_t(m_seen.size()); }

    static constexpr qint64 kHalfSecond = 500'000;
    static constexpr qint64 kStepBack = 300'000'000; // 300 s

private:
    qint64 m_startDate;
    qint64 m_requestEndDate;
    qint64 m_lastUsedEndDate;
    QSet<QString> m_seen;
    QStringList m_order;
    bool m_failed = false;
};
