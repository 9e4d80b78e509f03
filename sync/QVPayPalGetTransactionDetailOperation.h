#pragma once
// Fetches the full record of every transaction a search found: one GetTransactionDetails call per
// ID, six at a time by six callers on a private queue, each over a connection it keeps (see
// BWURLReuseScope). Every accepted answer goes to the main thread; a call waits for it only while
// the main thread is behind (see postAnswer).

#include "soap/paypal_types/PayPalOperationTypes.h"
#include "sync/QVGenericPayPalOperation.h"

#include <QtCore/QMutex>

#include <atomic>

// Object: the operation; user info "transaction" = std::shared_ptr<PayPalPaymentTransactionType>,
// "xml" = the answer text (only while the user default "debug" is on).
inline const QString kQVPayPalGetTransactionReceivedNotification = QStringLiteral("QVPayPalGetTransactionReceived");
inline const QString kQVTransactionKey = QStringLiteral("transaction");
inline const QString kQVXMLKey = QStringLiteral("xml");
// Object: the operation; user info "transactionID", "xml" (may be absent), "dontCountAsCompleted"
// (present only as true).
inline const QString kQVPayPalXMLReceivedNotification = QStringLiteral("kQVPayPalXMLReceivedNotification");
inline const QString kQVTransactionIDKey = QStringLiteral("transactionID");
inline const QString kQVDontCountAsCompletedKey = QStringLiteral("dontCountAsCompleted");

class QVPayPalGetTransactionDetailOperation : public QVGenericPayPalOperation {
public:
    // Calls in flight at once, whatever the width of the operation queue.
    static constexpr int kConcurrentRequests = 6;
    // Answers posted and not yet applied before a call waits for the main thread: enough to go on
    // through a save of the store there (a second or two when the disk is slow to sync), and still
    // a bounded backlog.
    static constexpr int kUndeliveredAnswers = 1024;

    QVPayPalGetTransactionDetailOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID);

    QString className() const override { return QStringLiteral("QVPayPalGetTransactionDetailOperation"); }
    QString name() const override;
    QString operationDescription() const override;

    // An answer that did not parse, parsed again without its U+001A characters; null when it had
    // none or still does not parse.
    static std::shared_ptr<PayPalGetTransactionDetailsResponseType> tryToRepairDetailResponseFromData(
        const QByteArray& data);

    QStringList transactionIDs() const;
    void setTransactionIDs(const QStringList& transactionIDs);
    // The accepted records in the order their answers arrived; written when the operation ends.
    QList<std::shared_ptr<PayPalPaymentTransactionType>> transactions() const;

protected:
    void mainWithNotifications() override;

private:
    void fetchDetails(const QString& transactionID, QList<std::shared_ptr<PayPalPaymentTransactionType>>& results,
                      QMutex& resultsLock);
    // Posts an accepted answer without waiting for the main thread while fewer than
    // kUndeliveredAnswers posted answers are still undelivered, else waits for its delivery: the
    // next call is sent while the main thread applies the answer, and the backlog stays bounded.
    void postAnswer(const QVariantMap& userInfo);

    mutable QMutex m_fieldsMutex;
    QStringList m_transactionIDs;
    QList<std::shared_ptr<PayPalPaymentTransactionType>> m_transactions;
    std::shared_ptr<std::atomic<int>> m_undelivered = std::make_shared<std::atomic<int>>(0);
};
