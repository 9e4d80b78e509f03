#include "sync/QVTransactionSearchPager.h"

#include <algorithm>

namespace {

qint64 secondOf(qint64 timestamp)
{
    const qint64 rest = timestamp % QVTransactionSearchPager::kSecond;
    return rest < 0 ? timestamp - rest - QVTransactionSearchPager::kSecond : timestamp - rest;
}

} // namespace

QVTransactionSearchPager::QVTransactionSearchPager(qint64 startDate, qint64 endDate)
    : m_startDate(startDate), m_requestEndDate(endDate), m_lastUsedEndDate(endDate)
{
}

const QStringList& QVTransactionSearchPager::splitClasses()
{
    static const QStringList kClasses = {
        QStringLiteral("Sent"),       QStringLiteral("Received"),     QStringLiteral("MassPay"),
        QStringLiteral("MoneyRequest"), QStringLiteral("FundsAdded"), QStringLiteral("FundsWithdrawn"),
        QStringLiteral("PayPalDebitCard"), QStringLiteral("Referral"), QStringLiteral("Fee"),
        QStringLiteral("Subscription"), QStringLiteral("Dividend"),   QStringLiteral("Billpay"),
        QStringLiteral("Refund"),     QStringLiteral("CurrencyConversions"), QStringLiteral("BalanceTransfer"),
        QStringLiteral("Reversal"),   QStringLiteral("Shipping"),     QStringLiteral("ECheck")};
    return kClasses;
}

QVTransactionSearchPager::Request QVTransactionSearchPager::nextRequest() const
{
    if (m_splitting)
        return {m_splitSecond, m_splitSecond, splitClasses().at(m_splitClass)};
    return {m_startDate, m_requestEndDate, QStringLiteral("All")};
}

bool QVTransactionSearchPager::takeID(const Entry& entry, std::size_t index, PageOutcome& outcome)
{
    // Its time still counts, but without an ID there is nothing to store or fetch.
    if (entry.transactionID.isEmpty()) {
        outcome.withoutID.push_back(index);
        return false;
    }
    if (m_seen.contains(entry.transactionID))
        return false;
    m_seen.insert(entry.transactionID);
    m_order.append(entry.transactionID);
    outcome.newResults.push_back(index);
    return true;
}

QVTransactionSearchPager::PageOutcome QVTransactionSearchPager::takePage(const std::vector<Entry>& page,
                                                                         const std::function<bool()>& isCancelled,
                                                                         bool truncated)
{
    const bool full = truncated || page.size() >= kPageSize;
    PageOutcome outcome = m_splitting ? takeSplitPage(page, isCancelled, full) : takeWalkPage(page, isCancelled, full);
    if (outcome.cancelled) {
        outcome.newResults.clear();
        m_finished = true;
    }
    outcome.done = m_finished;
    return outcome;
}

QVTransactionSearchPager::PageOutcome QVTransactionSearchPager::takeWalkPage(const std::vector<Entry>& page,
                                                                             const std::function<bool()>& isCancelled,
                                                                             bool full)
{
    PageOutcome outcome;
    const qint64 sentEndDate = m_requestEndDate;
    bool moved = false;
    bool moveOn = false;
    bool newIDs = false;
    qint64 oldest = kNoTime;
    qint64 newest = std::numeric_limits<qint64>::min();
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (isCancelled && isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        const Entry& entry = page[i];
        if (entry.timestamp != kNoTime) {
            oldest = std::min(oldest, entry.timestamp);
            newest = std::max(newest, entry.timestamp);
        }
        if (entry.timestamp < m_requestEndDate) {
            m_requestEndDate = entry.timestamp;
            m_lastUsedEndDate = std::min(m_lastUsedEndDate, m_requestEndDate);
            moved = true;
            // Ends once the end date lies more than half a second before the start.
            if (goesOnFrom(m_requestEndDate))
                moveOn = true;
        }
        newIDs = takeID(entry, i, outcome) || newIDs;
    }

    if (full && oldest != kNoTime && secondOf(oldest) == secondOf(newest)) {
        // Every result in one second: PayPal may hold more of it than one page lists, and the
        // walk cannot page past it by time.
        const qint64 second = secondOf(oldest);
        if (second > sentEndDate) {
            m_outsideRange = m_failed = m_finished = true;
            return outcome;
        }
        m_splitting = true;
        m_splitSecond = second;
        m_splitClass = 0;
        m_splitIncomplete = false;
        m_splitListed.clear();
        m_splitCovered.clear();
        for (const Entry& entry : page) {
            if (!entry.transactionID.isEmpty())
                m_splitListed.insert(entry.transactionID);
        }
        m_lastUsedEndDate = std::min(m_lastUsedEndDate, second);
        return outcome;
    }
    if (full && !moved) {
        // A full page that reaches no earlier than the end date asked for: the service did not
        // answer what was asked, and asking again would bring the same.
        if (goesOnFrom(sentEndDate)) {
            m_outsideRange = m_failed = true;
        }
        m_finished = true;
        return outcome;
    }
    m_finished = !moveOn;
    // Results of the page's oldest second may continue on the next page: ask again from a little
    // later, never above a second already split; what comes back twice is dropped above.
    if (newIDs)
        m_requestEndDate = std::min(m_requestEndDate + kStepBack, m_ceiling);
    return outcome;
}

QVTransactionSearchPager::PageOutcome QVTransactionSearchPager::takeSplitPage(const std::vector<Entry>& page,
                                                                              const std::function<bool()>& isCancelled,
                                                                              bool full)
{
    PageOutcome outcome;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (isCancelled && isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        const Entry& entry = page[i];
        takeID(entry, i, outcome);
        if (entry.transactionID.isEmpty())
            continue;
        m_splitCovered.insert(entry.transactionID);
        if (entry.timestamp != kNoTime && secondOf(entry.timestamp) == m_splitSecond)
            m_splitListed.insert(entry.transactionID);
    }
    if (full)
        m_splitIncomplete = true;
    nextSplitClass();
    return outcome;
}

void QVTransactionSearchPager::nextSplitClass()
{
    if (++m_splitClass < splitClasses().size())
        return;
    finishSplit();
}

void QVTransactionSearchPager::finishSplit()
{
    m_splitting = false;
    // Reached when no class was cut and the classes together hold all that was listed of it.
    bool reached = !m_splitIncomplete;
    for (const QString& id : std::as_const(m_splitListed))
        reached = reached && m_splitCovered.contains(id);
    if (!reached)
        m_unreached.push_back({m_splitSecond, int(m_splitListed.size())});
    m_ceiling = m_splitSecond - kSecond;
    m_requestEndDate = m_ceiling;
    m_lastUsedEndDate = std::min(m_lastUsedEndDate, m_requestEndDate);
    m_finished = !goesOnFrom(m_requestEndDate);
}

QVTransactionSearchPager::EmptyPageEnd QVTransactionSearchPager::takeEmptyPage(bool ackIsSuccess, bool hasErrors,
                                                                               const QString& firstErrorCode)
{
    EmptyPageEnd end = EmptyPageEnd::Failed;
    if (ackIsSuccess)
        end = EmptyPageEnd::Regular;
    else if (hasErrors && firstErrorCode == QLatin1String("11002"))
        end = EmptyPageEnd::Ignored11002;
    if (m_splitting && (end != EmptyPageEnd::Failed || hasErrors)) {
        // A class PayPal refuses to search leaves the second open, not the search failed.
        if (end == EmptyPageEnd::Failed)
            m_splitIncomplete = true;
        nextSplitClass();
        return end;
    }
    if (end == EmptyPageEnd::Failed)
        m_failed = true;
    m_finished = true;
    return end;
}
