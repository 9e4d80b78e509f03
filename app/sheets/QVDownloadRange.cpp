/*
 * Turns the tag chosen in the range pop-up into its description and into the answer that the
 * download code acts on. The present time is passed in and never read from a clock here, so equal
 * arguments give equal ranges. Ranges counted back from now set a start and leave the end unset.
 */
#include "app/sheets/QVDownloadRange.h"

#include "store/preferences/QVPreferencesManager.h"

namespace {

constexpr qint64 kMicroseconds = 1'000'000;

// Timestamps count microseconds. One day is 86400 × 1,000,000 = 86,400,000,000, which needs 64
// bits.
store::Timestamp secondsBefore(store::Timestamp now, qint64 seconds)
{
    return store::Timestamp{now.microseconds - seconds * kMicroseconds};
}

} // namespace

// The order is that of the pop-up. Each title carries its tag, so a choice must be identified by
// tag and not by position.
QList<QVDownloadRange::Choice> QVDownloadRange::choices()
{
    return {
        {kQVDownloadRangeSinceLastDownload, tr("Since the last download")},
        {kQVDownloadRangeDay, tr("Last day")},
        {kQVDownloadRangeWeek, tr("Last week")},
        {kQVDownloadRangeMonth, tr("Last 31 days")},
        {kQVDownloadRangeYear, tr("Last 365 days")},
        {kQVDownloadRangeAll, tr("All transactions")},
        {kQVDownloadRangeBetweenDates, tr("Between two dates")},
    };
}

QString QVDownloadRange::descriptionForTag(int tag)
{
    switch (tag) {
    case kQVDownloadRangeAll:
        return tr("Quorvel will download all transactions available. This may take a long time.");
    case kQVDownloadRangeDay:
        return tr("Quorvel will download all transactions that are younger than one day.");
    case kQVDownloadRangeWeek:
        return tr("Quorvel will download all transactions that are younger than one week.");
    case kQVDownloadRangeMonth:
        return tr("Quorvel will download all transactions that are younger than one month.");
    case kQVDownloadRangeYear:
        return tr("Quorvel will download all transactions that are younger than one year.");
    case kQVDownloadRangeBetweenDates:
        return tr("Quorvel will download all transactions that occurred between the dates below.");
    case kQVDownloadRangeSinceLastDownload:
        return tr("Quorvel will download all transactions since the last download.");
    // An unknown tag gets no description, although answerForOk still gives it a range of 31 days.
    default:
        return {};
    }
}

QVDownloadRangeAnswer QVDownloadRange::answerForOk(int tag, store::Timestamp now, store::Timestamp pickerStart,
                                                   store::Timestamp pickerEnd, bool selectedAccountsOnly)
{
    QVDownloadRangeAnswer answer;
    answer.returnCode = 1;
    answer.selectedAccountsOnly = selectedAccountsOnly;
    switch (tag) {
    case kQVDownloadRangeSinceLastDownload:
        // Leaves startDate unset, because the start differs by account and is looked up when the
        // download begins.
        answer.sinceLastDownload = true;
        return answer;
    case kQVDownloadRangeBetweenDates:
        answer.startDate = pickerStart;
        answer.endDate = pickerEnd;
        return answer;
    case kQVDownloadRangeAll:
        answer.startDate = QVPreferencesManager::oldestSupportedDate();
        return answer;
    case kQVDownloadRangeDay:
        answer.startDate = secondsBefore(now, 86400);
        return answer;
    case kQVDownloadRangeWeek:
        // 7 × 86400 seconds.
        answer.startDate = secondsBefore(now, 604800);
        return answer;
    case kQVDownloadRangeYear:
        // 365 × 86400 seconds, whether or not a leap day falls within the range.
        answer.startDate = secondsBefore(now, 31536000);
        return answer;
    default: // 3 and anything above 6 (negative tags are never in the pop-up)
        // 31 × 86400 seconds. The month choice has no case of its own and is handled here, so a
        // new tag without a case would also get 31 days.
        answer.startDate = secondsBefore(now, 2678400);
        return answer;
    }
}

// Leaves returnCode at its default, which is what tells this answer from an accepted one; the
// choice of accounts is still passed on.
QVDownloadRangeAnswer QVDownloadRange::answerForCancel(bool selectedAccountsOnly)
{
    QVDownloadRangeAnswer answer;
    answer.selectedAccountsOnly = selectedAccountsOnly;
    return answer;
}

store::Timestamp QVDownloadRange::defaultStartDate(store::Timestamp now)
{
    // 91 × 86400 seconds, so the default start lies 13 weeks before now.
    return secondsBefore(now, 7862400);
}
