#pragma once
// The legacy encrypted database image in the application folder ("Database.sparseimage", an
// encrypted folder): found at launch, attached at "Mountpoint" with the passphrase from the keychain
// or the password dialog, used for that run, then the store is copied out, the image renamed so it is
// not found again, and the program started anew on the plain store. Main thread only.
//
// Launch: when doesDiskImageExist(), set the preferences' usesEncryptedDatabase, then call
// mountDiskImageAtStartupWithPassword({}, true) before the store is first opened (on Quit, stop the
// launch); half a second later call removeEncryptionOfDatabaseShowWarning(false)
// (scheduleCopyOutAfterLaunch does both steps). The menu command calls removeEncryptionOfDatabase().
// Quit: detachAtQuit() after the last save.

#include "kit/BWError.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QVDiskImage;

namespace platform {
class DiskImageTool;
}

inline const QString kQVDiskImageName = QStringLiteral("Database");
inline const QString kQVDiskImageExtension = QStringLiteral("sparseimage");

// What the password dialog answers.
struct QVPasswordAnswer {
    QString password;
    bool doAddToKeychain = false;
    bool quit = false; // the user chose to quit the program
};

class QVLegacyDatabase {
public:
    struct Environment {
        // The application folder; default: the delegate's (created when missing).
        std::function<QString()> applicationSupportFolder;
        // Runs the password dialog; default: none, which answers quit.
        std::function<QVPasswordAnswer()> runPasswordDialog;
        // Starts this program again once it has ended; default: platform::relaunchAfterExit.
        std::function<bool(QString* error)> relaunch;
        // Ends the program through its normal quit; default: QCoreApplication::exit(0).
        std::function<void()> terminate;
        // Shows an error that stopped the copy-out; default: the standard critical alert.
        std::function<void(const QString& message)> presentError;
        // default: the process-wide tool.
        platform::DiskImageTool* tool = nullptr;
    };

    // The process-wide flow (default environment); the application sets the password dialog on it.
    static QVLegacyDatabase& shared();
    QVLegacyDatabase();
    explicit QVLegacyDatabase(Environment environment);
    ~QVLegacyDatabase();
    QVLegacyDatabase(const QVLegacyDatabase&) = delete;
    QVLegacyDatabase& operator=(const QVLegacyDatabase&) = delete;

    Environment& environment() { return m_env; }

    QString pathToDiskImage() const;
    QString mountPointPath() const;
    bool doesDiskImageExist() const;

    enum class MountResult { Attached, Quit };
    // Attaches the image at "Mountpoint" (created when missing), asking for the passphrase until it
    // works or the user quits from the dialog (then terminate runs and Quit comes back).
    MountResult mountDiskImageAtStartupWithPassword(const std::optional<QString>& password, bool doLookIntoKeychain);

    // The menu command: with the warning.
    void removeEncryptionOfDatabase() { removeEncryptionOfDatabaseShowWarning(true); }
    // Copies the store out of the image, renames the image (once it is detached) and relaunches.
    // Returns true when the program is on its way to a relaunch; false when it stopped (cancelled, or
    // an error that was presented: the image and the plain store are then as they were).
    bool removeEncryptionOfDatabaseShowWarning(bool showWarning);

    // The launch steps in one: when an image exists, sets usesEncryptedDatabase, attaches it, tells
    // the user that encryption is gone, and schedules the copy-out half a second later on context's
    // thread. Returns false when the user quit.
    bool useLegacyImageAtLaunch(QObject* context);
    // Force-detaches the image (the quit sequence, after its last save); a pending rename happens then.
    void detachAtQuit();

    // The image object: the delegate's when there is a delegate, else this flow's own.
    std::shared_ptr<QVDiskImage> diskImage() const;

private:
    void setDiskImage(std::shared_ptr<QVDiskImage> image);
    QString applicationFolder() const;
    QString unencryptedDatabasePath() const;

    Environment m_env;
    std::shared_ptr<QVDiskImage> m_diskImage;
};
