/*
 * Takes the store out of the legacy encrypted image and leaves a plain store in its place. At
 * launch the image is attached with a passphrase, the user is told, and a timer starts the
 * copy-out, which copies the database, asks for the image to be renamed and ends the program. An
 * image that is still attached gets its new name when detachAtQuit() detaches it, so that call
 * completes the move. The steps share one image object, held by the application delegate when
 * there is one, and every outside effect that matters to a caller goes through the replaceable
 * functions in m_env.
 */
#include "store/legacy/QVLegacyDatabase.h"

#include "platform/MainThread.h"
#include "store/copies/PrivateFileCopy.h"
#include "store/credentials/QVKeychainAccess.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/legacy/QVDiskImage.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/stack/QVStoreStack.h"
#include "store/userdata/QVUserDataBackup.h"

#include "kit/BWCustomizableAlert.h"
#include "platform/Bundle.h"
#include "platform/DiskImageTool.h"
#include "platform/FileMoves.h"
#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/Relaunch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <cstring>

namespace {

constexpr int kCopyOutDelayMsecs = 500;

// Gives the free functions and lambdas here a tr() whose strings belong to the QVLegacyDatabase
// translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(QVLegacyDatabase)
};

// Moves without ever replacing what is at the target.
QString moveExclusively(const QString& from, const QString& to)
{
    // The result is an errno value, with 0 for success, so strerror can turn it into the reason
    // shown to the user.
    const int error = platform::renameNoReplace(from, to);
    if (error == 0)
        return {};
    return Texts::tr("Could not move “%1” to “%2”: %3")
        .arg(from, to, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

// Built on the first call and kept until the program ends. It starts with the default environment,
// so the password dialog has to be set before the launch steps run.
QVLegacyDatabase& QVLegacyDatabase::shared()
{
    QV_ASSERT_MAIN_THREAD();
    static QVLegacyDatabase instance;
    return instance;
}

QVLegacyDatabase::QVLegacyDatabase()
    : QVLegacyDatabase(Environment{})
{
    QV_ASSERT_MAIN_THREAD();
}

// Fills in only the functions the caller left empty, so the other methods can call them all
// without a check. A null tool stays null, and QVDiskImage then picks the process-wide one.
QVLegacyDatabase::QVLegacyDatabase(Environment environment)
    : m_env(std::move(environment))
{
    QV_ASSERT_MAIN_THREAD();
    // The delegate is looked up on every call, not once here, so one that is registered later is
    // still respected. Only the fallback folder is created here.
    if (!m_env.applicationSupportFolder)
        m_env.applicationSupportFolder = [] {
            if (QVAppDelegateServices* delegate = QVAppDelegateServices::current())
                return delegate->applicationSupportFolder();
            const QString folder = platform::Bundle::applicationSupportFolder();
            QDir().mkpath(folder);
            return folder;
        };
    // The answer is an empty password, no keychain entry, and quit. Without a dialog the mount
    // loop therefore ends at its first request instead of asking forever.
    if (!m_env.runPasswordDialog)
        m_env.runPasswordDialog = [] { return QVPasswordAnswer{{}, false, true}; };
    if (!m_env.relaunch)
        m_env.relaunch = [](QString* error) { return platform::relaunchAfterExit(error); };
    // exit() only asks the event loop to end, so the lines after m_env.terminate() still run and
    // each caller has to return by itself.
    if (!m_env.terminate)
        m_env.terminate = [] { QCoreApplication::exit(0); };
    if (!m_env.presentError)
        m_env.presentError = [](const QString& message) {
            BWRunCriticalAlertPanel(Texts::tr("Encryption could not be removed"), QStringLiteral("%@"),
                                    Texts::tr("OK"), QString(), QString(), message);
        };
}

QVLegacyDatabase::~QVLegacyDatabase() = default;

QString QVLegacyDatabase::applicationFolder() const
{
    QV_ASSERT_MAIN_THREAD();
    return m_env.applicationSupportFolder();
}

// With an application folder "/a" this gives "/a/Database.sparseimage". The copy-out renames the
// image away from this very path, which is what stops the next launch from finding it.
QString QVLegacyDatabase::pathToDiskImage() const
{
    QV_ASSERT_MAIN_THREAD();
    return QDir(applicationFolder()).filePath(kQVDiskImageName + QLatin1Char('.') + kQVDiskImageExtension);
}

QString QVLegacyDatabase::mountPointPath() const
{
    QV_ASSERT_MAIN_THREAD();
    return QDir(applicationFolder()).filePath(kQVDiskImageMountPointName);
}

// The database has this same file name inside the image, so the copy-out uses the one constant for
// both its source and its target.
QString QVLegacyDatabase::unencryptedDatabasePath() const
{
    QV_ASSERT_MAIN_THREAD();
    return QDir(applicationFolder()).filePath(kQVUnencryptedDatabaseName);
}

// The image is an encrypted folder, so this must accept folders as well as files; exists() does.
bool QVLegacyDatabase::doesDiskImageExist() const
{
    QV_ASSERT_MAIN_THREAD();
    return QFileInfo::exists(pathToDiskImage());
}

// While a delegate exists its answer counts even when it is null; m_diskImage is not consulted
// then.
std::shared_ptr<QVDiskImage> QVLegacyDatabase::diskImage() const
{
    QV_ASSERT_MAIN_THREAD();
    if (QVAppDelegateServices* delegate = QVAppDelegateServices::current())
        return delegate->diskImage();
    return m_diskImage;
}

// The object goes to the delegate and is kept here too, so diskImage() still finds it when no
// delegate is present later.
void QVLegacyDatabase::setDiskImage(std::shared_ptr<QVDiskImage> image)
{
    QV_ASSERT_MAIN_THREAD();
    if (QVAppDelegateServices* delegate = QVAppDelegateServices::current())
        delegate->setDiskImage(image);
    m_diskImage = std::move(image);
}

// Each pass of the loop is one attempt to attach. The first may use the given password or the
// keychain; after a failure both are dropped, so every later passphrase comes from the dialog. The
// loop ends only with an attached image or with the user's wish to quit.
QVLegacyDatabase::MountResult QVLegacyDatabase::mountDiskImageAtStartupWithPassword(
    const std::optional<QString>& password, bool doLookIntoKeychain)
{
    QV_ASSERT_MAIN_THREAD();
    std::optional<QString> given = password;
    bool lookIntoKeychain = doLookIntoKeychain;
    QVKeychainAccess& keychain = QVKeychainAccess::sharedQVKeychainAccess();
    for (;;) {
        // Made on the first pass and reused by the retries. Its constructor looks up whether the
        // image is attached already, for example from an earlier run, and in that case no
        // passphrase is needed.
        if (!diskImage())
            setDiskImage(std::make_shared<QVDiskImage>(pathToDiskImage(), m_env.tool));
        const std::shared_ptr<QVDiskImage> image = diskImage();
        if (image->status() == kQVDiskImageStatusAttached)
            return MountResult::Attached;

        const QString mountPoint = mountPointPath();
        // A failure is only logged here, because the attach checks the folder itself and reports
        // an unusable mount point as its own error.
        QString folderError;
        if (!platform::makePrivateFolder(mountPoint, &folderError))
            platform::logError(folderError);

        std::optional<QString> passphrase = given;
        if (!passphrase && lookIntoKeychain) {
            QString error;
            passphrase = keychain.passwordForItemWithAccountID(kQVDatabasePasswordAccountName,
                                                               kQVDatabasePasswordDescription, &error);
            if (!error.isEmpty())
                platform::logError(error);
        }
        // After this block passphrase always holds a value, which the dereference in the attach
        // call relies on.
        if (!lookIntoKeychain || !passphrase) {
            const QVPasswordAnswer answer = m_env.runPasswordDialog();
            if (answer.quit) {
                m_env.terminate();
                return MountResult::Quit;
            }
            passphrase = answer.password;
            if (answer.doAddToKeychain) {
                QString error;
                // An existing entry is updated first, and a new one is created only when that
                // fails. The error of the failed update is cleared because a missing entry is
                // normal the first time; only a failed creation is logged.
                if (!keychain.changePassword(answer.password, kQVDatabasePasswordAccountName,
                                             kQVDatabasePasswordDescription, &error)) {
                    error.clear();
                    keychain.createNewGenericPasswordItemForAccountName(
                        kQVDatabasePasswordAccountName, kQVDatabasePasswordAccountName,
                        kQVDatabasePasswordDescription, answer.password, &error);
                }
                if (!error.isEmpty())
                    platform::logError(QStringLiteral("error creating keychain entry: %1").arg(error));
            }
        }

        const std::optional<BWError> error = image->attachWithPassphrase(*passphrase, mountPoint, true);
        if (!error)
            return MountResult::Attached;
        platform::logError(QStringLiteral("Attaching the database image failed (%1): %2")
                               .arg(error->code)
                               .arg(error->localizedDescription));
        // A refused passphrase gets the usual request; any other cause is named, so that the user is
        // not sent to retype a correct passphrase in vain.
        const bool passphraseRefused = error->userInfo.value(QStringLiteral("passphraseRefused")).toBool();
        const QString message = error->code == kQVDiskImageErrorNoMountPoint && passphraseRefused
                                    ? Texts::tr("Please make sure you entered the correct password")
                                    : Texts::tr("Please make sure you entered the correct password") +
                                          QStringLiteral("\n\n") + error->localizedDescription;
        // The message is passed as an argument to "%@", so percent signs in a path or a tool's
        // error text are not read as placeholders.
        BWRunAlertPanel(Texts::tr("Cannot access protected database"), QStringLiteral("%@"), Texts::tr("OK"),
                        QString(), QString(), message);
        given.reset();
        lookIntoKeychain = false;
    }
}

// Works in the order check, set aside, copy, rename, relaunch. Each failure up to the rename
// undoes the steps before it, shows the error and returns false.
bool QVLegacyDatabase::removeEncryptionOfDatabaseShowWarning(bool showWarning)
{
    QV_ASSERT_MAIN_THREAD();
    if (showWarning &&
        BWRunCriticalAlertPanel(Texts::tr("Remove Encryption"),
                                Texts::tr("Do you really want to remove encryption? This can not be undone."),
                                Texts::tr("OK"), Texts::tr("Cancel"), QString()) != kBWAlertFirstButtonReturn)
        return false;

    // An attached image may be mounted somewhere other than "Mountpoint", so the path the image
    // object reports comes first and the usual one is the fallback.
    const std::shared_ptr<QVDiskImage> image = diskImage();
    const QString source = QDir(image && !image->mountPointPath().isEmpty() ? image->mountPointPath()
                                                                           : mountPointPath())
                               .filePath(kQVUnencryptedDatabaseName);
    const QString target = unencryptedDatabasePath();
    const QString imagePath = image ? image->diskImageFilePath() : pathToDiskImage();
    // "Database.sparseimage" becomes "_Database.sparseimage" in the same folder, so the encrypted
    // original is kept but no longer found at launch.
    const QString renamedImage =
        QDir(QFileInfo(imagePath).absolutePath()).filePath(QLatin1Char('_') + QFileInfo(imagePath).fileName());

    // Everything that can be checked comes before the first change, so a stop leaves the files as
    // they were and the next launch can try again.
    if (!QFileInfo(source).isFile()) {
        m_env.presentError(Texts::tr("There is no database at “%1”.").arg(source));
        return false;
    }
    if (QFileInfo::exists(renamedImage)) {
        m_env.presentError(
            Texts::tr("The database image cannot be renamed: “%1” exists already.").arg(renamedImage));
        return false;
    }

    QString backupOfTarget;
    // A plain store that is already there is kept as ".bak". If a ".bak" exists too, the move
    // fails and the run stops, so neither file is overwritten.
    if (QFileInfo::exists(target)) {
        platform::logInfo(QStringLiteral("Database file already exists at %1, will rename it").arg(target));
        backupOfTarget = target + QStringLiteral(".bak");
        const QString error = moveExclusively(target, backupOfTarget);
        if (!error.isEmpty()) {
            m_env.presentError(error);
            return false;
        }
    }

    QString error = qv::copies::copyFileExclusively(source, target);
    const bool copied = error.isEmpty();
    if (copied) {
        QVUserDataBackup::finishWrites(); // the backup may be written inside the image
        // While the image is attached, an empty result means only that the rename is pending; it
        // happens at the detach. Without an image object the folder is moved at once.
        error = image ? image->renameAfterDetaching(renamedImage) : moveExclusively(imagePath, renamedImage);
    }
    if (!error.isEmpty()) {
        // Put the plain store back as it was: the copy is ours, the original waits under ".bak".
        if (copied)
            QFile::remove(target);
        if (!backupOfTarget.isEmpty())
            moveExclusively(backupOfTarget, target);
        m_env.presentError(error);
        return false;
    }

    QString relaunchError;
    // The relaunch is arranged before the program ends because it waits for that end. If it fails
    // the program still quits: the store is already out, and the user can start it by hand.
    if (!m_env.relaunch(&relaunchError))
        platform::logError(QStringLiteral("Quorvel could not start itself again: %1").arg(relaunchError));
    m_env.terminate();
    return true;
}

// Returns true at once when there is no image, so a launch can call it unconditionally. It has to
// run before the store is opened, since the attach makes the database file reachable.
bool QVLegacyDatabase::useLegacyImageAtLaunch(QObject* context)
{
    QV_ASSERT_MAIN_THREAD();
    if (!doesDiskImageExist())
        return true;
    QVPreferencesManager::sharedQVPreferencesManager().setUsesEncryptedDatabase(true);
    if (mountDiskImageAtStartupWithPassword(std::nullopt, true) == MountResult::Quit)
        return false;
    // Said before anything is copied: the program restarts by itself once the store is out.
    BWRunCriticalAlertPanel(
        Texts::tr("Encryption feature removed"),
        Texts::tr("Quorvel is currently configured to use an encrypted database. This feature is no longer "
                  "supported. Quorvel will now decrypt your database and restart itself afterwards."),
        Texts::tr("OK"), QString(), QString());
    // The timer fires only once the event loop runs, and not at all if context is destroyed first.
    // No warning is requested, as the user has just been told.
    QTimer::singleShot(kCopyOutDelayMsecs, context, [this] { removeEncryptionOfDatabaseShowWarning(false); });
    return true;
}

// Has to follow the last save, because the store's files vanish from the mount point with the
// detach. An image that is absent or not attached leaves nothing to do.
void QVLegacyDatabase::detachAtQuit()
{
    QV_ASSERT_MAIN_THREAD();
    const std::shared_ptr<QVDiskImage> image = diskImage();
    if (!image || image->status() != kQVDiskImageStatusAttached)
        return;
    QVUserDataBackup::finishWrites(); // the backup may be written inside the image
    // An error is only logged, so it does not hold up the quit.
    if (const std::optional<BWError> error = image->detachWithForce(true))
        platform::logError(QStringLiteral("The database image could not be detached: %1").arg(error->localizedDescription));
}
