#pragma once
// The application's single object over the user defaults: typed access to the keys several parts
// share, two run-time flags that are never stored, and the endpoint configuration (the PayPal API
// addresses and the crash-report address), read once per process from an enciphered resource.

#include "store/persistence/FetchRequest.h"
#include "store/persistence/Value.h"

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <atomic>
#include <optional>
#include <vector>

namespace platform {
class UserDefaults;
}

inline const QString kQVDebugKey = QStringLiteral("debug");
inline const QString kQVDoGetTransactionsAtStartupKey = QStringLiteral("doGetTransactionsAtStartup");
inline const QString kQVDidAlreadyRunKey = QStringLiteral("didAlreadyRun");
inline const QString kQVCsvExportFilenameKey = QStringLiteral("csvExportFilename");
inline const QString kQVCsvExportDirectoryKey = QStringLiteral("csvExportDirectory");
inline const QString kQVDoUpdateForSelectedAccountOnlyKey = QStringLiteral("doUpdateForSelectedAccountOnly");
inline const QString kQVMainTableViewSortDescriptorsKey = QStringLiteral("MainTableViewSortDescriptors333");
inline const QString kQVSelectedTransactionIDsKey = QStringLiteral("selectedTransactionIDs");
inline const QString kQVUpdateStartDateKey = QStringLiteral("updateStartDate");
inline const QString kQVUpdateEndDateKey = QStringLiteral("updateEndDateTag");
inline const QString kQVLastTransactionDownloadDatesKey = QStringLiteral("lastTransactionDownloadDates");

// Keys of the endpoint configuration.
inline const QString kQVPayPalAPIURLKey = QStringLiteral("PayPalAPIURL");
inline const QString kQVPayPalSandboxAPIURLKey = QStringLiteral("PayPalSandboxAPIURL");
inline constexpr const char* kQVPayPalCAFileVariable = "QUORVEL_PAYPAL_CA_FILE";
inline const QString kQVCrashReportDSNKey = QStringLiteral("crashReportDSN");

using QVSortDescriptors = std::vector<store::SortDescriptor>;

class QVPreferencesManager {
public:
    static QVPreferencesManager& sharedQVPreferencesManager();
    static QVPreferencesManager& sharedInstance() { return sharedQVPreferencesManager(); }
    // Tests make their own over a defaults object of their own.
    explicit QVPreferencesManager(platform::UserDefaults* defaults = nullptr);
    QVPreferencesManager(const QVPreferencesManager&) = delete;
    QVPreferencesManager& operator=(const QVPreferencesManager&) = delete;

    void synchronize();

    bool debugModeEnabled() const;
    bool doGetTransactionsAtStartup() const;
    bool didAlreadyRun() const;
    void setDidAlreadyRun(bool value);
    // A null string for nothing; setting a null string removes the key.
    QString csvExportFilename() const;
    void setCsvExportFilename(const QString& value);
    QString csvExportDirectory() const;
    void setCsvExportDirectory(const QString& value);
    bool doUpdateForSelectedAccountOnly() const;
    // Nothing when the stored value cannot be read (logged); "paymentDate" descending when there is none.
    std::optional<QVSortDescriptors> mainTableViewSortDescriptors() const;
    // Nothing removes the key.
    void setMainTableViewSortDescriptors(const std::optional<QVSortDescriptors>& descriptors);
    QStringList selectedTransactionIDs() const;
    void setSelectedTransactionIDs(const QStringList& transactionIDs);
    // The stored date; nothing for anything else. Settings keep dates to the millisecond at most.
    std::optional<store::Timestamp> dateForKey(const QString& key) const;
    // Stores the date (nothing removes the key), then synchronizes.
    void setDate(const std::optional<store::Timestamp>& date, const QString& key);
    std::optional<store::Timestamp> updateStartDate() const;
    void setUpdateStartDate(const std::optional<store::Timestamp>& date);
    std::optional<store::Timestamp> updateEndDate() const;
    void setUpdateEndDate(const std::optional<store::Timestamp>& date);
    std::optional<store::Timestamp> lastDownloadDateForAccountID(const QString& accountID) const;
    // Ignored without an ID; nothing removes only that account's entry.
    void setLastDownloadDate(const std::optional<store::Timestamp>& date, const QString& accountID);

    platform::UserDefaults& defaults() const { return *m_defaults.load(); }
    void setDefaults(platform::UserDefaults* defaults);
    bool usesExampleDatabase() const { return m_usesExampleDatabase; }
    void setUsesExampleDatabase(bool value) { m_usesExampleDatabase = value; }
    bool usesEncryptedDatabase() const { return m_usesEncryptedDatabase; }
    void setUsesEncryptedDatabase(bool value) { m_usesEncryptedDatabase = value; }

    // 1999-12-31 00:00:00 UTC, the earliest date any download reaches back to.
    static store::Timestamp oldestSupportedDate();
    // Registers the bundle resource "defaults.plist" as the fallback values of the standard defaults;
    // a missing or unreadable file fails the assertion "couldn't find defaults.plist".
    static bool registerStandardDefaults();

    // The endpoint configuration, decrypted at the first use (once per process, under a lock).
    // A configuration that cannot be read fails the assertion "Could not decrypt"; a key that cannot
    // be used ends the process (see QVPreferencesManager+Security.cpp).
    QVariantMap decryptedQuorvelDictionary();
    QString payPalAPIURL();
    QString payPalSandboxAPIURL();
    QString crashReportDSN();
    // Tests that change the endpoint configuration within one process read it afresh.
    void forgetEndpointConfigurationForTests();

    // PEM certificates that the PayPal endpoints' certificates may chain to besides the system's:
    // the file named by QUORVEL_PAYPAL_CA_FILE, read at every call; empty when the variable is
    // unset (the default) or the file cannot be read. For running against a local test service.
    QByteArray payPalAdditionalTrustedCertificates();

    // How long a PayPal call waits for further data: the transport's default (60 seconds) unless a
    // test shortened it to meet a stalled service in seconds; 0 or less puts the default back.
    double payPalRequestTimeout() const;
    void setPayPalRequestTimeoutForTests(double seconds);

private:
    std::atomic<platform::UserDefaults*> m_defaults;
    std::atomic<bool> m_usesExampleDatabase{false};
    std::atomic<bool> m_usesEncryptedDatabase{false};

    QMutex m_securityMutex;
    std::optional<QVariantMap> m_decryptedQuorvelDictionary;
    QString m_announcedCAFile;
    std::atomic<double> m_requestTimeoutForTests{0};
};
