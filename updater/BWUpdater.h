#pragma once
// The process-wide updater: checks the release feed, offers a newer release, downloads it over
// https into a private folder, verifies its Ed25519 signature, unpacks it, puts the new program
// folder in place of the running one and relaunches. Main thread only; the network, the signature
// check and the unpacking run on threads of their own and report back to the main thread.

#include "updater/BWUpdateExtractor.h"
#include "updater/BWUpdaterReleaseController.h"
#include "updater/BWUpdaterWindows.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

inline constexpr const char* kBWUpdaterWillRestartNotification = "updaterWillRestartNotification";
// Names a PEM file of certificates that the feed's and the downloads' certificates may also be issued
// by, for that run only (a local feed with a test CA); unset, only the system's certificates count.
inline constexpr const char* kBWUpdaterCAFileVariable = "QUORVEL_UPDATE_CA_FILE";

// What the updater needs of the running installation and the desktop; the defaults describe this
// process, tests replace parts.
struct BWUpdaterEnvironment {
    QString installationPath;      // the program folder that gets replaced
    QString bundleName;            // the program folder's name inside a release archive
    QString displayName;
    QString versionString;
    QString bundleVersion;
    QString helperPath;            // the fixed helper (privileged install, relaunch), absolute
    QString downloadRoot;          // per-user folder that receives "BrasswickDownloads"
    QByteArray additionalTrustedCertificates;
    BWUpdaterFeedLimits feedLimits;
    qint64 maximumArchiveBytes = 1024LL * 1024 * 1024;
    double downloadTimeoutForRequest = 60;
    BWUpdateExtractorLimits extractorLimits;
    std::function<QDateTime()> now;
    // Starts the relaunch helper for this process; true when it started.
    std::function<bool(qint64 processID, const QString& installationPath, const QString& temporaryFolder)> relaunch;
    std::function<void()> terminate; // the application's normal quit
    // Runs the privileged install of a downloaded archive with its signature; true on success.
    std::function<bool(const QString& archivePath, const QString& signature)> privilegedInstall;
    // Whether this user may replace the program folder itself (else the privileged install runs).
    std::function<bool(const QString& installationPath)> canWriteInstallation;

    // This process as it is now: its installation, its Info.plist and the trust the environment names.
    static BWUpdaterEnvironment forRunningProgram();
    // The privileged install: pkexec (absolute path) runs helper (absolute path) "install ARCHIVE SIGNATURE";
    // the helper takes its key and its destination from its own installation.
    static std::function<bool(const QString&, const QString&)> privilegedInstallThrough(const QString& pkexec,
                                                                                         const QString& helper);
};

class BWUpdater : public BWUpdaterReleaseControllerDelegate, public BWUpdateExtractorDelegate {
public:
    static BWUpdater& sharedUpdaterForSandboxedApp(bool sandboxed);
    static BWUpdater& sharedBWUpdater();
    // The windows the shared updater uses (set by the application; tests set scripted ones).
    static void setSharedWindows(std::shared_ptr<BWUpdaterWindows> windows);

    BWUpdater(BWUpdaterEnvironment environment, std::shared_ptr<BWUpdaterWindows> windows);
    ~BWUpdater() override;
    BWUpdater(const BWUpdater&) = delete;
    BWUpdater& operator=(const BWUpdater&) = delete;

    // Feed query.
    static std::optional<QUrl> urlByAddingParameters(const QString& feedURL);
    static QString hashedMACAddress();
    static QString architecture();

    // Entry points of the application.
    void eventuallyCheckForUpdatesInBackground();
    void checkForUpdates();
    void checkForUpdatesInBackground() { checkForUpdatesAndNotify(false); }
    void checkForUpdatesAndNotify(bool interactive);

    bool updateInProgress() const { return m_updateInProgress; }
    bool verbose() const { return m_verbose; }
    bool sandboxed() const { return m_sandboxed; }
    void setSandboxed(bool sandboxed) { m_sandboxed = sandboxed; }
    bool logUpdateXML() const { return m_logUpdateXML; }
    BWUpdaterReleasePtr newestRelease() const { return m_newestRelease; }
    QString downloadPath() const { return m_downloadPath; }
    const BWUpdaterEnvironment& environment() const { return m_env; }
    BWUpdaterEnvironment& environment() { return m_env; }
    BWUpdaterWindows& windows() { return *m_windows; }
    BWUpdaterStatusPanel* statusPanel() const { return m_statusPanel.get(); }
    BWUpdateAlert* updateAlert() const { return m_updateAlert.get(); }

    // Release controller delegate.
    void releaseControllerDidFinishLoading(BWUpdaterReleaseController& controller) override;
    void releaseControllerDidFailToLoadWithError(BWUpdaterReleaseController& controller,
                                                 const std::optional<BWError>& error) override;

    // Alert flow.
    void showUpdatePanel();
    QString updateButtonTitleForUpdateAlert() const;
    void updateAlertFinishedWithChoice(const BWUpdateAlert* alert, int choice);
    void showUpdateErrorAlertWithInfo(const QString& text);

    // Download and installation.
    bool canRunAutoupdate() const;
    bool isAutomaticallyUpdating() const;
    void beginDownload();
    void startDownloadTask();
    QString temporaryDownloadDirectory();
    void cancelDownload();
    void downloadErrorOccurred(const QString& operation, const QString& description);
    void abandonUpdate();
    void mountDownload();
    void extractorDidFinish(BWUpdateExtractor& extractor) override;
    void extractorDidFail(BWUpdateExtractor& extractor) override;
    void installAndRestart();
    QString downloadedApplicationPath();
    void restartCurrentApplication();

    // The name the downloaded archive is stored under in the download folder: ours, never the server's.
    static constexpr const char* kDownloadFileName = "archive";

private:
    struct DownloadOutcome;
    void finishDownload(const DownloadOutcome& outcome);
    bool showsErrors() const { return m_verbose; }
    bool canWriteInstallationFolder() const;
    void detachMountedImage();

    BWUpdaterEnvironment m_env;
    std::shared_ptr<BWUpdaterWindows> m_windows;
    bool m_updateInProgress = false;
    bool m_logUpdateXML = false;
    bool m_verbose = false;
    bool m_sandboxed = false;
    BWUpdaterReleasePtr m_newestRelease;
    QString m_downloadPath;
    QString m_downloadDirectory;
    QString m_mountedImage; // mount point of an attached release image
    std::unique_ptr<BWUpdaterStatusPanel> m_statusPanel;
    std::unique_ptr<BWUpdateAlert> m_updateAlert;
    std::unique_ptr<BWUpdaterReleaseController> m_releaseController;
    std::unique_ptr<BWUpdateExtractor> m_extractor;
    std::unique_ptr<bw::updater::BackgroundTask> m_download;
    quint64 m_downloadGeneration = 0;
    // Work posted to the main thread holds a weak reference and does nothing once the updater is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
