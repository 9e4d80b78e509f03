/*
 * Downloads the update feed on a background task, turns the bytes into releases and chooses among
 * them. fetchReleasesFromURL does the transfer and calls readFeed in the task, which hands back a
 * function that stores the list and tells the delegate. The sorting and choosing methods work on
 * that stored list, so they have nothing to offer before a fetch succeeds or setReleases is
 * called. Whether test releases take part depends on the version string of the running
 * application.
 */
#include "updater/BWUpdaterReleaseController.h"

#include "kit/BWStringFormat.h"
#include "kit/BundleExtensions.h"
#include "kit/DataZlib.h"
#include "platform/Log.h"
#include "soap/BWURLSession.h"
#include "updater/BWUpdaterReleaseParser.h"
#include "updater/BWUpdaterTexts.h"

#include <algorithm>

std::unique_ptr<BWUpdaterReleaseController> BWUpdaterReleaseController::releaseController()
{
    return std::make_unique<BWUpdaterReleaseController>();
}

bool BWUpdaterReleaseController::runningBetaOrAlphaVersion()
{
    return runningBetaOrAlphaVersion(bw::bundle::versionString());
}

bool BWUpdaterReleaseController::runningBetaOrAlphaVersion(const QString& versionString)
{
    // The letters count anywhere in the string and in either case: "3.2b1", "3.2A4" and "4.0pre2"
    // are test versions, "3.2.1" and "3.2rc1" are not.
    return versionString.contains(u'a', Qt::CaseInsensitive) || versionString.contains(u'b', Qt::CaseInsensitive)
        || versionString.contains(QStringLiteral("pre"), Qt::CaseInsensitive);
}

QList<BWUpdaterReleasePtr> BWUpdaterReleaseController::sortedReleases() const
{
    return sortedReleases(runningBetaOrAlphaVersion());
}

QList<BWUpdaterReleasePtr> BWUpdaterReleaseController::sortedReleases(bool includeBetas) const
{
    QList<BWUpdaterReleasePtr> sorted;
    sorted.reserve(m_releases.size());
    for (const BWUpdaterReleasePtr& release : m_releases) {
        if (includeBetas || !release->isBeta)
            sorted.append(release);
    }
    // Stable, so releases of the same build keep their feed order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const BWUpdaterReleasePtr& a, const BWUpdaterReleasePtr& b) {
        // Ascending means that b has the lower build, so a goes first: 120 comes before 100, and
        // unreadable builds come last. Equal builds must yield false here, as the sort requires a
        // strict order.
        return a->compareByBundleVersion(*b) == BWComparisonResult::Ascending;
    });
    return sorted;
}

BWUpdaterReleasePtr BWUpdaterReleaseController::newestRelease() const
{
    // All releases are sorted and the filter is applied in the loop, so the first one that passes
    // is the highest. With a beta of build 130 and a regular release of build 120, a regular
    // installation gets 120. The result is not compared with the installed build and may be the
    // same or older; it is null when nothing passes.
    const QList<BWUpdaterReleasePtr> sorted = sortedReleases(true);
    const bool betas = shouldCheckForBetaReleases();
    for (const BWUpdaterReleasePtr& release : sorted) {
        if (betas || !release->isBeta)
            return release;
    }
    return nullptr;
}

// Works from its arguments alone and touches no controller member, which lets the background task
// call it. A failed outcome carries no releases.
BWUpdaterReleaseController::FeedOutcome BWUpdaterReleaseController::readFeed(
    const QUrl& url, const std::optional<QByteArray>& data, const std::optional<BWError>& transportError,
    const BWUpdaterFeedLimits& limits, bool logResult)
{
    FeedOutcome outcome;
    // The address goes into the log, so user name and password are taken out of it first.
    const QString urlText = url.toString(QUrl::RemoveUserInfo);
    if (!data) {
        outcome.failed = true;
        outcome.error = transportError;
        return outcome;
    }
    bw::data::GzipLimits gzipLimits;
    gzipLimits.maxOutputBytes = limits.maximumInflatedBytes;
    const std::optional<QByteArray> inflated = bw::data::inflateGzipWhilePossible(*data, gzipLimits);
    if (logResult) {
        platform::logInfo(bw::stringWithFormat(QStringLiteral("BWUpdater data length (before unzip): %lu"),
                                               qulonglong(data->size())));
        platform::logInfo(bw::stringWithFormat(QStringLiteral("BWUpdater data length (after unzip): %lu"),
                                               qulonglong(inflated ? inflated->size() : 0)));
        platform::logInfo(bw::stringWithFormat(QStringLiteral("BWUpdater response: %@"),
                                               QString::fromUtf8(inflated.value_or(QByteArray()))));
    }
    // A feed that inflates to nothing fails in the same way as one that cannot be inflated, so the
    // parser is not given empty input.
    if (!inflated || inflated->isEmpty()) {
        platform::logError(bw::stringWithFormat(QStringLiteral("Could not deflate gzip from url %@"), urlText));
        outcome.failed = true;
        outcome.error = bw::error::bw_errorWithLocalizedDescription(BWUpdaterTexts::tr("Could not uncompress data."));
        return outcome;
    }
    BWUpdaterReleaseParser parser(*inflated);
    parser.parse();
    // A parse error alone does not fail the fetch. If three releases were read before the fault,
    // those three are the outcome; only an empty list counts as failure.
    if (!parser.error().isEmpty())
        platform::logInfo(QStringLiteral("Update feed from %1 read up to an error: %2").arg(urlText, parser.error()));
    outcome.releases = parser.parsedReleases();
    if (outcome.releases.isEmpty()) {
        platform::logError(bw::stringWithFormat(QStringLiteral("Got no releases while downloading from URL %@"), urlText));
        outcome.failed = true;
        outcome.error =
            bw::error::bw_errorWithLocalizedDescription(BWUpdaterTexts::tr("Got no releases from update feed."));
    }
    return outcome;
}

void BWUpdaterReleaseController::fetchReleasesFromURL(const QUrl& url, bool logResult)
{
    // Copies are taken before the task starts, so a later setLimits or
    // setAdditionalTrustedCertificates does not affect a fetch already under way.
    const BWUpdaterFeedLimits limits = m_limits;
    const QByteArray trusted = m_trusted;
    bw::updater::BackgroundTask& task = m_task;
    m_task.start([this, &task, url, logResult, limits, trusted]() -> std::function<void()> {
        URLRequest request;
        request.url = url;
        request.additionalTrustedCertificates = trusted;
        auto session = std::make_shared<BWURLSession>(request, nullptr, limits.timeoutForRequest,
                                                      limits.timeoutForResource, limits.timeoutForResource, false, true);
        // This cap counts the bytes as received; the size after inflation has its own limit in
        // readFeed.
        session->setMaximumDataLength(limits.maximumFeedBytes);
        // The hook must be in place before the blocking download below, or a cancellation could
        // not interrupt it. It shares ownership of the session, which therefore lives as long as
        // the hook does.
        task.setCancelHook([session] { session->cancelTaskWithState(BWURLSession::Failed, std::nullopt); });
        BWURLSessionResult result = session->synchronouslyDownloadData();
        // A cancelled fetch returns an empty function: the stored list stays as it is and the
        // delegate is not called.
        if (task.isCancelled())
            return {};
        if (logResult && result.response()) {
            platform::logInfo(bw::stringWithFormat(QStringLiteral("BWUpdater status code: %ld"),
                                                   qint64(result.response()->statusCode)));
        }
        std::optional<BWError> transportError;
        if (const auto& e = result.receivedError())
            transportError = BWError{e->domain, e->code, e->localizedDescription, {}};
        FeedOutcome outcome = readFeed(url, result.receivedData(), transportError, limits, logResult);
        // m_releases and m_delegate are touched only in this returned function, not in the
        // background part above. The delegate is read when the function runs, so one that was
        // reset to null in the meantime hears nothing.
        return [this, outcome = std::move(outcome)] {
            if (outcome.failed) {
                if (m_delegate)
                    m_delegate->releaseControllerDidFailToLoadWithError(*this, outcome.error);
                return;
            }
            // The list is replaced before the delegate is called, so the delegate can ask for
            // newestRelease at once. After a failure the list of the previous fetch remains.
            m_releases = outcome.releases;
            if (m_delegate)
                m_delegate->releaseControllerDidFinishLoading(*this);
        };
    });
}
