#pragma once
// Fetches the update feed on a thread of its own: a plain GET, gzip inflation while the data is
// compressed, parsing into releases. The delegate hears the outcome on the main thread.

#include "kit/BWError.h"
#include "updater/BackgroundTask.h"
#include "updater/BWUpdaterRelease.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

class BWUpdaterReleaseController;

class BWUpdaterReleaseControllerDelegate {
public:
    virtual ~BWUpdaterReleaseControllerDelegate() = default;
    virtual void releaseControllerDidFinishLoading(BWUpdaterReleaseController& controller) = 0;
    // error is absent when the transport gave neither data nor an error.
    virtual void releaseControllerDidFailToLoadWithError(BWUpdaterReleaseController& controller,
                                                         const std::optional<BWError>& error) = 0;
};

struct BWUpdaterFeedLimits {
    qint64 maximumFeedBytes = 8LL * 1024 * 1024;     // as sent, compressed or not
    qsizetype maximumInflatedBytes = 32 * 1024 * 1024; // per gzip layer
    double timeoutForRequest = 30;                     // longest silence of the server, seconds
    double timeoutForResource = 120;                   // whole fetch, seconds
};

class BWUpdaterReleaseController {
public:
    static std::unique_ptr<BWUpdaterReleaseController> releaseController();
    BWUpdaterReleaseController() = default;
    ~BWUpdaterReleaseController() = default;

    BWUpdaterReleaseControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BWUpdaterReleaseControllerDelegate* delegate) { m_delegate = delegate; }
    void setLimits(const BWUpdaterFeedLimits& limits) { m_limits = limits; }
    // PEM certificates trusted besides the system's (tests with their own CA).
    void setAdditionalTrustedCertificates(const QByteArray& pem) { m_trusted = pem; }

    static bool runningBetaOrAlphaVersion();
    static bool runningBetaOrAlphaVersion(const QString& versionString);
    bool shouldCheckForBetaReleases() const { return runningBetaOrAlphaVersion(); }

    // Starts one fetch; the answer arrives later through the delegate, on the main thread.
    void fetchReleasesFromURL(const QUrl& url, bool logResult);

    QList<BWUpdaterReleasePtr> releases() const { return m_releases; }
    void setReleases(QList<BWUpdaterReleasePtr> releases) { m_releases = std::move(releases); }
    // Highest bundle version first; test releases only while a test release runs.
    QList<BWUpdaterReleasePtr> sortedReleases() const;
    QList<BWUpdaterReleasePtr> sortedReleases(bool includeBetas) const;
    BWUpdaterReleasePtr newestRelease() const;

    // The work of a fetch after the transfer, apart from the network (tests).
    struct FeedOutcome {
        QList<BWUpdaterReleasePtr> releases;
        std::optional<BWError> error;
        bool failed = false;
    };
    static FeedOutcome readFeed(const QUrl& url, const std::optional<QByteArray>& data,
                                const std::optional<BWError>& transportError, const BWUpdaterFeedLimits& limits,
                                bool logResult);

private:
    BWUpdaterReleaseControllerDelegate* m_delegate = nullptr;
    QList<BWUpdaterReleasePtr> m_releases;
    BWUpdaterFeedLimits m_limits;
    QByteArray m_trusted;
    bw::updater::BackgroundTask m_task;
};
