// The update feed (untrusted bytes from the network): inflation and parsing never crash, and the
// release choice's comparisons stay consistent for whatever the feed holds.
#include "updater/BWUpdaterReleaseController.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    BWUpdaterFeedLimits limits;
    limits.maximumInflatedBytes = 1 << 20;
    const auto outcome =
        BWUpdaterReleaseController::readFeed(QUrl(QStringLiteral("https://example.invalid/feed")), input, std::nullopt,
                                             limits, false);
    if (outcome.failed != outcome.releases.isEmpty())
        std::abort();
    BWUpdaterReleaseController controller;
    controller.setReleases(outcome.releases);
    const auto sorted = controller.sortedReleases(true);
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        if (sorted[i - 1]->compareByBundleVersion(*sorted[i]) == BWComparisonResult::Descending)
            std::abort(); // not highest first
    }
    return 0;
}
