/*
 * Runs the send-money window from its creation to the end of its payment. Edits in the controls
 * are copied into m_form, whose checks then decide what the message line says and whether Send is
 * enabled. Sending turns the form into one payment record and one operation, kept in m_operation,
 * and the notification observers compare incoming outcomes with that operation. A new window has
 * to be prepared after it is created: until then it has no accounts, no known receivers and no
 * observers, so it cannot send.
 */
#include "app/sendmoney/QVSendPaymentWindowController.h"

#include "app/sheets/QVSheetServices.h"
#include "app/sheets/QVValidationLabel.h"
#include "kit/BWCustomizableAlert.h"
#include "platform/UserDefaults.h"
#include "store/entities/QVEntities.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVPayPalMassPayOperation.h"

#include <QtCore/QStringListModel>
#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// Shared by all send-money windows: closeEvent writes the geometry here and
// prepareWithPreselectedCurrencyCode reads it, so a new window takes the place of the one closed
// last.
const QString kFrameKey = QStringLiteral("sendMoneyWindow");

// Every window from its creation until it closes; main thread only.
QList<QPointer<QVSendPaymentWindowController>>& controllers()
{
    // The entries are QPointers, so a window destroyed by other means leaves a null here instead
    // of a dangling pointer; readers have to skip nulls.
    static QList<QPointer<QVSendPaymentWindowController>> list;
    return list;
}

// Falls back to the unique ID so that an account without a name doesn't show as a blank row.
QString accountTitle(const QVPayPalAccount& account)
{
    return account.name().isEmpty() ? account.uniqueID() : account.name();
}

} // namespace

// The window owns itself: WA_DeleteOnClose deletes it after it closes, so callers must not delete
// it or keep the raw pointer past that. It is neither shown nor prepared here.
QVSendPaymentWindowController* QVSendPaymentWindowController::addControllerToScreen()
{
    auto* controller = new QVSendPaymentWindowController;
    controller->setAttribute(Qt::WA_DeleteOnClose);
    controllers().append(controller);
    return controller;
}

// Returns raw pointers for immediate use; each is good only until its window closes.
QList<QVSendPaymentWindowController*> QVSendPaymentWindowController::visibleControllers()
{
    QList<QVSendPaymentWindowController*> list;
    for (const auto& controller : controllers())
        if (controller)
            list << controller.data();
    return list;
}

QVSendPaymentWindowController::QVSendPaymentWindowController(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SendPaymentWindow"));
    setWindowTitle(tr("Send Money"));

    auto* toolbar = addToolBar(tr("Send Money"));
    toolbar->setObjectName(QStringLiteral("sendMoneyToolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sendAction = toolbar->addAction(
        QIcon::fromTheme(QStringLiteral("mail-send"), style()->standardIcon(QStyle::SP_ArrowForward)), tr("Send"));
    m_sendAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_sendAction->setToolTip(tr("Send the money to the receivers (%1)")
                                 .arg(m_sendAction->shortcut().toString(QKeySequence::NativeText)));
    connect(m_sendAction, &QAction::triggered, this, &QVSendPaymentWindowController::sendAction);

    auto* central = new QWidget(this);
    m_accountPopup = new QComboBox(central);
    m_receiverField = new QLineEdit(central);
    m_receiverField->setPlaceholderText(tr("E-mail addresses or names, separated by commas"));
    m_receiverField->setClearButtonEnabled(true);
    m_amountField = new QLineEdit(central);
    m_amountField->setAlignment(Qt::AlignRight);
    m_amountField->setMaxLength(32);
    // Formatted with the user's locale, so the hint shows the decimal separator of that locale,
    // such as 0.00 or 0,00.
    m_amountField->setPlaceholderText(QLocale().toString(0.0, 'f', 2));
    m_currencyPopup = new QComboBox(central);
    m_currencyPopup->addItems(QVSendPaymentForm::supportedCurrencyNames());
    // Adding items to an empty combo box selects the first one. Index -1 undoes that, matches the
    // form's empty currency code and lets the placeholder appear. The signals are connected
    // further down, so the brief selection never reaches the form.
    m_currencyPopup->setCurrentIndex(-1);
    m_currencyPopup->setPlaceholderText(tr("Currency"));
    m_feeLabel = new QLabel(central);
    QFont small = m_feeLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_feeLabel->setFont(small);
    m_feeLabel->setForegroundRole(QPalette::PlaceholderText);
    m_subjectField = new QLineEdit(central);
    m_subjectField->setPlaceholderText(tr("Subject of the e-mail the receivers get"));
    m_messageField = new QPlainTextEdit(central);
    m_messageField->setPlaceholderText(tr("A note to every receiver"));
    // Tab moves on to the next control instead of putting a tab character into the message.
    m_messageField->setTabChangesFocus(true);
    m_messageLabel = app::makeValidationLabel(central);
    m_progress = new QProgressBar(central);
    // An empty range makes Qt draw a busy indicator, since the progress of a payment isn't
    // measured.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(12);
    m_progress->setVisible(false);

    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amountField, 1);
    amountRow->addWidget(m_currencyPopup, 1);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("From:"), m_accountPopup);
    form->addRow(tr("To:"), m_receiverField);
    form->addRow(tr("Amount:"), amountRow);
    form->addRow(QString(), m_feeLabel);
    form->addRow(tr("Subject:"), m_subjectField);
    form->addRow(tr("Message:"), m_messageField);

    auto* layout = new QVBoxLayout(central);
    layout->addLayout(form, 1);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_progress);
    setCentralWidget(central);
    resize(520, 420);

    m_completionModel = new QStringListModel(this);
    m_completer = new QCompleter(m_completionModel, this);
    // The model is filled with the matches for the current token only, so the completer must not
    // filter again by its own prefix.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Attached with setWidget, not with QLineEdit::setCompleter, which would replace the whole
    // text by the chosen name. Here insertCompletion handles the choice and swaps a single token.
    m_completer->setWidget(m_receiverField);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &QVSendPaymentWindowController::insertCompletion);

    // textChanged also fires for setText, so the form follows when insertCompletion rewrites the
    // field.
    connect(m_receiverField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.receiversText = text;
        updateControls();
    });
    // textEdited fires for the user's typing but not for setText, so inserting a completion
    // doesn't open the popup again.
    connect(m_receiverField, &QLineEdit::textEdited, this, &QVSendPaymentWindowController::updateCompletions);
    connect(m_amountField, &QLineEdit::textChanged, this, &QVSendPaymentWindowController::setAmountString);
    connect(m_currencyPopup, &QComboBox::currentTextChanged, this, &QVSendPaymentWindowController::setSelectedCurrency);
    connect(m_subjectField, &QLineEdit::textChanged, this, [this](const QString& text) { m_form.subject = text; });
    connect(m_messageField, &QPlainTextEdit::textChanged, this,
            [this] { m_form.message = m_messageField->toPlainText(); });
    updateControls();
}

// Also covers a window deleted without having been closed: drops this window's entry and any
// entries that have become null.
QVSendPaymentWindowController::~QVSendPaymentWindowController()
{
    controllers().removeAll(QPointer<QVSendPaymentWindowController>());
    controllers().removeAll(this);
}

void QVSendPaymentWindowController::prepareWithPreselectedCurrencyCode(
    const QString& currencyCode, const std::shared_ptr<QVPayPalAccount>& preselectedAccount)
{
    // The accounts and receivers have to be loaded before the currency is set: setSelectedCurrency
    // ends in updateControls, which validates against both.
    reloadAccounts(preselectedAccount);
    if (QVSheetServices* services = QVSheetServices::current())
        m_search = QVPayeeSearch(services->allMoneyReceivers());
    const QString name = QVSendPaymentForm::currencyNameForCode(currencyCode);
    m_currencyPopup->setCurrentIndex(m_currencyPopup->findText(name));
    // Called explicitly because the popup sends no signal when its index stays the same, for
    // example at -1 for a name that isn't in the list. The form and the fee line would then keep
    // their old state.
    setSelectedCurrency(name);

    auto& center = platform::NotificationCenter::defaultCenter();
    // Observes without naming a sender, because the operation doesn't exist before Send;
    // isOwnOutcome picks out this window's payment when a notification arrives.
    m_successObservation = center.observe(kQVMassPaySuccessNotification, nullptr, [this](const platform::Notification& n) {
        if (isOwnOutcome(n))
            massPayEndedSuccessfully(n.userInfo.value(kQVMassPayInfoKey).value<std::shared_ptr<QVMassPayInfo>>());
    });
    m_failObservation = center.observe(kQVMassPayFailNotification, nullptr, [this](const platform::Notification& n) {
        if (isOwnOutcome(n))
            massPayEndedUnsuccessfully(
                n.userInfo.value(kQVMassPayResponseKey).value<std::shared_ptr<PayPalMassPayResponseType>>());
    });

    const QByteArray frame = QVPreferencesManager::sharedQVPreferencesManager().defaults().objectForKey(kFrameKey).toByteArray();
    // With nothing stored yet, the size set in the constructor stays.
    if (!frame.isEmpty())
        restoreGeometry(frame);
}

// Fills m_accounts and the popup in step: row i of the popup must stand for m_accounts[i], since
// selectedSenderAccount looks accounts up by row. Without a context, or when the fetch fails, both
// stay empty and validationMessage reports the missing account.
void QVSendPaymentWindowController::reloadAccounts(const std::shared_ptr<QVPayPalAccount>& preselected)
{
    m_accounts.clear();
    m_accountPopup->clear();
    QVSheetServices* services = QVSheetServices::current();
    if (services && services->context()) {
        auto fetched = services->context()->fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequestSorted(true));
        if (fetched)
            m_accounts = fetched.value();
    }
    int selected = 0;
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        m_accountPopup->addItem(accountTitle(*m_accounts[i]));
        // Compares pointers, not IDs, so the preselected account has to be the same object the
        // fetch returns; otherwise the first row is chosen.
        if (preselected && m_accounts[i] == preselected)
            selected = int(i);
    }
    m_accountPopup->setCurrentIndex(m_accounts.empty() ? -1 : selected);
}

// Compares object identity, with the operation cast to its base class. Without a current operation
// every outcome counts as foreign, so resetting m_operation is enough to stop reacting.
bool QVSendPaymentWindowController::isOwnOutcome(const platform::Notification& n) const
{
    return m_operation && n.object.get() == static_cast<QVGenericPayPalOperation*>(m_operation.get());
}

std::shared_ptr<QVPayPalAccount> QVSendPaymentWindowController::selectedSenderAccount() const
{
    const int index = m_accountPopup->currentIndex();
    // An empty popup has index -1, which gives null here.
    return index >= 0 && size_t(index) < m_accounts.size() ? m_accounts[size_t(index)] : nullptr;
}

// Derived from the form's code and not from the popup, so the form stays the one source for the
// chosen currency.
QString QVSendPaymentWindowController::selectedCurrency() const
{
    return QVSendPaymentForm::currencyNameForCode(m_form.currencyCode);
}

// Called by the popup's signal as well as from code. When the popup shows another name, changing
// its index calls this method again through the signal; the second call finds equal texts and goes
// no deeper. A name missing from the list clears the selection.
void QVSendPaymentWindowController::setSelectedCurrency(const QString& currencyName)
{
    m_form.currencyCode = QVSendPaymentForm::currencyCodeForName(currencyName);
    if (m_currencyPopup->currentText() != currencyName)
        m_currencyPopup->setCurrentIndex(m_currencyPopup->findText(currencyName));
    recomputeFeeEstimate();
}

QString QVSendPaymentWindowController::selectedCurrencyCode() const
{
    return m_form.currencyCode;
}

void QVSendPaymentWindowController::setAmountString(const QString& text)
{
    m_form.amountString = text;
    // Writing back only a different text ends the loop between field and form, and keeps the
    // cursor in place while the user types, since setText would move it to the end.
    if (m_amountField->text() != text)
        m_amountField->setText(text);
    recomputeFeeEstimate();
}

// Both inputs of the estimate, amount and currency, also count for validation, so the controls are
// refreshed at the end. Setters that change either one must come through here.
void QVSendPaymentWindowController::recomputeFeeEstimate()
{
    m_feeEstimateString = m_form.feeEstimateString(QVMassPayFees::shared());
    m_feeLabel->setText(m_feeEstimateString);
    updateControls();
}

// The account is checked first because the form knows nothing of the sender. An empty result means
// that nothing stands in the way.
QString QVSendPaymentWindowController::validationMessage() const
{
    if (!selectedSenderAccount())
        return tr("There is no account to send the money from.");
    return m_form.validationMessage(m_search);
}

bool QVSendPaymentWindowController::canSend() const
{
    return !m_isOperationRunning && validationMessage().isEmpty();
}

void QVSendPaymentWindowController::updateControls()
{
    // Nothing is reported about fields the user has not reached yet.
    QString message = validationMessage();
    // Hides the text only. canSend asks validationMessage again, so Send stays disabled on an
    // untouched form even though no reason is shown.
    if (m_form.amountString.isEmpty() && m_form.receiversText.trimmed().isEmpty())
        message.clear();
    app::setValidationMessage(m_messageLabel, message);
    m_sendAction->setEnabled(canSend());
    m_progress->setVisible(m_isOperationRunning);
    // Locking the fields during a payment also keeps the sender fixed: massPayEndedSuccessfully
    // reads the selected account again to know which one to update.
    for (QWidget* field : std::initializer_list<QWidget*>{m_accountPopup, m_currencyPopup, m_receiverField,
                                                          m_amountField, m_subjectField, m_messageField})
        field->setEnabled(!m_isOperationRunning);
}

// Looks at the text left of the cursor, after the last comma or semicolon. For "Ann, Bo" with the
// cursor at the end, the separator is at 3 and the token is "Bo". Without a separator lastIndexOf
// gives -1, so the token starts at 0.
QStringList QVSendPaymentWindowController::completionsForCurrentToken() const
{
    const QString text = m_receiverField->text().left(m_receiverField->cursorPosition());
    const qsizetype separator = std::max(text.lastIndexOf(QLatin1Char(',')), text.lastIndexOf(QLatin1Char(';')));
    const QString token = text.mid(separator + 1).trimmed();
    if (token.isEmpty())
        return {};
    QStringList names;
    for (const QVPayeeEntry& receiver : m_search.receiversForSubstring(token)) {
        // Known receivers without a usable e-mail address are passed over before counting, so they
        // take up none of the 50 places.
        if (!QVPayeeSearch::isEmailAddress(receiver.email))
            continue;
        names << QVPayeeSearch::displayName(receiver);
        if (names.size() == 50)
            break;
    }
    return names;
}

void QVSendPaymentWindowController::updateCompletions()
{
    const QStringList names = completionsForCurrentToken();
    m_completionModel->setStringList(names);
    if (names.isEmpty()) {
        // Without this, a popup opened for an earlier token would stay up with names that no
        // longer match.
        m_completer->popup()->hide();
        return;
    }
    m_completer->complete();
}

// Replaces the token around the cursor and keeps its neighbours. With "Ann, Bo, Cy", the cursor
// after "Bo" and the completion "Bob": start is 4, end is 7, head becomes "Ann, ", tail is "Cy",
// and the field ends up as "Ann, Bob, Cy" with the cursor at 10, just before "Cy".
void QVSendPaymentWindowController::insertCompletion(const QString& completion)
{
    const QString text = m_receiverField->text();
    const int cursor = m_receiverField->cursorPosition();
    const QString before = text.left(cursor);
    const qsizetype start = std::max(before.lastIndexOf(QLatin1Char(',')), before.lastIndexOf(QLatin1Char(';'))) + 1;
    qsizetype end = text.indexOf(QLatin1Char(','), cursor);
    if (end < 0)
        end = text.size();
    QString head = text.left(start);
    if (!head.isEmpty())
        head += QLatin1Char(' ');
    const QString replaced = head + completion + QStringLiteral(", ");
    // Skips the comma that ended the old token, because the inserted text brings its own; at the
    // end of the text there is none to skip.
    const QString tail = text.mid(end + (end < text.size() ? 1 : 0)).trimmed();
    m_receiverField->setText(replaced + tail);
    m_receiverField->setCursorPosition(int(replaced.size()));
}

void QVSendPaymentWindowController::sendAction()
{
    // Checked again here because the method is public and can be called without going through the
    // disabled action.
    if (!canSend())
        return;
    const std::shared_ptr<QVPayPalAccount> account = selectedSenderAccount();
    QVSheetServices* services = QVSheetServices::current();
    const std::shared_ptr<QVMassPayInfo> info = m_form.makeMassPayInfo(m_search);
    if (!account || !services || !info)
        return;

    const auto [title, message] = m_form.confirmation(m_form.receivers(m_search).receivers);
    // The text is passed as the argument of "%@" and not as the format itself, so a percent sign
    // in it is not read as a placeholder.
    if (BWRunAlertPanel(title, QStringLiteral("%@"), tr("Send Money"), tr("Cancel"), QString(), message)
        == kBWAlertSecondButtonReturn)
        return;
    // Stops before an operation is created, so with the example database the window stays open and
    // editable and nothing is queued.
    if (services->usesExampleDatabase()) {
        BWRunAlertPanel(tr("Example Database"), tr("Since you're using the example database, I can't send any money."),
                        tr("OK"), QString(), QString());
        return;
    }
    auto operation = QVGenericPayPalOperation::operationWithConnector<QVPayPalMassPayOperation>(
        services->connectionForAccount(account->uniqueID()), account->uniqueID());
    operation->setMassPayInfo(info);
    // Stored before the operation is queued, so that isOwnOutcome recognises the outcome however
    // early it arrives.
    m_operation = operation;
    m_isOperationRunning = true;
    updateControls();
    services->addOperation(operation);
}

// Hands the record over, asks for a download around the present time so the payment can show up,
// then closes the window. The two service steps are skipped when there are no services; the alert
// and the closing are not.
void QVSendPaymentWindowController::massPayEndedSuccessfully(const std::shared_ptr<QVMassPayInfo>& info)
{
    m_operation.reset();
    m_isOperationRunning = false;
    QVSheetServices* services = QVSheetServices::current();
    if (services && info)
        services->addMassPayInfo(info);
    if (const auto account = selectedSenderAccount(); services && account) {
        const auto [start, end] = QVSendPaymentForm::followUpRange(store::Timestamp::now());
        services->updateTransactionsForAccount(account, start, end);
    }
    BWRunAlertPanel(tr("PayPal sent the money successfully."), QString(), tr("OK"), QString(), QString());
    // The window is done: a new command opens a new one.
    close();
}

// Keeps the window and its contents, so the user can correct something and send again. The
// response may be null; failureMessage accepts that.
void QVSendPaymentWindowController::massPayEndedUnsuccessfully(const std::shared_ptr<PayPalMassPayResponseType>& response)
{
    m_operation.reset();
    BWRunAlertPanel(tr("The transaction failed."), QStringLiteral("%@"), tr("OK"), QString(), QString(),
                    QVSendPaymentForm::failureMessage(response));
    // Cleared only after the alert is dismissed, so canSend stays false while the failure is on
    // screen.
    m_isOperationRunning = false;
    updateControls();
}

void QVSendPaymentWindowController::closeEvent(QCloseEvent* event)
{
    QVPreferencesManager::sharedQVPreferencesManager().defaults().setObject(kFrameKey, saveGeometry());
    // A payment still running goes on; its outcome is no longer shown anywhere.
    m_successObservation.reset();
    m_failObservation.reset();
    m_operation.reset();
    // Removed here and not just in the destructor, because deletion on close is deferred and
    // visibleControllers would go on listing the closed window until then.
    controllers().removeAll(this);
    QMainWindow::closeEvent(event);
}
