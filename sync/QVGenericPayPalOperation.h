#pragma once
// The common base of every PayPal operation: one unit of PayPal work on the operation queue. It
// reports only through notifications delivered on the main thread; subclasses do their work in
// mainWithNotifications() and test cancellation only between PayPal calls.

#include "platform/Notification.h"
#include "soap/paypal_types/PayPalDataTypes.h"
#include "platform/OperationQueue.h"
#include "sync/QVError.h"
#include "sync/QVPayPalConnection.h"
#include "sync/QVPayPalConnectorConnection.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>
#include <memory>
#include <optional>

// Notification names (object: the operation, as std::shared_ptr<QVGenericPayPalOperation>).
inline const QString kQVGenericPayPalOperationNotification_started = QStringLiteral("QVGenericPayPalOperation_started");
inline const QString kQVGenericPayPalOperationNotification_ended = QStringLiteral("QVGenericPayPalOperation_ended");
inline const QString kQVGenericPayPalOperationNotification_changed = QStringLiteral("QVGenericPayPalOperation_changed");
inline const QString kQVGenericPayPalOperationNotification_progressChanged =
    QStringLiteral("QVGenericPayPalOperation_progressChanged");
// Object: the operation's queue (std::shared_ptr<platform::OperationQueue>); user info "operation".
inline const QString kQVOperationQueueOperation_changed = QStringLiteral("kQVOperationQueueOperation_changed");
// Object: the queue monitor or the detail operation.
inline const QString kQVOperationQueueMonitor_changed = QStringLiteral("kQVOperationQueueMonitor_changed");
// User-info key whose value is a std::shared_ptr<QVGenericPayPalOperation>.
inline const QString kQVUserInfoKeyOperation = QStringLiteral("operation");

class QVGenericPayPalOperation : public platform::Operation {
public:
    QVGenericPayPalOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID);
    ~QVGenericPayPalOperation() override;

    // Makes an operation of the given class; every operation is created this way.
    template <class Op = QVGenericPayPalOperation>
    static std::shared_ptr<Op> operationWithConnector(std::shared_ptr<QVPayPalConnection> connector,
                                                      const QString& accountID)
    {
        return std::make_shared<Op>(std::move(connector), accountID);
    }
    // The same over the program's PayPal connector.
    template <class Op = QVGenericPayPalOperation>
    static std::shared_ptr<Op> operationWithConnector(std::shared_ptr<BWPayPalConnector> connector,
                                                      const QString& accountID)
    {
        return std::make_shared<Op>(std::make_shared<QVPayPalConnectorConnection>(std::move(connector)), accountID);
    }

    // The operation a notification carries as its object or its "operation" user-info value.
    static std::shared_ptr<QVGenericPayPalOperation> fromNotificationObject(const platform::Notification& n);
    static std::shared_ptr<QVGenericPayPalOperation> fromUserInfo(const QVariantMap& userInfo);

    virtual QString className() const;
    virtual QString name() const;
    virtual QString operationDescription() const;

    bool indeterminate() const { return m_indeterminate; }
    double progress() const { return m_progress.load(); }
    // Stores the value; a changed value posts kQVGenericPayPalOperationNotification_changed.
    void setProgress(double progress);

    std::optional<QVErrorEnvelope> errorEnvelope() const;
    void setErrorEnvelope(std::optional<QVErrorEnvelope> envelope);
    // Why the operation failed, for the user: the first failure it met; none when it met none.
    std::optional<QVDownloadFailure> downloadFailure() const;
    void noteDownloadFailure(const QVDownloadFailure& failure);
    std::shared_ptr<QVPayPalConnection> connector() const;
    void setConnector(std::shared_ptr<QVPayPalConnection> connector);
    QString accountID() const;
    void setAccountID(const QString& accountID);
    // Which download of its account this operation belongs to (numbered by the download failure
    // notices), 0 for none; set before it is queued.
    quint64 download() const { return m_download; }
    void setDownload(quint64 download) { m_download = download; }
    std::weak_ptr<platform::OperationQueue> queue() const;
    void setQueue(std::weak_ptr<platform::OperationQueue> queue);

    // This operation as the object of its notifications.
    std::shared_ptr<QVGenericPayPalOperation> sharedSelf();

protected:
    void main() final;
    virtual void mainWithNotifications();
    void setIndeterminate(bool indeterminate) { m_indeterminate = indeterminate; }
    // Posts a notification of this operation to the main thread.
    void post(const QString& name, const QVariantMap& userInfo, bool waitUntilDone);

    // Whether the connector has the user name and password every call needs.
    bool connectorHasCredentials() const;
    // One blocking call through the connector. When no data comes back, logs noAnswerFormat with the
    // request's plain XML (which holds no credentials) and returns the empty data.
    QByteArray send(const BWGeneratedObject& request,
                    const QString& noAnswerFormat = QStringLiteral("could not get a response for request: \n%1"));
    // An answer that could not be parsed; after a failed call the call's failure stays the reason.
    void noteUnreadableAnswer();
    // A refused answer: PayPal's first error.
    void noteRefusal(const QList<std::shared_ptr<PayPalErrorType>>& errors);
    // Logs each error of a refused answer, "Wrong credentials? " first for code 10002; returns whether
    // one of them had that code.
    bool logPayPalErrors(const QList<std::shared_ptr<PayPalErrorType>>& errors) const;
    // How a logged value reads when it is absent.
    static QString logText(const QString& value);

private:
    mutable QMutex m_mutex;
    std::atomic<bool> m_indeterminate{true};
    std::atomic<double> m_progress{0.0};
    std::optional<QVErrorEnvelope> m_errorEnvelope;
    std::optional<QVDownloadFailure> m_downloadFailure;
    std::shared_ptr<QVPayPalConnection> m_connector;
    QString m_accountID;
    quint64 m_download = 0;
    std::weak_ptr<platform::OperationQueue> m_queue;
};

Q_DECLARE_METATYPE(std::shared_ptr<QVGenericPayPalOperation>)
