/*
 * Lets a sheet run against a real store and a local service while a test watches what it asks for.
 * SheetFixture owns everything, including the RecordingServices that the windows reach through
 * QVSheetServices. A test fills the store through the fixture, sets the answers it wants in the
 * services' fields, drives a window and then reads the counters and lists. Keep one fixture alive
 * at a time: its destructor clears the current services instead of restoring earlier ones.
 */
#pragma once
// What the sheet and window tests share: a real store file, the fake PayPal service on 127.0.0.1,
// services that record what the windows ask of the application, and scripted alerts.

#include "app/sheets/QVSheetServices.h"

#include "platform/AlertRunner.h"
#include "store/entities/QVEntities.h"
#include "store/persistence/ManagedObjectContext.h"
#include "sync/QVMassPayInfo.h"
#include "tests/support/soap/FakePayPalService.h"
#include "tests/support/sync/OperationRunner.h"

#include <QtCore/QTemporaryDir>

#include <memory>
#include <vector>

namespace sheettest {

// The arguments of one updateTransactionsForAccount() call; an empty end means that the caller
// gave none.
struct DownloadCall {
    QString accountID;
    store::Timestamp start;
    std::optional<store::Timestamp> end;
};

// save() and connectionForAccount() do real work; the other requests are recorded or answered from
// the fields. The first group of fields is input for the test to set, the second is what it reads
// afterwards.
class RecordingServices : public QVSheetServices {
public:
    store::ManagedObjectContext* context() override { return m_context; }
    bool save() override;
    void reloadSourceList() override { ++reloads; }
    void updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account, store::Timestamp startDate,
                                      std::optional<store::Timestamp> endDate) override;
    void downloadTransactionsForRange(const QVDownloadRangeAnswer& answer) override { ranges.push_back(answer); }
    std::shared_ptr<QVPayPalConnection> connectionForAccount(const QString& accountUniqueID) override;
    void addMassPayInfo(const std::shared_ptr<QVMassPayInfo>& info) override { massPayInfos.push_back(info); }
    QList<QVPayeeEntry> allMoneyReceivers() const override { return receivers; }
    bool usesExampleDatabase() const override { return exampleDatabase; }

    // Not owned: it points to the fixture's context, and null makes save() return false.
    store::ManagedObjectContext* m_context = nullptr;
    QString apiURL;
    QMap<QString, QStringList> credentials; // account ID -> user name, password, signature
    // Read when a connection is made, so a change does not reach connections handed out earlier.
    double timeoutSeconds = 30;
    QList<QVPayeeEntry> receivers;
    bool exampleDatabase = false;

    int saves = 0;
    int reloads = 0;
    std::vector<DownloadCall> downloads;
    std::vector<QVDownloadRangeAnswer> ranges;
    // Shared ownership keeps each info readable after the window that made it is gone.
    std::vector<std::shared_ptr<QVMassPayInfo>> massPayInfos;
};

// Installs everything for one test and takes it away again.
class SheetFixture {
public:
    SheetFixture();
    ~SheetFixture();

    std::shared_ptr<QVPayPalAccount> addAccount(const QString& uniqueID, const QString& name, const QString& username,
                                                const QString& currency = QStringLiteral("EUR"));
    std::shared_ptr<QVPayPalTransaction> addTransaction(const std::shared_ptr<QVPayPalAccount>& account,
                                                        const QString& transactionID, double gross,
                                                        const QString& currency, const QString& status,
                                                        store::Timestamp paymentDate);

    // Members are destroyed in reverse order, so the folder, declared first, outlives the context
    // whose store file lies in it.
    QTemporaryDir dir;
    quorvel::test::ScopedTestDefaults defaults;
    testsupport::FakePayPalService paypal;
    std::unique_ptr<store::ManagedObjectContext> context;
    RecordingServices services;
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();

private:
    // The runner that was active before, put back by the destructor.
    std::shared_ptr<platform::AlertRunner> m_previousAlerts;
};

// The headlines of the alerts shown so far.
QStringList alertTitles(const platform::ScriptedAlertRunner& alerts);

} // namespace sheettest
