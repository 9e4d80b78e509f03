#pragma once
// The send-money window: one amount in one currency to one or more receivers from one of the user's
// accounts, in one mass payment. Several windows can be open at once; each reacts only to the outcome
// of its own payment. A window closed while its payment runs drops the outcome.

#include "app/sendmoney/QVSendPaymentForm.h"
#include "platform/NotificationCenter.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStringListModel;
class QVMassPayInfo;
class QVPayPalAccount;
class QVPayPalMassPayOperation;

class QVSendPaymentWindowController : public QMainWindow {
    Q_OBJECT

public:
    // A new window, added to the list of visible windows until it closes.
    static QVSendPaymentWindowController* addControllerToScreen();
    static QList<QVSendPaymentWindowController*> visibleControllers();

    explicit QVSendPaymentWindowController(QWidget* parent = nullptr);
    ~QVSendPaymentWindowController() override;

    // Chooses the sender account and the currency (a code; its display name is shown) and starts
    // observing the mass-payment outcomes.
    void prepareWithPreselectedCurrencyCode(const QString& currencyCode,
                                            const std::shared_ptr<QVPayPalAccount>& preselectedAccount);

    std::shared_ptr<QVPayPalAccount> selectedSenderAccount() const;
    QString selectedCurrency() const;
    void setSelectedCurrency(const QString& currencyName);
    QString selectedCurrencyCode() const;
    QString amountString() const { return m_form.amountString; }
    void setAmountString(const QString& text);
    QString feeEstimateString() const { return m_feeEstimateString; }
    bool isOperationRunning() const { return m_isOperationRunning; }
    QString validationMessage() const;
    bool canSend() const;

    void sendAction();

    // The controls, for tests and screenshots.
    QComboBox* accountPopup() const { return m_accountPopup; }
    QComboBox* currencyPopup() const { return m_currencyPopup; }
    QLineEdit* receiverTokenField() const { return m_receiverField; }
    QLineEdit* amountField() const { return m_amountField; }
    QLineEdit* subjectField() const { return m_subjectField; }
    QPlainTextEdit* messageField() const { return m_messageField; }
    QLabel* feeLabel() const { return m_feeLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QAction* sendToolbarItem() const { return m_sendAction; }
    QCompleter* receiverCompleter() const { return m_completer; }
    // The completions offered for the token being typed.
    QStringList completionsForCurrentToken() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void recomputeFeeEstimate();
    void updateControls();
    void updateCompletions();
    void insertCompletion(const QString& completion);
    void massPayEndedSuccessfully(const std::shared_ptr<QVMassPayInfo>& info);
    void massPayEndedUnsuccessfully(const std::shared_ptr<PayPalMassPayResponseType>& response);
    bool isOwnOutcome(const platform::Notification& n) const;
    void reloadAccounts(const std::shared_ptr<QVPayPalAccount>& preselected);

    QVSendPaymentForm m_form;
    QVPayeeSearch m_search;
    QString m_feeEstimateString;
    bool m_isOperationRunning = false;
    std::vector<std::shared_ptr<QVPayPalAccount>> m_accounts;
    std::shared_ptr<QVPayPalMassPayOperation> m_operation;
    platform::NotificationCenter::Observation m_successObservation;
    platform::NotificationCenter::Observation m_failObservation;

    QComboBox* m_accountPopup = nullptr;
    QComboBox* m_currencyPopup = nullptr;
    QLineEdit* m_receiverField = nullptr;
    QLineEdit* m_amountField = nullptr;
    QLabel* m_feeLabel = nullptr;
    QLineEdit* m_subjectField = nullptr;
    QPlainTextEdit* m_messageField = nullptr;
    QLabel* m_messageLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QAction* m_sendAction = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_completionModel = nullptr;
};
