/*
 * Stands in for the application delegate: window calls become counters or list entries, and shared
 * state is kept in plain members that a test can read and set. Progress calls also drive the
 * downloading flag, so code that asks isDownloadingTransaction() sees the effect of its own
 * progress messages. Construction and destruction swap the current delegate, so instances should
 * end in the reverse order of their making.
 */
#pragma once
// The application delegate's services for tests below the application: the real money-receiver
// list and progress state, the shared state in fields, and a record of the window calls.

#include "store/delegate/QVAppDelegateServices.h"
#include "store/moneyreceivers/QVMoneyReceiverList.h"
#include "sync/QVProgressState.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

namespace quorvel::test {

class RecordingAppDelegate : public QVAppDelegateServices {
public:
    RecordingAppDelegate();
    ~RecordingAppDelegate() override;

    QString pathToApplicationSupportFolderFileWithName(const QString& name) const override;
    QString applicationSupportFolder() const override { return m_folder.path(); }
    void updateProgressWithMessage(const QString& message, double progress) override;
    void hideProgress() override;
    // Set by a progress message, cleared by hideProgress(), and open to a test through
    // setDownloading().
    bool isDownloadingTransaction() const override { return m_downloading; }
    void handleArrayControllerPredicateDidUpdate(const platform::Notification*) override { ++listRefreshes; }
    void reloadOutlineView() override { ++outlineReloads; }
    void addTransactionToMoneyReceivers(const std::shared_ptr<QVPayPalTransaction>& transaction) override;
    // Ignored and not counted, so a test cannot see from here that the panel was asked for.
    void runAddAccountPanelForCredentials(const QVariantMap&) override {}
    QSet<QString>& accountsWithCredentialTroubles() override { return m_troubles; }
    const std::vector<std::shared_ptr<QVPayPalAccount>>& activeAccounts() const override { return m_active; }
    void setActiveAccounts(std::vector<std::shared_ptr<QVPayPalAccount>> accounts) override { m_active = std::move(accounts); }
    const QStringList& activeAccountIDs() const override { return m_activeIDs; }
    void setActiveAccountIDs(const QStringList& ids) override { m_activeIDs = ids; }
    QTimer* autoDownloadTimer() const override { return m_timer.get(); }
    // Takes ownership; the timer held before is destroyed, and a null pointer just removes it.
    void setAutoDownloadTimer(std::unique_ptr<QTimer> timer) override { m_timer = std::move(timer); }
    std::shared_ptr<QVDiskImage> diskImage() const override { return nullptr; }
    void setDiskImage(std::shared_ptr<QVDiskImage>) override {}
    std::shared_ptr<QVProgressManager> progressManager() const override { return m_progressManager; }
    void setProgressManager(std::shared_ptr<QVProgressManager> manager) { m_progressManager = std::move(manager); }

    void setDownloading(bool downloading) { m_downloading = downloading; }
    QVMoneyReceiverList& moneyReceivers() { return m_moneyReceivers; }
    QVProgressState& progressState() { return m_progressState; }

    int listRefreshes = 0;
    int outlineReloads = 0;
    int hideCalls = 0;
    struct ProgressCall {
        QString message;
        double progress;
    };
    std::vector<ProgressCall> progressCalls;

private:
    QTemporaryDir m_folder;
    // Must stay declared after m_folder: its path is built from the folder during construction,
    // and it is destroyed before the folder is removed.
    QVMoneyReceiverList m_moneyReceivers;
    QVProgressState m_progressState;
    bool m_downloading = false;
    QSet<QString> m_troubles;
    std::vector<std::shared_ptr<QVPayPalAccount>> m_active;
    QStringList m_activeIDs;
    std::unique_ptr<QTimer> m_timer;
    std::shared_ptr<QVProgressManager> m_progressManager;
    QVAppDelegateServices* m_previous = nullptr;
};

} // namespace quorvel::test
