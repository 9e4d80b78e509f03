#pragma once
// The refund sheet: refunds one incoming transaction fully or in part, with a memo to the payer.
// It confirms, refuses while the example database is open, queues the refund operation and waits for
// the outcome of that operation only; after a success it asks for two short downloads of the
// account, after a failure it shows PayPal's explanation. Closing the sheet while the operation runs
// drops the outcome; the operation itself is never sent twice.

#include "app/sheets/QVRefundRequest.h"
#include "platform/NotificationCenter.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVPayPalConnection;
class QVPayPalRefundTransactionOperation;
class QVPayPalTransaction;

class QVRefundWindowController : public QDialog {
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(int returnCode)>;

    QVRefundWindowController(std::shared_ptr<QVPayPalTransaction> transaction,
                             std::shared_ptr<QVPayPalConnection> connector, const QString& accountID,
                             QWidget* parent = nullptr);
    ~QVRefundWindowController() override;

    // Observes the outcomes, decides the refund type and shows the sheet; the handler runs once when
    // the sheet ends (1 after a success, 0 otherwise).
    void beginSheetForParentWindow(QWidget* parent, CompletionHandler handler);

    int refundTypeTag() const { return m_request.refundTypeTag; }
    void setRefundTypeTag(int tag);
    QString refundAmountString() const { return m_request.refundAmountString; }
    void setRefundAmountString(const QString& text);
    QString memo() const { return m_request.memo; }
    void setMemo(const QString& memo);
    QString currencyID() const { return m_request.currencyID; }
    bool canChooseFull() const { return m_canChooseFull; }
    bool isRunningOperation() const { return m_isRunningOperation; }
    QString validationMessage() const;

    void okButtonAction();
    void cancelButtonAction();
    void reject() override { cancelButtonAction(); }

    // The controls, for tests and screenshots.
    QRadioButton* fullRefundButton() const { return m_fullButton; }
    QRadioButton* partialRefundButton() const { return m_partialButton; }
    QLineEdit* amountField() const { return m_amountField; }
    QPlainTextEdit* memoField() const { return m_memoField; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLabel* messageLabel() const { return m_messageLabel; }

private:
    void startRefundOperation();
    void refundOperationEndedSuccessfully();
    void refundOperationFailed(const std::shared_ptr<PayPalRefundTransactionResponseType>& response);
    void stopObserving();
    void cleanUp();
    void endSheet(int returnCode);
    void updateControls();

    std::shared_ptr<QVPayPalTransaction> m_transaction;
    std::shared_ptr<QVPayPalConnection> m_connector;
    QVRefundRequest m_request;
    bool m_canChooseFull = true;
    bool m_isRunningOperation = false;
    bool m_ended = false;
    std::shared_ptr<QVPayPalRefundTransactionOperation> m_operation;
    platform::NotificationCenter::Observation m_successObservation;
    platform::NotificationCenter::Observation m_failObservation;
    CompletionHandler m_handler;

    QRadioButton* m_fullButton = nullptr;
    QRadioButton* m_partialButton = nullptr;
    QButtonGroup* m_typeGroup = nullptr;
    QLineEdit* m_amountField = nullptr;
    QLabel* m_currencyLabel = nullptr;
    QPlainTextEdit* m_memoField = nullptr;
    QLabel* m_memoCountLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
