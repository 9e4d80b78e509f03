#pragma once
// The choices of the download-range sheet and what each asks for, without a window: the sentence
// shown under the pop-up and the dates answered at OK.

#include "store/persistence/Value.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// The pop-up's tags.
enum QVDownloadRangeTag : int {
    kQVDownloadRangeAll = 0,
    kQVDownloadRangeDay = 1,
    kQVDownloadRangeWeek = 2,
    kQVDownloadRangeMonth = 3,
    kQVDownloadRangeYear = 4,
    kQVDownloadRangeBetweenDates = 5,
    kQVDownloadRangeSinceLastDownload = 6,
};

// What the sheet answers its opener.
struct QVDownloadRangeAnswer {
    int returnCode = 0;                     // 1 OK, 0 Cancel
    std::optional<store::Timestamp> startDate; // nothing for "since the last download" and Cancel
    std::optional<store::Timestamp> endDate;   // nothing means now
    bool sinceLastDownload = false;
    bool selectedAccountsOnly = false;
};

class QVDownloadRange {
    Q_DECLARE_TR_FUNCTIONS(QVDownloadRange)

public:
    struct Choice {
        int tag;
        QString title; // the pop-up item
    };
    // The pop-up's items in menu order.
    static QList<Choice> choices();

    // The sentence under the pop-up; empty for a tag above 6.
    static QString descriptionForTag(int tag);

    // The answer for OK with the chosen tag. pickerStart and pickerEnd are the two date pickers (used
    // for tag 5 only, passed on unchanged even when the start lies after the end).
    static QVDownloadRangeAnswer answerForOk(int tag, store::Timestamp now, store::Timestamp pickerStart,
                                             store::Timestamp pickerEnd, bool selectedAccountsOnly);
    static QVDownloadRangeAnswer answerForCancel(bool selectedAccountsOnly);

    // The pickers' dates when nothing is remembered: 91 days ago and now.
    static store::Timestamp defaultStartDate(store::Timestamp now);
};
