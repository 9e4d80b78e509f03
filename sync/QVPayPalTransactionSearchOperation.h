#pragma once
// Finds every PayPal transaction of one account between two dates, page by page (the paging rules
// are QVTransactionSearchPager's), and hands the results new to this search to the main thread.

#include "soap/paypal_types/PayPalOperationTypes.h"
#include "sync/QVGenericPayPalOperation.h"

#include <atomic>
#include <optional>
#include <vector>

// Object: the operation; user info kQVTransactionSearchResultsKey =
// QList<std::shared_ptr<PayPalPaymentTransactionSearchResultType>> (the page's new results in page order).
inline const QString kQVGetPayPalTransactionSearchResultsReceivedNotification =
    QStringLiteral("QVGetPayPalTransactionSearchResultsReceived");
inline const QString kQVTransactionSearchResultsKey = QStringLiteral("searchResults");

class QVTransactionSearchPager;

// A second of which PayPal listed only some transactions and no search filter reached the rest.
struct QVUnreachedSecond {
    BWDate second;
    int listed = 0;
};

using QVSearchResultList = QList<std::shared_ptr<PayPalPaymentTransactionSearchResultType>>;

class QVPayPalTransactionSearchOperation : public QVGenericPayPalOperation {
public:
    QVPayPalTransactionSearchOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID);

    QString className() const override { return QStringLiteral("QVPayPalTransactionSearchOperation"); }
    QString name() const override;
    QString operationDescription() const override;

    // Set before queuing; no end date means now.
    BWDate startDate() const;
    void setStartDate(BWDate startDate);
    std::optional<BWDate> endDate() const;
    void setEndDate(std::optional<BWDate> endDate);
    // The earliest end date sent so far (read by the progress display while the search runs).
    std::optional<BWDate> lastUsedEndDate() const;
    // Every ID found, each once; none after a cancelled run or one that could not start.
    std::optional<QStringList> transactionIDs() const;
    bool completedSuccessfully() const { return m_completedSuccessfully.load(); }
    // Seconds this search could not list whole, newest first; set at a regular end.
    std::vector<QVUnreachedSecond> unreachedSeconds() const;

protected:
    void mainWithNotifications() override;

private:
    void logFailedAnswer(const BWGeneratedObject& request, const QByteArray& data) const;
    void finish(const QVTransactionSearchPager& pager);

    mutable QMutex m_fieldsMutex;
    BWDate m_startDate;
    std::optional<BWDate> m_endDate;
    std::optional<BWDate> m_lastUsedEndDate;
    std::optional<QStringList> m_transactionIDs;
    std::vector<QVUnreachedSecond> m_unreachedSeconds;
    std::atomic<bool> m_completedSuccessfully{false};
};
