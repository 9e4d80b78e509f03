/*
 * Takes one update from the feed query to the relaunch: it picks a release, asks or proceeds
 * silently, downloads and verifies on a worker, unpacks to inspect the program, installs and
 * restarts. m_updateInProgress keeps a second run out until the current one ends, and
 * abandonUpdate() is the shared way out after trouble. m_verbose separates interactive runs from
 * silent ones and decides whether errors are shown. Late callbacks are recognised by comparing the
 * sender with the current object, or a download's generation with the current number.
 */
#include "updater/BWUpdater.h"

#include "kit/BWCopyMacAddress.h"
#include "kit/BWCustomizableAlert.h"
#include "kit/BWMacOSXVersion.h"
#include "kit/BWStringFormat.h"
#include "kit/BundleExtensions.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "soap/BWURLSession.h"
#include "soap/URLRequest.h"
#include "updater/BWReadOnlyImage.h"
#include "updater/BWSignedInstall.h"
#include "updater/BWUpdateSignature.h"
#include "updater/BWUpdaterPreferencesManager.h"
#include "updater/BWUpdaterTexts.h"
#include "updater/BWUpdaterXPCService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

#include <unistd.h>

#include <utility>

namespace {

// The holder is made on first use, so windows can be set before the shared updater exists and are
// then picked up by its constructor.
std::shared_ptr<BWUpdaterWindows>& sharedWindows()
{
    static std::shared_ptr<BWUpdaterWindows> windows;
    return windows;
}

// An existing folder is accepted and its permissions are tightened as well. Only the last folder
// of the path is restricted; parents made along the way keep their default permissions.
bool makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Whether a program folder may be written by this user: the folder and the one that holds it.
bool canWriteInstallation(const QString& path)
{
    const QFileInfo info(path);
    // Making or renaming entries in a folder takes both write and search permission. An
    // installation folder that does not exist yet passes if its parent does.
    return access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) == 0
        && (!info.exists() || access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0);
}

} // namespace

// Carries the result of a download from the worker to finishDownload(). It is copied into the
// closure, so the two threads share no object.
struct BWUpdater::DownloadOutcome {
    // Compared with m_downloadGeneration on arrival; an outcome with another number is dropped.
    quint64 generation = 0;
    QString operation;   // where it failed
    QString error;       // empty on success
    // Filled only after the signature check has passed.
    QString archivePath;
};

// ----- environment ---------------------------------------------------------------------------------

BWUpdaterEnvironment BWUpdaterEnvironment::forRunningProgram()
{
    BWUpdaterEnvironment env;
    env.installationPath = platform::Bundle::mainBundle().bundlePath();
    env.bundleName = bw::bundle::bundleName();
    env.displayName = bw::bundle::bundleDisplayName();
    env.versionString = bw::bundle::versionString();
    env.bundleVersion = bw::bundle::bundleVersion();
    // The helper is expected inside the installation folder, beside the program's own files.
    env.helperPath = QFileInfo(env.installationPath + QStringLiteral("/quorvel-update-helper")).absoluteFilePath();
    env.downloadRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/'
        + (env.bundleName.isEmpty() ? QStringLiteral("Quorvel") : env.bundleName);
    env.now = [] { return QDateTime::currentDateTimeUtc(); };
    env.additionalTrustedCertificates = additionalTrustedCertificatesNamedBy(kBWUpdaterCAFileVariable);
    const QString helper = env.helperPath;
    // The helper's path is captured by value, so the function stays usable after the environment
    // has been moved into an updater. A detached start lets the helper outlive this process, whose
    // end it has to wait for.
    env.relaunch = [helper](qint64 pid, const QString& installation, const QString& temporary) {
        return QProcess::startDetached(helper, {QStringLiteral("relaunch"), QString::number(pid), installation,
                                                temporary});
    };
    // Queued, so the caller finishes its own work before the event loop handles the quit.
    env.terminate = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                                   Qt::QueuedConnection); };
    env.privilegedInstall = privilegedInstallThrough(QStringLiteral("/usr/bin/pkexec"), helper);
    return env;
}

// The returned function blocks its caller until pkexec ends, and a true result means the helper
// ran and reported success.
std::function<bool(const QString&, const QString&)>
BWUpdaterEnvironment::privilegedInstallThrough(const QString& pkexec, const QString& helper)
{
    return [pkexec, helper](const QString& archive, const QString& signature) {
        if (!QFileInfo(pkexec).isExecutable()) {
            platform::logError(QStringLiteral("%1 is not installed; cannot install with administrator rights").arg(pkexec));
            return false;
        }
        QProcess process;
        process.setProgram(pkexec);
        process.setArguments({helper, QStringLiteral("install"), archive, signature});
        process.setProcessEnvironment(QProcessEnvironment()); // nothing of ours reaches the privileged side
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        // Read-only, so the forwarded output channels stay as configured; input is the null device.
        process.start(QIODevice::ReadOnly);
        // There is no time limit, as the user may take long over the password. A dismissed dialog
        // makes pkexec end with a code other than 0, which counts as failure like a crash or a
        // failed start.
        return process.waitForStarted() && process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
}

// ----- shared instance -----------------------------------------------------------------------------

BWUpdater& BWUpdater::sharedBWUpdater()
{
    QV_ASSERT_MAIN_THREAD();
    static BWUpdater updater(BWUpdaterEnvironment::forRunningProgram(), sharedWindows());
    return updater;
}

// There is one updater for the whole process, so this changes the mode for everyone who uses it.
BWUpdater& BWUpdater::sharedUpdaterForSandboxedApp(bool sandboxed)
{
    QV_ASSERT_MAIN_THREAD();
    BWUpdater& updater = sharedBWUpdater();
    updater.setSandboxed(sandboxed);
    return updater;
}

void BWUpdater::setSharedWindows(std::shared_ptr<BWUpdaterWindows> windows)
{
    QV_ASSERT_MAIN_THREAD();
    // The holder is filled before sharedBWUpdater() is called, because that call may construct the
    // updater from it.
    sharedWindows() = windows;
    // The shared updater may exist already.
    sharedBWUpdater().m_windows = std::move(windows);
}

BWUpdater::BWUpdater(BWUpdaterEnvironment environment, std::shared_ptr<BWUpdaterWindows> windows)
    : m_env(std::move(environment)), m_windows(std::move(windows))
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTimeUtc(); };
}

BWUpdater::~BWUpdater()
{
    QV_ASSERT_MAIN_THREAD();
    // The worker and the extractor hold pointers to this object, so they go before its other
    // parts. The image is detached last, since a job still reading from it would keep it busy.
    m_download.reset();
    m_extractor.reset();
    m_releaseController.reset();
    detachMountedImage();
}

// ----- feed query ----------------------------------------------------------------------------------

QString BWUpdater::hashedMACAddress()
{
    const std::optional<QByteArray> address = BWCopyMacAddress();
    // Without a usable address the result is empty, and the query then leaves the UUID parameter
    // out. Otherwise it is 40 hexadecimal digits.
    if (!address || address->isEmpty() || *address == QByteArray(address->size(), '\0'))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(*address, QCryptographicHash::Sha1).toHex());
}

QString BWUpdater::architecture()
{
    // Tells what the program was built for, which can differ from the processor it runs on.
    return QSysInfo::buildCpuArchitecture() == u"x86_64" ? QStringLiteral("x86_64") : QSysInfo::buildCpuArchitecture();
}

std::optional<QUrl> BWUpdater::urlByAddingParameters(const QString& feedURL)
{
    QUrl url(feedURL, QUrl::StrictMode);
    // Only https: the feed decides what is offered, so nobody on the way may change it.
    if (feedURL.isEmpty() || !url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
        platform::logError(bw::stringWithFormat(QStringLiteral("Wrong URL for updater %@"), feedURL));
        return std::nullopt;
    }
    QUrlQuery query;
    // Empty values are left out unless always is set. Values are encoded before they are added, so
    // a name such as "A&B" travels as "A%26B" and does not split into two parameters.
    auto add = [&query](const QString& name, const QString& value, bool always = false) {
        if (always || !value.isEmpty())
            query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("GZIP"), QStringLiteral("1"), true);
    add(QStringLiteral("UUID"), hashedMACAddress());
    add(QStringLiteral("APPLICATION"), bw::bundle::bundleDisplayName());
    add(QStringLiteral("APP_VERSION"), bw::bundle::versionInfo());
    add(QStringLiteral("APP_BUNDLE_VERSION"), bw::bundle::bundleVersion());
    // The program ships its English texts only.
    add(QStringLiteral("APP_LANGUAGE"), QStringLiteral("en"), true);
    // These two details about the system are sent only if the user's preference allows it.
    if (BWUpdaterPreferencesManager::shouldIncludeSystemInformationForUpdates()) {
        add(QStringLiteral("SYS_VERSION"),
            BWMacOSXVersion::operatingSystemVersionToString(BWMacOSXVersion::runningVersion()));
        add(QStringLiteral("ARCHITECTURE"), architecture());
    }
    // This replaces the whole query, so parameters already present in the configured feed address
    // are lost.
    url.setQuery(query);
    return url;
}

// ----- checks --------------------------------------------------------------------------------------

void BWUpdater::eventuallyCheckForUpdatesInBackground()
{
    QV_ASSERT_MAIN_THREAD();
    const QDateTime now = m_env.now();
    if (const auto last = BWUpdaterPreferencesManager::lastVersionCheckDate()) {
        // secsTo is negative for a past date, and 43200 seconds are 12 hours. A check 3 hours ago
        // gives -10800, which is greater than -43200, so nothing happens; one 13 hours ago gives
        // -46800 and a new check may start.
        if (now.secsTo(*last) > -43200)
            return;
    }
    // This tests whether an answer is stored, not whether it is yes. The question therefore comes
    // up once, and a stored no is respected without asking again.
    if (!BWUpdaterPreferencesManager::checkForUpdates()) {
        const long answer = BWRunAlertPanel(
            BWUpdaterTexts::tr("Check for new versions on launch?"),
            BWUpdaterTexts::tr("Would you like %@ to check for new versions on launch?"),
            BWUpdaterTexts::tr("Yes"), BWUpdaterTexts::tr("No"), QString(), m_env.displayName);
        BWUpdaterPreferencesManager::setCheckForUpdates(answer == kBWAlertFirstButtonReturn);
    }
    if (BWUpdaterPreferencesManager::checkForUpdates().value_or(false)) {
        // Stored before the check starts, so a failed check also waits 12 hours for the next
        // automatic attempt.
        BWUpdaterPreferencesManager::setLastVersionCheckDate(now);
        checkForUpdatesInBackground();
    }
}

void BWUpdater::checkForUpdates()
{
    QV_ASSERT_MAIN_THREAD();
    checkForUpdatesAndNotify(true);
}

void BWUpdater::checkForUpdatesAndNotify(bool interactive)
{
    QV_ASSERT_MAIN_THREAD();
    // A silent request gives way to the running update. An interactive one brings forward whatever
    // window that update has, or says that it is running. m_verbose is left alone, as it belongs
    // to the running update.
    if (m_updateInProgress) {
        if (!interactive)
            return;
        if (m_windows)
            m_windows->beep();
        if (m_statusPanel && m_statusPanel->isVisible())
            m_statusPanel->bringToFront();
        else if (m_updateAlert && m_updateAlert->isVisible())
            m_updateAlert->bringToFront();
        else
            showUpdateErrorAlertWithInfo(BWUpdaterTexts::tr("An update is already running."));
        return;
    }
    m_verbose = interactive;
    m_updateInProgress = true;
    // The new controller replaces the previous one, so an answer still on its way from the old one
    // fails the identity test in the callbacks.
    m_releaseController = BWUpdaterReleaseController::releaseController();
    m_releaseController->setDelegate(this);
    m_releaseController->setLimits(m_env.feedLimits);
    m_releaseController->setAdditionalTrustedCertificates(m_env.additionalTrustedCertificates);
    const std::optional<QUrl> url = urlByAddingParameters(BWUpdaterPreferencesManager::updateURL());
    // A bad address ends like a failed load, which also clears m_updateInProgress. No error is
    // passed, as urlByAddingParameters() has already logged the address.
    if (!url) {
        releaseControllerDidFailToLoadWithError(*m_releaseController, std::nullopt);
        return;
    }
    m_releaseController->fetchReleasesFromURL(*url, m_logUpdateXML);
}

void BWUpdater::releaseControllerDidFailToLoadWithError(BWUpdaterReleaseController& controller,
                                                        const std::optional<BWError>& error)
{
    QV_ASSERT_MAIN_THREAD();
    // Answers from a controller that has since been replaced are ignored, so they cannot end a
    // newer check.
    if (&controller != m_releaseController.get())
        return;
    if (error)
        platform::logInfo(QStringLiteral("Update feed not read: %1").arg(error->localizedDescription));
    if (showsErrors())
        showUpdateErrorAlertWithInfo(BWUpdaterTexts::tr(
            "An error occurred while downloading the update information. Please try again later."));
    m_updateInProgress = false;
}

void BWUpdater::releaseControllerDidFinishLoading(BWUpdaterReleaseController& controller)
{
    QV_ASSERT_MAIN_THREAD();
    if (&controller != m_releaseController.get())
        return;
    // The running program is described as a release too, so that it can be compared with the
    // feed's entries.
    BWUpdaterRelease current = BWUpdaterRelease::releaseFromBundle(m_env.versionString, m_env.bundleVersion,
                                                                   m_env.displayName);
    // Here the field holds the system that is running, which lets compareByMinSystemVersion() set
    // it against the system a release asks for.
    current.minSystemVersion = BWMacOSXVersion::runningVersion();
    const bool silent = !m_verbose;
    const QString skipped = BWUpdaterPreferencesManager::updaterSkippedReleaseVersion();
    const QList<BWUpdaterReleasePtr> sorted =
        controller.sortedReleases(BWUpdaterReleaseController::runningBetaOrAlphaVersion(m_env.versionString));
    // The loop stops at the first release that is not an update and does not look at the rest, so
    // it depends on the order sortedReleases() delivers.
    for (const BWUpdaterReleasePtr& release : sorted) {
        // Set before the tests, so the release that passes them is already in place for
        // beginDownload() and the alert.
        m_newestRelease = release;
        if (release->versionString.isEmpty()) {
            platform::logError(bw::stringWithFormat(
                QStringLiteral("ERROR could not extract a version string from release %@"), release->description()));
            continue;
        }
        // A skipped version ends a silent check entirely; older releases behind it are not offered
        // instead. An interactive check ignores the skip.
        if (silent && !skipped.isEmpty() && skipped == release->versionString) {
            m_updateInProgress = false;
            return;
        }
        // The running system is older than this release requires, but a release further down may
        // still fit.
        if (current.compareByMinSystemVersion(release.get()) == BWComparisonResult::Ascending)
            continue;
        if (current.compareByBundleVersion(*release) != BWComparisonResult::Descending)
            break;
        // Both ways leave m_updateInProgress set; the download or the answer to the alert clears
        // it later.
        if (isAutomaticallyUpdating())
            beginDownload();
        else
            showUpdatePanel();
        return;
    }
    if (m_verbose)
        BWRunInformationalAlertPanel(
            bw::stringWithFormat(BWUpdaterTexts::tr("Your Version of %@ is up to date."),
                                 current.applicationName),
            BWUpdaterTexts::tr("%@ is currently the newest version available."), BWUpdaterTexts::tr("OK"),
            QString(), QString(), current.title);
    m_newestRelease.reset();
    m_updateInProgress = false;
}

// ----- the alert -----------------------------------------------------------------------------------

void BWUpdater::showUpdatePanel()
{
    QV_ASSERT_MAIN_THREAD();
    // With no windows to ask in, the check ends here, and a later one can start.
    if (!m_windows || !m_newestRelease) {
        m_updateInProgress = false;
        return;
    }
    m_updateAlert = m_windows->makeUpdateAlert(m_newestRelease);
    // The callback keeps this pointer only to tell which alert answered; it is compared with
    // m_updateAlert and not followed.
    BWUpdateAlert* alert = m_updateAlert.get();
    // Once the user has seen the alert, a check that began silently counts as interactive: later
    // errors are shown, and isAutomaticallyUpdating() answers false.
    m_verbose = true;
    alert->show(updateButtonTitleForUpdateAlert(),
                [this, alert](int choice) { updateAlertFinishedWithChoice(alert, choice); });
}

QString BWUpdater::updateButtonTitleForUpdateAlert() const
{
    QV_ASSERT_MAIN_THREAD();
    // Uses the same test as beginDownload(), so the button names what a click will really do:
    // install here or open the download page.
    return canRunAutoupdate() ? BWUpdaterTexts::tr("Install Update") : BWUpdaterTexts::tr("Download Update");
}

void BWUpdater::updateAlertFinishedWithChoice(const BWUpdateAlert* alert, int choice)
{
    QV_ASSERT_MAIN_THREAD();
    if (!alert || alert != m_updateAlert.get())
        return;
    switch (choice) {
    // Choosing to install also lifts an earlier skip. The update stays in progress, as the
    // download takes over.
    case BWUpdateAlertInstall:
        BWUpdaterPreferencesManager::setUpdaterSkippedReleaseVersion({});
        beginDownload();
        break;
    case BWUpdateAlertLater:
        m_updateInProgress = false;
        BWUpdaterPreferencesManager::setUpdaterSkippedReleaseVersion({});
        break;
    // The version is remembered by its string, which later silent checks compare with the feed.
    case BWUpdateAlertSkip:
        m_updateInProgress = false;
        if (m_newestRelease)
            BWUpdaterPreferencesManager::setUpdaterSkippedReleaseVersion(m_newestRelease->versionString);
        break;
    default:
        break;
    }
}

void BWUpdater::showUpdateErrorAlertWithInfo(const QString& text)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_verbose)
        return;
    // The text goes in as an argument of "%@", so percent signs inside it are not taken for format
    // codes.
    BWRunAlertPanel(BWUpdaterTexts::tr("Update Error"), QStringLiteral("%@"), BWUpdaterTexts::tr("Cancel"),
                    QString(), QString(), text);
}

// ----- download ------------------------------------------------------------------------------------

bool BWUpdater::canRunAutoupdate() const
{
    QV_ASSERT_MAIN_THREAD();
    // A program started from a read-only image cannot replace itself there.
    return !bw::updater::isReadOnlyDiskImageAtPath(m_env.installationPath);
}

bool BWUpdater::isAutomaticallyUpdating() const
{
    QV_ASSERT_MAIN_THREAD();
    // Both conditions must hold, so an interactive run waits for the user even when background
    // downloads are switched on.
    return BWUpdaterPreferencesManager::updaterDownloadInBackground() && !m_verbose;
}

bool BWUpdater::canWriteInstallationFolder() const
{
    QV_ASSERT_MAIN_THREAD();
    // A function supplied by the environment takes precedence over the check on disk.
    return m_env.canWriteInstallation ? m_env.canWriteInstallation(m_env.installationPath)
                                      : canWriteInstallation(m_env.installationPath);
}

void BWUpdater::beginDownload()
{
    QV_ASSERT_MAIN_THREAD();
    // Without a release there is nothing to fetch, and the clean-up also frees the updater for the
    // next check.
    if (!m_newestRelease) {
        abandonUpdate();
        return;
    }
    // A silent update never brings up a password dialog: it waits for the next interactive check.
    if (isAutomaticallyUpdating() && !m_sandboxed && !canWriteInstallationFolder()) {
        // Asked before the download to save the transfer. installAndRestart() asks again, since
        // permissions can change in the meantime.
        platform::logInfo(QStringLiteral("The update needs administrator rights; it is left for an interactive check"));
        abandonUpdate();
        return;
    }
    if (canRunAutoupdate()) {
        if (m_verbose && m_windows) {
            // The panel is up before the task starts, because an early error in
            // startDownloadTask() closes it again through abandonUpdate().
            m_statusPanel = m_windows->makeStatusPanel();
            m_statusPanel->beginActionWithTitle(BWUpdaterTexts::tr("Downloading update..."), 0, QString());
            m_statusPanel->setButtonTitle(
                BWUpdaterTexts::tr("Cancel"), [this] { cancelDownload(); }, false);
            m_statusPanel->show();
        }
        startDownloadTask();
        return;
    }
    if (m_verbose && m_windows) {
        const QString page = BWUpdaterPreferencesManager::updateDownloadWebsiteURL();
        if (!page.isEmpty()) {
            // The file's address travels in the fragment, which a browser keeps to itself and does
            // not send to the server. The listed characters stay readable; other reserved ones are
            // encoded.
            const QUrl url(page + u'#'
                               + QString::fromLatin1(QUrl::toPercentEncoding(m_newestRelease->fileURL.toString(),
                                                                             "/:?@!$&'()*+,;=")),
                           QUrl::StrictMode);
            if (url.isValid() && url.scheme() == u"https")
                m_windows->openURL(url);
        }
    }
    // Opening the page is all that happens on this path, so the update counts as finished.
    m_updateInProgress = false;
}

QString BWUpdater::temporaryDownloadDirectory()
{
    QV_ASSERT_MAIN_THREAD();
    // The name is chosen once per update and reused until abandonUpdate() or the restart clears
    // it. A fresh UUID keeps two updates, or two running copies of the program, out of each
    // other's files.
    if (m_downloadDirectory.isEmpty())
        m_downloadDirectory = QDir::cleanPath(m_env.downloadRoot + QStringLiteral("/BrasswickDownloads/")
                                              + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The parent comes first and is restricted too, because makePrivateFolder() sets permissions
    // only on the last folder of its path.
    if (!makePrivateFolder(m_env.downloadRoot + QStringLiteral("/BrasswickDownloads"))
        || !makePrivateFolder(m_downloadDirectory)) {
        platform::logError(bw::stringWithFormat(
            QStringLiteral("ERROR could not create tmp directory for downloads (should be %@)"), m_downloadDirectory));
        return {};
    }
    return m_downloadDirectory;
}

void BWUpdater::startDownloadTask()
{
    QV_ASSERT_MAIN_THREAD();
    const BWUpdaterReleasePtr release = m_newestRelease;
    // The page behind the feed may name any address, so the file link is held to https separately.
    // User name and password are left out of the logged link.
    if (!release->fileURL.isValid() || release->fileURL.scheme() != u"https") {
        downloadErrorOccurred(QStringLiteral("startDownloadTask"),
                              QStringLiteral("The download link %1 is not an https URL.")
                                  .arg(release->fileURL.toString(QUrl::RemoveUserInfo)));
        return;
    }
    QString keyError;
    // Read before the transfer, so a missing key costs no download. The worker gets its own copy.
    const QByteArray publicKey = bw::updater::publisherPublicKeyPem(&keyError);
    if (publicKey.isEmpty()) {
        downloadErrorOccurred(QStringLiteral("startDownloadTask"), keyError);
        return;
    }
    const QString folder = temporaryDownloadDirectory();
    if (folder.isEmpty()) {
        downloadErrorOccurred(QStringLiteral("startDownloadTask"),
                              QStringLiteral("The download folder cannot be made."));
        return;
    }

    // From here on, results and progress reports carrying an earlier number are ignored.
    const quint64 generation = ++m_downloadGeneration;
    m_download = std::make_unique<bw::updater::BackgroundTask>();
    bw::updater::BackgroundTask* task = m_download.get();

    // Progress goes to the panel through the main thread, at most once per percent.
    struct Progress : BWURLSessionDelegate {
        BWUpdater* updater;
        // Expires together with the updater, which lets a queued report find out that the updater
        // is gone before it follows the pointer.
        std::weak_ptr<int> alive;
        quint64 generation;
        bw::updater::BackgroundTask* task;
        // Starts below 0, so the first report gets through even at 0.
        int lastPermille = -1;
        void didWriteData(qint64, qint64 written, qint64 expected) override
        {
            // Without a known total no share can be computed, and the division below would fail
            // for 0.
            if (expected <= 0)
                return;
            // Counted in thousandths: 1,234,567 of 10,000,000 bytes give 123, and the next report
            // goes out at 1,240,000 bytes with 124. Reports in between are dropped, so the main
            // thread is not flooded.
            const int permille = int(written * 1000 / expected);
            if (permille == lastPermille || task->isCancelled())
                return;
            lastPermille = permille;
            platform::runOnMainThread(
                [u = updater, alive = alive, g = generation, written, expected] {
                    // The order matters: the updater may be followed only after alive has been
                    // tested. The other two tests drop reports of a cancelled download and of a
                    // silent one, which has no panel.
                    if (alive.expired() || g != u->m_downloadGeneration || !u->m_statusPanel)
                        return;
                    u->m_statusPanel->setMaxProgressValue(double(expected));
                    u->m_statusPanel->setProgressValue(double(written));
                    const QString percent = QLocale().toString(100.0 * double(written) / double(expected), 'f', 0)
                        + QLocale().percent();
                    u->m_statusPanel->setStatusText(bw::stringWithFormat(QStringLiteral("%@ %@"), percent,
                                                                         BWUpdaterTexts::tr("downloaded.")));
                },
                false);
        }
    };

    // What the worker needs is copied here on the main thread, so it does not read members that
    // may change meanwhile.
    const QUrl url = release->fileURL;
    const QString signature = release->DSASignature;
    const QByteArray trusted = m_env.additionalTrustedCertificates;
    const qint64 maximum = m_env.maximumArchiveBytes;
    const double idle = m_env.downloadTimeoutForRequest;
    const std::weak_ptr<int> lifetime = m_lifetime;
    // The body runs on the worker; the closure it returns runs on the main thread. An empty
    // closure means there is nothing to report.
    task->start([this, task, generation, url, signature, publicKey, trusted, maximum, idle, folder,
                 lifetime]() -> std::function<void()> {
        // The session receives a plain pointer to this object, so it must stay alive until the
        // synchronous download below has returned.
        auto progress = std::make_shared<Progress>();
        progress->updater = this;
        progress->alive = lifetime;
        progress->generation = generation;
        progress->task = task;
        URLRequest request;
        request.url = url;
        request.additionalTrustedCertificates = trusted;
        auto session = std::make_shared<BWURLSession>(request, progress.get(), idle, 0, 0, true, true);
        session->setDownloadFolder(folder);
        session->setMaximumFileLength(maximum);
        // The download call blocks this thread; the hook is what lets a cancel from the main
        // thread break it off.
        task->setCancelHook([session] { session->cancelTaskWithState(BWURLSession::Failed, std::nullopt); });
        BWURLSessionResult result = session->synchronouslyDownloadToFile();
        // The hook holds the session, so it is taken away once there is nothing left to cancel.
        task->setCancelHook(nullptr);

        DownloadOutcome outcome;
        outcome.generation = generation;
        // The inner closure copies outcome at the moment finish() is called, so its fields must be
        // filled before that.
        auto finish = [this, &outcome]() -> std::function<void()> {
            return [this, outcome] { finishDownload(outcome); };
        };
        // Cancelling is no error: the partial file goes and nothing is reported, since
        // cancelDownload() does the rest itself.
        if (task->isCancelled()) {
            if (result.receivedFileURL())
                QFile::remove(*result.receivedFileURL());
            return {};
        }
        if (!result.receivedFileURL()) {
            outcome.operation = QStringLiteral("download");
            outcome.error = result.receivedError() ? result.receivedError()->localizedDescription
                                                   : QStringLiteral("nothing was received");
            return finish();
        }
        const QString received = *result.receivedFileURL();
        // A missing response counts as status 0 and is refused with everything else outside 200 to
        // 299. The file then holds at best an error page, so it is deleted.
        const int status = result.response() ? result.response()->statusCode : 0;
        if (status < 200 || status > 299) {
            QFile::remove(received);
            outcome.operation = QStringLiteral("download");
            outcome.error = QStringLiteral("The server answered with status %1.").arg(status);
            return finish();
        }
        // Our own name: what the server suggests decides nothing.
        const QString archive = folder + u'/' + QLatin1String(kDownloadFileName);
        // QFile::rename does not overwrite, so a file of that name has to go first.
        QFile::remove(archive);
        if (!QFile::rename(received, archive)) {
            QFile::remove(received);
            outcome.operation = QStringLiteral("move");
            outcome.error = QStringLiteral("The download cannot be moved to %1.").arg(archive);
            return finish();
        }
        // Nothing else touches the archive before its signature has been checked.
        const bw::updater::SignatureCheck check = bw::updater::verifyArchiveSignature(archive, signature, publicKey);
        // An archive that fails the check does not stay on disk, and its path is not passed on.
        if (!check.valid) {
            QFile::remove(archive);
            outcome.operation = QStringLiteral("verify");
            outcome.error = check.error;
            return finish();
        }
        outcome.archivePath = archive;
        return finish();
    });
}

void BWUpdater::finishDownload(const DownloadOutcome& outcome)
{
    QV_ASSERT_MAIN_THREAD();
    // A closure may already have been queued when the download was cancelled or replaced; its
    // result must not touch the current update.
    if (outcome.generation != m_downloadGeneration)
        return;
    if (!outcome.error.isEmpty()) {
        downloadErrorOccurred(outcome.operation, outcome.error);
        return;
    }
    m_downloadPath = outcome.archivePath;
    mountDownload();
}

void BWUpdater::cancelDownload()
{
    QV_ASSERT_MAIN_THREAD();
    // Raised before the wait, so an outcome already queued for the main thread is recognised as
    // outdated when it arrives.
    ++m_downloadGeneration;
    if (m_download) {
        // The worker must have ended before abandonUpdate() deletes the folder it writes into.
        m_download->cancelAndWait();
        m_download.reset();
    }
    abandonUpdate();
}

void BWUpdater::downloadErrorOccurred(const QString& operation, const QString& description)
{
    QV_ASSERT_MAIN_THREAD();
    // The clean-up comes before the alert, so the progress panel is gone by the time the message
    // appears. m_verbose survives it and still decides whether the message is shown.
    abandonUpdate();
    platform::logError(bw::stringWithFormat(QStringLiteral("ERROR %@ %@"), operation, description));
    showUpdateErrorAlertWithInfo(
        BWUpdaterTexts::tr("An error occurred while downloading the update. Please try again later."));
}

void BWUpdater::detachMountedImage()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_mountedImage.isEmpty())
        return;
    if (!BWUpdateImageMounter::detach(m_mountedImage))
        platform::logError(QStringLiteral("Could not detach the update image at %1").arg(m_mountedImage));
    // Cleared even if detaching failed; the failure is logged and not tried again.
    m_mountedImage.clear();
}

// Ends an update at any stage and returns to the idle state. Each part is tested or cleared on its
// own, so a second call finds nothing more to do.
void BWUpdater::abandonUpdate()
{
    QV_ASSERT_MAIN_THREAD();
    m_newestRelease.reset();
    if (m_statusPanel) {
        m_statusPanel->close();
        m_statusPanel.reset();
    }
    // The extractor goes first, because its job may still be using the files removed below.
    m_extractor.reset();
    // The mount point lies inside the download folder, so it is detached before that folder is
    // deleted. The test for an empty path that follows is needed, because QDir takes an empty path
    // for the current working directory.
    detachMountedImage();
    // What was downloaded for an update that did not happen is of no further use.
    if (!m_downloadDirectory.isEmpty())
        QDir(m_downloadDirectory).removeRecursively();
    // The next update gets a folder of its own, under the download root of that time.
    m_downloadDirectory.clear();
    m_downloadPath.clear();
    m_updateInProgress = false;
}

// ----- unpacking -----------------------------------------------------------------------------------

void BWUpdater::mountDownload()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_verbose && m_statusPanel) {
        m_statusPanel->beginActionWithTitle(BWUpdaterTexts::tr("Mounting update..."), 0, QString());
        m_statusPanel->setProgressValue(1.0);
    }
    if (m_sandboxed)
        BWUpdaterXPCService::releaseItemAtPathFromQuarantine(m_downloadPath);
    // The first bytes tell the kind; no name does.
    std::string error;
    // An unreadable file also comes back as Unknown, then with an error text that is preferred in
    // the log.
    const auto kind = bw::updater::install::archiveKindOfFile(QFile::encodeName(m_downloadPath).toStdString(), &error);
    if (kind == bw::updater::install::ArchiveKind::Unknown) {
        platform::logError(QStringLiteral("ERROR unpacking %1: %2")
                               .arg(m_downloadPath, error.empty() ? QStringLiteral("neither a zip file nor a squashfs image")
                                                                  : QString::fromStdString(error)));
        showUpdateErrorAlertWithInfo(
            BWUpdaterTexts::tr("An error occurred while mounting the update. Please try again later."));
        abandonUpdate();
        return;
    }
    if (kind == bw::updater::install::ArchiveKind::Zip) {
        // The job starts before the extractor is stored in m_extractor. That works because its
        // report reaches the main thread only after this method has returned, and moving the
        // pointer does not change the object's address.
        auto zip = std::make_unique<BWUpdateZIPExtractor>(this);
        zip->setLimits(m_env.extractorLimits);
        zip->unzipPath(m_downloadPath, m_sandboxed);
        m_extractor = std::move(zip);
    } else {
        auto image = std::make_unique<BWUpdateImageMounter>(this);
        image->setLimits(m_env.extractorLimits);
        image->mountPath(m_downloadPath, m_sandboxed);
        m_extractor = std::move(image);
    }
}

void BWUpdater::extractorDidFinish(BWUpdateExtractor& extractor)
{
    QV_ASSERT_MAIN_THREAD();
    // Reports from an extractor that has been replaced or dropped are ignored.
    if (&extractor != m_extractor.get())
        return;
    // Only an attached image has to be detached later; an unpacked zip disappears with the
    // download folder.
    if (dynamic_cast<BWUpdateImageMounter*>(&extractor))
        m_mountedImage = extractor.contentsPath();
    // A silent run installs at once. An interactive one stops here, still in progress, until the
    // user presses the button.
    if (isAutomaticallyUpdating()) {
        installAndRestart();
        return;
    }
    if (m_statusPanel) {
        m_statusPanel->beginActionWithTitle(BWUpdaterTexts::tr("Ready to install"), 1.0, QString());
        m_statusPanel->setProgressValue(1.0);
        m_statusPanel->setButtonTitle(
            BWUpdaterTexts::tr("Install and Relaunch"), [this] { installAndRestart(); }, true);
        m_statusPanel->setButtonEnabled(true);
    }
    if (m_windows)
        m_windows->requestUserAttention();
}

void BWUpdater::extractorDidFail(BWUpdateExtractor& extractor)
{
    QV_ASSERT_MAIN_THREAD();
    if (&extractor != m_extractor.get())
        return;
    // Logged first, since abandonUpdate() destroys the extractor that holds the reason and clears
    // m_downloadPath.
    platform::logError(QStringLiteral("ERROR unpacking %1: %2").arg(m_downloadPath, extractor.failureReason()));
    showUpdateErrorAlertWithInfo(
        BWUpdaterTexts::tr("An error occurred while mounting the update. Please try again later."));
    abandonUpdate();
}

// ----- installation --------------------------------------------------------------------------------

QString BWUpdater::downloadedApplicationPath()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_statusPanel) {
        m_statusPanel->beginActionWithTitle(BWUpdaterTexts::tr("Installing update..."), 0, QString());
        m_statusPanel->setButtonEnabled(false);
        // The installation blocks the main thread, so the panel is given a chance to draw its new
        // text beforehand.
        m_statusPanel->processPendingEvents();
    }
    if (m_env.bundleName.isEmpty()) {
        platform::logError(QStringLiteral("ERROR: No CFBundleName found."));
        return {};
    }
    const QString root = m_extractor ? m_extractor->contentsPath() : QString();
    // Breadth first, so the shallowest folder of that name wins; links are never followed.
    QStringList level{root};
    QString candidate;
    // Four levels are searched: with the name "App", root/App is found and so is root/a/b/c/App,
    // but nothing deeper. An empty root, when there is no extractor, skips the search.
    for (int depth = 0; depth < 4 && candidate.isEmpty() && !root.isEmpty(); ++depth) {
        QStringList next;
        for (const QString& folder : level) {
            // Sorting by name makes the result repeatable when several folders on one level
            // qualify.
            const QFileInfoList entries =
                QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& entry : entries) {
                if (entry.fileName() == m_env.bundleName) {
                    candidate = entry.absoluteFilePath();
                    break;
                }
                // Folders with other names are collected and searched in the next round.
                next.append(entry.absoluteFilePath());
            }
            if (!candidate.isEmpty())
                break;
        }
        level = next;
    }
    if (candidate.isEmpty() || !QFileInfo(candidate).isDir()) {
        platform::logError(QStringLiteral("ERROR: No downloaded app file found"));
        return {};
    }
    return candidate;
}

void BWUpdater::installAndRestart()
{
    QV_ASSERT_MAIN_THREAD();
    const QString destination = m_env.installationPath;
    // Also switches the panel to its installing state, so it is called before the checks.
    const QString source = downloadedApplicationPath();
    auto fail = [this](const QString& text) {
        showUpdateErrorAlertWithInfo(text);
        abandonUpdate();
    };
    if (source.isEmpty()) {
        fail(BWUpdaterTexts::tr("An error occurred while installing. Please try again later."));
        return;
    }
    // The unpacked program must be this program and newer than the running one, whatever the feed said.
    QString why;
    // If the file cannot be read the map stays empty, the name does not match and the program is
    // refused.
    const QVariantMap info =
        platform::readPropertyList(source + QStringLiteral("/resources/Info.plist"), &why).toMap();
    const QString name = info.value(QStringLiteral("CFBundleName")).toString();
    const auto newVersion = bw::updater::bundleVersionNumber(info.value(QStringLiteral("CFBundleVersion")).toString());
    const auto runningVersion = bw::updater::bundleVersionNumber(m_env.bundleVersion);
    // Equal builds are refused as well: with 120 running, 120 fails and 121 passes. If the running
    // build has no readable number, only the name and a readable new number are required.
    if (name != m_env.bundleName || !newVersion || (runningVersion && *newVersion <= *runningVersion)) {
        platform::logError(QStringLiteral("ERROR: the downloaded program (%1, build %2) is not a newer %3 than build %4")
                               .arg(name, info.value(QStringLiteral("CFBundleVersion")).toString(), m_env.bundleName,
                                    m_env.bundleVersion));
        fail(BWUpdaterTexts::tr("An error occurred while installing. Please try again later."));
        return;
    }

    // Whatever was unpacked above only told whether the release fits; what gets installed is unpacked
    // again from the signed archive by the installer itself, into a folder nobody else can enter.
    detachMountedImage();
    // The installer needs the signature along with the archive, as it does its own check before
    // unpacking.
    const QString signature = m_newestRelease ? m_newestRelease->DSASignature : QString();
    bool installed = false;
    bool permissionProblem = false;
    QString error;
    if (m_sandboxed) {
        std::optional<BWError> serviceError;
        installed = BWUpdaterXPCService::movePathWithAuthentication(source, destination, &serviceError);
        if (serviceError)
            error = serviceError->localizedDescription;
        permissionProblem = !installed;
    } else if (canWriteInstallationFolder()) {
        QString keyError;
        bw::updater::install::Request request;
        request.archivePath = QFile::encodeName(m_downloadPath).toStdString();
        request.signatureBase64 = signature.toStdString();
        // The key is read again at this point instead of being kept from the download.
        request.publicKeyPem = bw::updater::publisherPublicKeyPem(&keyError).toStdString();
        request.destination = QFile::encodeName(QFileInfo(destination).absoluteFilePath()).toStdString();
        // The size limit for the archive is the one the download obeyed, and the unpacking limits
        // are those the extractor used.
        request.limits = m_env.extractorLimits.installLimits(m_env.maximumArchiveBytes);
        const auto result = bw::updater::install::installSignedArchive(request);
        installed = result.ok;
        // A key that cannot be read is the real cause of the failure that follows, so its text is
        // preferred.
        error = keyError.isEmpty() ? QString::fromStdString(result.error) : keyError;
    } else if (isAutomaticallyUpdating()) {
        // Never a password dialog out of nowhere: an interactive check will offer it again.
        platform::logInfo(QStringLiteral("The update needs administrator rights; it is left for an interactive check"));
        abandonUpdate();
        return;
    } else {
        // An environment without this function counts as a failed installation. The call blocks
        // until the user has answered and the helper has ended.
        installed = m_env.privilegedInstall && m_env.privilegedInstall(m_downloadPath, signature);
        if (!installed)
            error = QStringLiteral("the privileged installation failed");
        permissionProblem = !installed;
    }
    // Silent failures are only logged. Interactive ones get a message, which names missing
    // permission if the service or the privileged helper was the one that failed.
    if (!installed) {
        platform::logError(bw::stringWithFormat(QStringLiteral("Got error while installing: %@"), error));
        if (isAutomaticallyUpdating())
            abandonUpdate();
        else if (permissionProblem)
            fail(BWUpdaterTexts::tr(
                "You do not have permission to write to the application's directory. Are you running off a "
                "disk image?"));
        else
            fail(BWUpdaterTexts::tr("An error occurred while installing. Please try again later."));
        return;
    }
    // Only a silent run asks here; an interactive user has already agreed by pressing "Install and
    // Relaunch".
    if (isAutomaticallyUpdating()) {
        const QString title = m_newestRelease ? m_newestRelease->title : QString();
        const long answer =
            BWRunAlertPanel(bw::stringWithFormat(BWUpdaterTexts::tr("A new version of %@ has been installed"),
                                                 m_env.displayName),
                            BWUpdaterTexts::tr("%@ has been installed and will be ready to use next time %@ "
                                               "starts! Would you like to relaunch now?"),
                            BWUpdaterTexts::tr("Relaunch Now"), BWUpdaterTexts::tr("Relaunch Later"),
                            QString(), title, m_env.displayName);
        // The new version is already in place and takes effect at the next start. The clean-up
        // removes the download and allows further checks.
        if (answer == kBWAlertSecondButtonReturn) {
            abandonUpdate();
            return;
        }
    }
    restartCurrentApplication();
}

void BWUpdater::restartCurrentApplication()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_statusPanel) {
        m_statusPanel->close();
        m_statusPanel.reset();
    }
    // The shared pointer has a deleter that does nothing, because observers only borrow the
    // updater and must not destroy it. Posting comes before the quit, so they can still act.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kBWUpdaterWillRestartNotification),
                                                       std::shared_ptr<void>(this, [](void*) {}));
    // The relaunch helper removes it once this process has ended.
    const QString temporary = std::exchange(m_downloadDirectory, QString());
    // The waiting party is started before the quit and is given this process's ID, so that it can
    // tell when the program has ended.
    if (m_sandboxed)
        BWUpdaterXPCService::waitForApplicationWithProcessIDToQuit(qint32(QCoreApplication::applicationPid()),
                                                                   m_env.installationPath, temporary);
    else if (!m_env.relaunch || !m_env.relaunch(QCoreApplication::applicationPid(), m_env.installationPath, temporary))
        platform::logError(QStringLiteral("Could not start the relaunch helper %1").arg(m_env.helperPath));
    m_updateInProgress = false;
    // Comes last, because nothing that needs the running program may follow it.
    if (m_env.terminate)
        m_env.terminate();
}
