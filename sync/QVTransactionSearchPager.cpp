#include "sync/QVTransactionSearchPager.h"

QVTransactionSearchPager::QVTransactionSearchPager(qint64 startDate, qint64 endDate)
    : m_startDate(startDate), m_requestEndDate(endDate), m_lastUsedEndDate(endDate)
{
}

QVTransactionSearchPager::PageOutcome QVTransactionSearchPager::takePage(const std::vector<Entry>& page,
                                                                         const std::function<bool()>& isCancelled)
{
    PageOutcome outcome;
    bool moveOn = false;
    bool newIDs = false;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (isCancelled && isCancelled()) {
            outcome.cancelled = true;
            outcome.done = true;
            outcome.newResults.clear();
            return outcome;
        }
        const Entry& entry = page[i];
        if (entry.timestamp < m_requestEndDate) {
            m_requestEndDate = entry.timestamp;
            m_lastUsedEndDate = std::min(m_lastUsedEndDate, m_requestEndDate);
            // Ends once the end date lies more than half a second before the start.
            if (m_requestEndDate + kHalfSecond >= m_startDate)
                moveOn = true;
        }
        // Its time still moves the end date, but without an ID there is nothing to store or fetch.
        if (entry.transactionID.isEmpty()) {
            outcome.withoutID.push_back(i);
            continue;
        }
        if (!m_seen.contains(entry.transactionID)) {
            m_seen.insert(entry.transactionID);
            m_order.append(entry.transactionID);
            outcome.newResults.push_back(i);
            newIDs = true;
        }
    }
    outcome.done = !moveOn;
    // Results of the page's oldest second may continue on the next page: ask again from a little
    // later; what comes back twice is dropped above.
    if (newIDs)
        m_requestEndDate += kStepBack;
    return outcome;
}

QVTransactionSearchPager::EmptyPageEnd QVTransactionSearchPager::takeEmptyPage(bool ackIsSuccess, bool hasErrors,
                                                                               const QString& firstErrorCode)
{
    if (ackIsSuccess)
        return EmptyPageEnd::Regular;
    if (hasErrors && firstErrorCode == QLatin1String("11002"))
        return EmptyPageEnd::Ignored11002;
    m_failed = true;
    return EmptyPageEnd::Failed;
}
