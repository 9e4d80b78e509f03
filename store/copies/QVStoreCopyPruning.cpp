#include "store/copies/QVStoreCopyPruning.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kDayMsecs = 86400LL * 1000;

} // namespace

quint64 QVStoreCopyLimit(qint64 maxBackupsDefault)
{
    const quint64 limit = static_cast<quint64>(maxBackupsDefault);
    return limit < 3 ? 14 : limit;
}

QStringList QVStoreCopiesToDelete(std::vector<QVStoreCopyEntry> copies, quint64 limit, qint64 now)
{
    if (static_cast<quint64>(copies.size()) <= limit)
        return {};

    // Newest first; equal dates in name order so that the result does not depend on listing order.
    std::sort(copies.begin(), copies.end(), [](const QVStoreCopyEntry& a, const QVStoreCopyEntry& b) {
        if (a.msecsSinceEpoch != b.msecsSinceEpoch)
            return a.msecsSinceEpoch > b.msecsSinceEpoch;
        return a.fileName < b.fileName;
    });

    // Half the limit, computed in single precision as the rule has always been.
    const quint64 keepNewest = static_cast<quint64>(std::floor(static_cast<float>(limit) * 0.5f));
    std::vector<QVStoreCopyEntry> rest(copies.begin() + static_cast<qsizetype>(keepNewest), copies.end());

    std::vector<bool> keptByDay(rest.size(), false);
    quint64 keptCount = 0;
    const qint64 oldest = rest.back().msecsSinceEpoch;
    if (keepNewest > 0 && now > oldest) {
        // Windows [end - 1 day, end) going back from now. The list is sorted, so the copies newer than a
        // window's end never matter again for the older windows: one index walks down the list.
        qint64 end = now;
        std::size_t next = 0;
        do {
            const qint64 start = end - kDayMsecs;
            while (next < rest.size() && rest[next].msecsSinceEpoch >= end)
                ++next;
            if (next < rest.size() && rest[next].msecsSinceEpoch >= start) {
                keptByDay[next] = true;
                ++keptCount;
                ++next;
            }
            if (keptCount == keepNewest)
                break;
            end = start;
        } while (end > oldest);
    }

    QStringList doomed;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (!keptByDay[i])
            doomed << rest[i].fileName;
    return doomed;
}
