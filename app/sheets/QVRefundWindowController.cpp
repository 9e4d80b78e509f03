/*
 * Runs the refund dialog from the first entry to the final answer. Edits go through setters that
 * write m_request and then call updateControls, which derives the state of the controls from the
 * request and two flags. OK checks the request, asks for confirmation and queues an operation,
 * whose outcome arrives later as a notification. The observers for it are registered in
 * beginSheetForParentWindow, so the sheet has to be started there. Success, failure and cancel all
 * lead to endSheet, which gives the handler 1 after a refund and 0 otherwise.
 */
#include "app/sheets/QVRefundWindowController.h"

#include "app/sheets/QVSheetServices.h"
#include "app/sheets/QVValidationLabel.h"
#include "kit/BWCustomizableAlert.h"
#include "store/entities/QVEntities.h"
#include "store/entities/QVLocaleFormatting.h"
#include "sync/QVPayPalRefundTransactionOperation.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// With both parts known the result reads "name <email>", with one it is that part alone, and
// without a payer it is empty. A name of blanks only counts as missing.
QString payerText(const QVPayPalTransaction& transaction)
{
    const auto payer = transaction.payer();
    if (!payer)
        return {};
    const auto name = payer->payerName();
    const QString displayName = name ? name->displayName().trimmed() : QString();
    if (!displayName.isEmpty() && !payer->payerEmail().isEmpty())
        return QStringLiteral("%1 <%2>").arg(displayName, payer->payerEmail());
    return displayName.isEmpty() ? payer->payerEmail() : displayName;
}

} // namespace

QVRefundWindowController::QVRefundWindowController(std::shared_ptr<QVPayPalTransaction> transaction,
                                                   std::shared_ptr<QVPayPalConnection> connector,
                                                   const QString& accountID, QWidget* parent)
    : QDialog(parent)
    , m_transaction(std::move(transaction))
    , m_connector(std::move(connector))
{
    setObjectName(QStringLiteral("RefundDialog"));
    setWindowTitle(tr("Refund Transaction"));
    m_request.accountID = accountID;
    // Without a transaction the ID stays empty, and makeOperation then builds nothing.
    if (m_transaction) {
        m_request.transactionID = m_transaction->transactionID();
        if (const auto gross = m_transaction->grossAmount())
            m_request.currencyID = gross->currencyID();
    }

    auto* headline = new QLabel(tr("Refund this payment?"), this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);

    // Amount and date may be missing, and each then leaves out its own line; the payer is named
    // only together with an amount.
    QStringList details;
    if (m_transaction) {
        const auto gross = m_transaction->grossAmount();
        const QString amount = gross ? gross->localizedDescription() : QString();
        const QString payer = payerText(*m_transaction);
        const auto date = m_transaction->paymentDate();
        if (!amount.isEmpty())
            details << (payer.isEmpty() ? tr("Payment of %1").arg(amount) : tr("Payment of %1 from %2").arg(amount, payer));
        if (date)
            details << tr("Paid on %1 at %2").arg(qv::format::shortDateString(date->microseconds),
                                                  qv::format::mediumTimeString(date->microseconds));
        details << tr("Transaction ID: %1").arg(m_request.transactionID);
    }
    auto* detailsLabel = new QLabel(details.join(QLatin1Char('\n')), this);
    detailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_fullButton = new QRadioButton(tr("Refund the full amount"), this);
    m_partialButton = new QRadioButton(tr("Refund part of the amount:"), this);
    // The button ids are the RefundType values, so the group's checked id can be used as the
    // request's tag directly.
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->addButton(m_fullButton, QVRefundRequest::Full);
    m_typeGroup->addButton(m_partialButton, QVRefundRequest::Partial);
    m_fullButton->setChecked(true);
    // idClicked is sent for clicks by the user and not for setChecked, so setRefundTypeTag can
    // check a button without being called again.
    connect(m_typeGroup, &QButtonGroup::idClicked, this, &QVRefundWindowController::setRefundTypeTag);

    // Starts with the request's own text, so field and request agree before the first edit.
    m_amountField = new QLineEdit(m_request.refundAmountString, this);
    m_amountField->setAlignment(Qt::AlignRight);
    m_amountField->setMaxLength(32);
    m_amountField->setFixedWidth(120);
    m_amountField->setAccessibleName(tr("Refund amount"));
    connect(m_amountField, &QLineEdit::textChanged, this, &QVRefundWindowController::setRefundAmountString);
    m_currencyLabel = new QLabel(m_request.currencyID, this);

    auto* memoTitle = new QLabel(tr("Note to the buyer (optional):"), this);
    m_memoField = new QPlainTextEdit(this);
    // Tab moves on to the next control instead of being typed into the memo.
    m_memoField->setTabChangesFocus(true);
    m_memoField->setFixedHeight(m_memoField->fontMetrics().lineSpacing() * 4 + 12);
    connect(m_memoField, &QPlainTextEdit::textChanged, this,
            [this] { setMemo(m_memoField->toPlainText()); });
    m_memoCountLabel = new QLabel(this);
    m_memoCountLabel->setAlignment(Qt::AlignRight);

    m_messageLabel = app::makeValidationLabel(this);

    m_progress = new QProgressBar(this);
    // An equal minimum and maximum of 0 makes the bar show activity without a percentage, as the
    // operation's progress is not known here.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(12);
    m_progressLabel = new QLabel(tr("Refunding…"), this);

    auto* buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_okButton = buttons->addButton(tr("Refund"), QDialogButtonBox::AcceptRole);
    m_okButton->setDefault(true);
    // Neither button closes the dialog by itself: the slots decide, because a refund keeps the
    // sheet open until its outcome is known.
    connect(m_okButton, &QPushButton::clicked, this, &QVRefundWindowController::okButtonAction);
    connect(m_cancelButton, &QPushButton::clicked, this, &QVRefundWindowController::cancelButtonAction);

    auto* typeLayout = new QGridLayout;
    typeLayout->addWidget(m_fullButton, 0, 0, 1, 3);
    typeLayout->addWidget(m_partialButton, 1, 0);
    typeLayout->addWidget(m_amountField, 1, 1);
    typeLayout->addWidget(m_currencyLabel, 1, 2);
    // The empty fourth column takes up the spare width and keeps the amount and its currency next
    // to the radio button.
    typeLayout->setColumnStretch(3, 1);

    auto* progressLayout = new QHBoxLayout;
    progressLayout->addWidget(m_progress, 1);
    progressLayout->addWidget(m_progressLabel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline);
    layout->addWidget(detailsLabel);
    layout->addSpacing(6);
    layout->addLayout(typeLayout);
    layout->addSpacing(6);
    layout->addWidget(memoTitle);
    layout->addWidget(m_memoField);
    layout->addWidget(m_memoCountLabel);
    layout->addWidget(m_messageLabel);
    layout->addLayout(progressLayout);
    layout->addWidget(buttons);
    setMinimumWidth(440);
    // Comes last because it touches nearly all the controls made above; it also hides the progress
    // row.
    updateControls();
}

QVRefundWindowController::~QVRefundWindowController() = default;

void QVRefundWindowController::beginSheetForParentWindow(QWidget* parent, CompletionHandler handler)
{
    m_handler = std::move(handler);
    // Only this sheet's operation counts: outcomes of other refunds are not for it.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Registered without a particular sender because the operation is not made until the user
    // confirms. Until then m_operation is empty and the check inside turns every notification
    // away.
    m_successObservation = center.observe(kQVRefundTransactionSuccessNotification, nullptr,
                                          [this](const platform::Notification& n) {
                                              if (m_operation && n.object.get() == static_cast<QVGenericPayPalOperation*>(m_operation.get()))
                                                  refundOperationEndedSuccessfully();
                                          });
    m_failObservation = center.observe(
        kQVRefundTransactionFailNotification, nullptr, [this](const platform::Notification& n) {
            // A notification without a response yields a null pointer here, for which
            // failureMessage has a general sentence.
            if (m_operation && n.object.get() == static_cast<QVGenericPayPalOperation*>(m_operation.get()))
                refundOperationFailed(n.userInfo.value(kQVResponseKey)
                                          .value<std::shared_ptr<PayPalRefundTransactionResponseType>>());
        });

    // A payment already refunded in part starts on Partial with the full choice disabled. The
    // untouched amount "0" is not usable, so Refund stays disabled until another one is typed. The
    // flag is set before setRefundTypeTag, which refreshes the controls itself.
    if (m_transaction && !QVRefundRequest::canChooseFull(m_transaction->paymentStatus())) {
        m_canChooseFull = false;
        setRefundTypeTag(QVRefundRequest::Partial);
    } else {
        m_canChooseFull = true;
    }
    updateControls();

    // The flags are passed on so that the dialog remains a window of its own under the new parent.
    if (parent && parentWidget() != parent)
        setParent(parent, windowFlags());
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    open();
}

// Serves both clicks and calls from code. Any tag other than Partial becomes Full, so the request
// never holds an unknown type.
void QVRefundWindowController::setRefundTypeTag(int tag)
{
    m_request.refundTypeTag = tag == QVRefundRequest::Partial ? QVRefundRequest::Partial : QVRefundRequest::Full;
    if (m_typeGroup->checkedId() != m_request.refundTypeTag)
        m_typeGroup->button(m_request.refundTypeTag)->setChecked(true);
    updateControls();
}

// Field and request update each other, and storing the text before setText is what ends the loop:
// the signal comes back with the same text and returns at the first check. A text longer than the
// field's 32 characters comes back shortened, and the request then takes the shortened one.
void QVRefundWindowController::setRefundAmountString(const QString& text)
{
    if (text == m_request.refundAmountString)
        return;
    m_request.refundAmountString = text;
    if (m_amountField->text() != text)
        m_amountField->setText(text);
    updateControls();
}

void QVRefundWindowController::setMemo(const QString& memo)
{
    if (memo == m_request.memo)
        return;
    m_request.memo = memo;
    // The field is refilled only when it differs, since setPlainText during typing would reset the
    // cursor and the undo history.
    if (m_memoField->toPlainText() != memo)
        m_memoField->setPlainText(memo);
    updateControls();
}

QString QVRefundWindowController::validationMessage() const
{
    return m_request.validationMessage();
}

void QVRefundWindowController::updateControls()
{
    m_fullButton->setEnabled(m_canChooseFull && !m_isRunningOperation);
    m_partialButton->setEnabled(!m_isRunningOperation);
    m_amountField->setEnabled(m_request.refundTypeTag == QVRefundRequest::Partial && !m_isRunningOperation);
    // Read-only instead of disabled, so the memo can still be scrolled and selected while the
    // refund runs.
    m_memoField->setReadOnly(m_isRunningOperation);
    m_memoCountLabel->setText(tr("%1 of %2 characters").arg(m_request.memo.size()).arg(QVRefundRequest::kMaxMemoLength));
    const QString message = m_request.validationMessage();
    app::setValidationMessage(m_messageLabel, message);
    m_progress->setVisible(m_isRunningOperation);
    m_progressLabel->setVisible(m_isRunningOperation);
    // Only a problem with the amount disables the button. A memo that is too long shows its
    // message but leaves the button active, and okButtonAction then answers with an alert.
    m_okButton->setEnabled(!m_isRunningOperation && m_request.amountValidationMessage().isEmpty());
}

void QVRefundWindowController::okButtonAction()
{
    if (m_isRunningOperation || m_ended)
        return;
    // The latest typing is in the fields already: every edit updates the request as it happens.
    if (m_request.memoIsTooLong()) {
        BWRunAlertPanel(tr("Memo is too long"),
                        tr("The length of the memo field is restricted to 250 characters, sorry."), tr("OK"),
                        QString(), QString());
        return;
    }
    // Like the memo check, this leaves the sheet open for a correction.
    if (const QString problem = m_request.amountValidationMessage(); !problem.isEmpty()) {
        // The problem can quote what the user typed, so it goes in as an argument to "%@" and not
        // as the format, where a typed percent sign could be taken for a placeholder.
        BWRunAlertPanel(tr("The amount cannot be refunded."), QStringLiteral("%@"), tr("OK"), QString(), QString(), problem);
        return;
    }
    // Cancel in the confirmation ends the whole sheet, not just the question.
    if (BWRunAlertPanel(m_request.confirmationTitle(), QString(), tr("OK"), tr("Cancel"), QString())
        == kBWAlertSecondButtonReturn) {
        cancelButtonAction();
        return;
    }
    QVSheetServices* services = QVSheetServices::current();
    if (!services)
        return;
    // Nothing is sent for the example database; the sheet ends as if cancelled.
    if (services->usesExampleDatabase()) {
        BWRunAlertPanel(tr("Example Database"),
                        tr("Since you're using the example database, I can't refund this transaction."), tr("OK"),
                        QString(), QString());
        cancelButtonAction();
        return;
    }
    startRefundOperation();
}

void QVRefundWindowController::startRefundOperation()
{
    // m_operation is set before the operation is queued because the observers compare against it:
    // an outcome reported before it was set would be ignored.
    m_operation = m_request.makeOperation(m_connector);
    // Nothing is built for an invalid request or an empty transaction ID; the sheet then stays
    // open and editable.
    if (!m_operation)
        return;
    m_isRunningOperation = true;
    updateControls();
    QVSheetServices::current()->addOperation(m_operation);
}

void QVRefundWindowController::refundOperationEndedSuccessfully()
{
    // Comes first, so a further notification cannot run the ending a second time.
    stopObserving();
    QVSheetServices* services = QVSheetServices::current();
    // Read before cleanUp, which lets go of the transaction.
    const auto account = m_transaction ? m_transaction->account() : nullptr;
    if (services && account) {
        // One download covers the time around the original payment, the other the time around the
        // refund just made. Without services or an account both are skipped, and the sheet still
        // reports success.
        for (const auto& [start, end] :
             QVRefundRequest::followUpRanges(m_transaction->paymentDate(), store::Timestamp::now()))
            services->updateTransactionsForAccount(account, start, end);
    }
    cleanUp();
    endSheet(1);
}

void QVRefundWindowController::refundOperationFailed(
    const std::shared_ptr<PayPalRefundTransactionResponseType>& response)
{
    // The observers go before the alert, so no other outcome gets in while it waits for the user.
    stopObserving();
    BWRunAlertPanel(tr("Couldn't Refund Transaction."), QStringLiteral("%@"), tr("OK"), QString(), QString(),
                    QVRefundRequest::failureMessage(response));
    cleanUp();
    // A failure closes the sheet too; another attempt needs a new one.
    endSheet(0);
}

// Besides the button, a declined confirmation and the example database end here. The handler gets
// 0, the same code as after a failure.
void QVRefundWindowController::cancelButtonAction()
{
    stopObserving();
    endSheet(0);
}

void QVRefundWindowController::stopObserving()
{
    m_successObservation.reset();
    m_failObservation.reset();
}

// Empties the request without refreshing the controls, so it belongs right before endSheet.
// Whatever is still needed from the transaction has to be read earlier.
void QVRefundWindowController::cleanUp()
{
    m_isRunningOperation = false;
    m_request.accountID.clear();
    m_connector.reset();
    m_request.memo.clear();
    m_request.refundAmountString.clear();
    m_transaction.reset();
    m_operation.reset();
}

void QVRefundWindowController::endSheet(int returnCode)
{
    // Set before done, the flag stops a second ending that starts while the dialog is closing.
    if (m_ended)
        return;
    m_ended = true;
    done(returnCode == 1 ? QDialog::Accepted : QDialog::Rejected);
    // The handler runs after the dialog has closed. Moving it out of the member first means it
    // cannot be called twice, and what it captured is released when this block ends.
    if (auto handler = std::exchange(m_handler, {}))
        handler(returnCode);
}
