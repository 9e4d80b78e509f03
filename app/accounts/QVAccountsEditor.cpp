/*
 * Keeps the state behind the accounts pane and moves edits between the user, the store and the
 * keychain. For the selected account it holds two credential maps, the edited one and the one last
 * loaded or committed; a difference between them is what triggers a commit. A selection change
 * first commits the old account and then loads the new one, in that order, since loading replaces
 * both maps. The IDs of accounts whose edits were stored are collected until the window closes,
 * when their downloads are requested. Views follow along through the signals.
 */
#include "app/accounts/QVAccountsEditor.h"

#include "app/accounts/AccountOrder.h"
#include "app/accounts/CredentialKeychain.h"
#include "app/accounts/CredentialRules.h"
#include "kit/BWCustomizableAlert.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Log.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/UndoManager.h"
#include "store/entities/QVPayPalTransaction.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>

namespace {

// Gives the 36-character form in capitals with hyphens and without braces.
QString newUniqueID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The account travels as an untyped shared pointer, so a receiver has to cast it back to
// QVPayPalAccount; it is empty for notifications that concern no single account.
void post(const QString& name, const std::shared_ptr<QVPayPalAccount>& account = {})
{
    platform::NotificationCenter::defaultCenter().post(name, std::static_pointer_cast<void>(account));
}

} // namespace

QVAccountsEditor::QVAccountsEditor(app::AccountServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_validatingCredentials(new QTimer(this))
{
    QV_ASSERT_MAIN_THREAD();
    // The timer serves as a clock only: shouldLeaveSelectedAccount() asks whether it is still
    // running, and nothing is connected to its timeout here.
    m_validatingCredentials->setSingleShot(true);
    m_validatingCredentials->setInterval(800);
    // The signal this emits comes before anyone can have connected, so a new view has to read
    // accounts() itself.
    reloadAccounts();
}

QVAccountsEditor::~QVAccountsEditor() = default;

QString QVAccountsEditor::newAccountPlaceholderName()
{
    return tr("new-account@example.com");
}

// Clears the list first, so a missing context or a failed read leaves it empty rather than stale.
// The signal is sent in each of these cases, and the selected account is not touched.
void QVAccountsEditor::reloadAccounts()
{
    QV_ASSERT_MAIN_THREAD();
    m_accounts.clear();
    if (store::ManagedObjectContext* context = m_services.managedObjectContext()) {
        auto all = QVPayPalAccount::allAccountsInManagedObjectContext(context);
        if (all)
            m_accounts = std::move(all.value());
        else
            platform::logError(QStringLiteral("The accounts could not be read: %1").arg(all.error().message));
    }
    emit accountsChanged();
}

// Compares object identity, not unique IDs, and gives -1 when the list does not hold this very
// object.
int QVAccountsEditor::rowOfAccount(const std::shared_ptr<QVPayPalAccount>& account) const
{
    QV_ASSERT_MAIN_THREAD();
    for (size_t row = 0; row < m_accounts.size(); ++row) {
        if (m_accounts[row] == account)
            return int(row);
    }
    return -1;
}

// Changes the edited map only. The keychain sees the value when the account is committed, and no
// signal is sent.
void QVAccountsEditor::setSelectedCredentialValue(const QString& key, const QVariant& value)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_selectedAccountCredentials)
        return;
    m_selectedAccountCredentials->insert(key, value);
}

// Writes to the account record at once, unlike the credential fields, which wait for a commit. The
// account name inside the credential map is brought up to date on the next load.
void QVAccountsEditor::setSelectedAccountName(const QString& name)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_previouslySelectedAccount || m_previouslySelectedAccount->name() == name)
        return;
    // Declared outside the if so that the edit is still open when setName() runs below; without a
    // context the name changes with no undo step.
    std::optional<store::UndoableEdit> edit;
    if (store::ManagedObjectContext* context = m_previouslySelectedAccount->context())
        // Typing a name is one undo step per account.
        edit.emplace(*context, tr("Rename Account"), QStringLiteral("accountName:%1").arg(m_previouslySelectedAccount->objectID()));
    m_previouslySelectedAccount->setName(name);
    emit accountChanged(rowOfAccount(m_previouslySelectedAccount));
}

void QVAccountsEditor::setKeychainProblem(const QString& problem)
{
    QV_ASSERT_MAIN_THREAD();
    if (m_keychainProblem == problem)
        return;
    m_keychainProblem = problem;
    emit keychainProblemChanged(problem);
}

// Starts the clock before the check. A question at 0 ms runs the check, one at 300 ms gets true
// without it, and one at 900 ms checks again.
bool QVAccountsEditor::shouldLeaveSelectedAccount()
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_previouslySelectedAccount)
        return true;
    // One click may ask several times; it is checked once.
    if (m_validatingCredentials->isActive())
        return true;
    m_validatingCredentials->start();
    return validateCredentialsShowCancel(true);
}

// Touches the map only when cleaning changed something, so a clean or absent value does not make
// the account look edited. The signal lets the fields show the cleaned text.
QString QVAccountsEditor::removeControlCharactersFromSelectedAccountCredentialsKey(const QString& key)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_selectedAccountCredentials)
        return {};
    const QString value = m_selectedAccountCredentials->value(key).toString();
    const QString cleaned = app::removeControlCharatersFromString(value);
    if (cleaned != value) {
        m_selectedAccountCredentials->insert(key, cleaned);
        emit selectedCredentialsChanged();
    }
    return cleaned;
}

// Cleans the name and the credentials in place before testing them, so the rules judge the same
// values that a commit would store. At most one alert appears, for the first rule that fails.
bool QVAccountsEditor::validateCredentialsShowCancel(bool showCancel)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_previouslySelectedAccount)
        return true;
    const QString name = m_previouslySelectedAccount->name();
    const QString cleanedName = app::removeControlCharatersFromString(name);
    if (cleanedName != name) {
        m_previouslySelectedAccount->setName(cleanedName);
        emit accountChanged(rowOfAccount(m_previouslySelectedAccount));
    }
    app::CredentialValues values;
    values.accountName = cleanedName;
    values.username = removeControlCharactersFromSelectedAccountCredentialsKey(kQVAccountUsernameKey);
    values.password = removeControlCharactersFromSelectedAccountCredentialsKey(kQVAccountPasswordKey);
    values.signature = removeControlCharactersFromSelectedAccountCredentialsKey(kQVAccountSignatureKey);

    const std::optional<app::CredentialRule> failed = app::firstFailingRule(values);
    if (!failed)
        return true;
    // The message is passed as an argument of the %@ format, so percent signs inside it are not
    // read as placeholders.
    const long answer = BWRunAlertPanel(failed->alertTitle, QStringLiteral("%@"), tr("OK"),
                                        showCancel ? tr("Cancel") : QString(), QString(), failed->alertMessage);
    // A failed rule is a warning, not a barrier: OK still gives true, and false comes only from an
    // offered Cancel.
    return !showCancel || answer == kBWAlertFirstButtonReturn;
}

// Calls that arrive while one is in progress are dropped together with their selection, so the
// maps cannot be swapped in the middle of a commit.
void QVAccountsEditor::selectionDidChange(const std::shared_ptr<QVPayPalAccount>& selected)
{
    QV_ASSERT_MAIN_THREAD();
    // An alert shown while committing takes the focus from the window, which commits again.
    if (m_committing)
        return;
    m_committing = true;
    commitSelectedAccount();
    loadSelectedAccount(selected);
    m_committing = false;
}

void QVAccountsEditor::commitSelectedAccount()
{
    QV_ASSERT_MAIN_THREAD();
    // The optionals compare by content, so typing a value and then restoring it counts as no edit.
    if (!m_selectedAccountCredentials || m_selectedAccountCredentials == m_oldSelectedAccountCredentials)
        return;
    // One copy is both stored and remembered as the old state, so the two cannot drift apart.
    const QVariantMap credentials = *m_selectedAccountCredentials;
    const QString uniqueID = credentials.value(kQVAccountUniqueIDKey).toString();
    const QString oldUsername =
        m_oldSelectedAccountCredentials ? m_oldSelectedAccountCredentials->value(kQVAccountUsernameKey).toString()
                                        : QString();
    // With no old map the old name counts as empty, so entering a first username is a change too;
    // it has consequences only if the account already has transactions.
    const bool usernameChanged = credentials.value(kQVAccountUsernameKey).toString() != oldUsername;
    if (usernameChanged && m_previouslySelectedAccount) {
        const auto transactions = m_previouslySelectedAccount->transactions();
        if (!transactions.empty()) {
            // The alert has a single button: it announces the removal and offers no way back.
            BWRunAlertPanel(tr("API Username changed"),
                            tr("The API username of account '%@' changed. All transactions of that account will be "
                               "removed from Quorvel's database."),
                            tr("OK"), QString(), QString(), m_previouslySelectedAccount->name());
            // Detached transactions leave the list now; the launch clean-up deletes them.
            for (const auto& transaction : transactions)
                transaction->setAccount(nullptr);
            m_services.save();
            m_services.refetchTransactions();
        }
    }
    const QString problem = app::storeAccountCredentials(credentials, uniqueID);
    // An empty problem also clears an earlier one. The ID is recorded only after a successful
    // store, so closing the window does not request a download for credentials that were not kept.
    setKeychainProblem(problem);
    if (problem.isEmpty())
        m_modifiedAccountIDs.insert(uniqueID);
    m_oldSelectedAccountCredentials = credentials;
}

// Drops pending edits without storing them; afterwards commitSelectedAccount() returns at its
// first test. No signal is sent, which is left to the callers.
void QVAccountsEditor::forgetSelectedAccount()
{
    QV_ASSERT_MAIN_THREAD();
    m_selectedAccountCredentials.reset();
    m_oldSelectedAccountCredentials.reset();
    m_previouslySelectedAccount.reset();
}

// Reads the account's keychain item, completes it with the ID and the current name, and writes it
// back only if that changed it.
void QVAccountsEditor::loadSelectedAccount(const std::shared_ptr<QVPayPalAccount>& account)
{
    QV_ASSERT_MAIN_THREAD();
    forgetSelectedAccount();
    if (!account) {
        emit selectedCredentialsChanged();
        return;
    }
    // The keychain item is filed under this ID, so the account needs one before anything can be
    // read or stored.
    if (account->uniqueID().isEmpty())
        account->setUniqueID(newUniqueID());
    const QString uniqueID = account->uniqueID();
    // Set before the read, so the name can still be edited when the credentials cannot be read.
    // Both maps stay unset in that case, which makes edits to the fields and the commit do
    // nothing.
    m_previouslySelectedAccount = account;

    const app::CredentialRead read = app::readAccountCredentials(uniqueID);
    if (!read.problem.isEmpty()) {
        // Nothing is stored over credentials that could not be read.
        setKeychainProblem(read.problem);
        emit selectedCredentialsChanged();
        return;
    }
    QVariantMap credentials;
    if (read.credentials)
        credentials = *read.credentials;
    else
        credentials.insert(QStringLiteral("needsdownload"), true);
    if (!credentials.contains(kQVAccountUniqueIDKey))
        credentials.insert(kQVAccountUniqueIDKey, uniqueID);
    credentials.insert(kQVAccountAccountnameKey, account->name());
    // The account record mirrors the username of the keychain item, and the keychain wins when
    // they differ.
    const QString username = credentials.value(kQVAccountUsernameKey).toString();
    if (account->apiUsername() != username)
        account->setApiUsername(username);

    // Equal maps mean that nothing is pending, so leaving the account untouched stores nothing.
    m_oldSelectedAccountCredentials = credentials;
    m_selectedAccountCredentials = credentials;
    if (!read.credentials || *read.credentials != credentials) {
        const QString problem = app::storeAccountCredentials(credentials, uniqueID);
        setKeychainProblem(problem);
        if (problem.isEmpty())
            post(kQVAccountsDidChangeNotification);
    } else {
        setKeychainProblem(QString());
    }
    emit selectedCredentialsChanged();
}

// Gives null when there is no store or the record cannot be created. The selection stays as it
// was.
std::shared_ptr<QVPayPalAccount> QVAccountsEditor::addAccount()
{
    QV_ASSERT_MAIN_THREAD();
    store::ManagedObjectContext* context = m_services.managedObjectContext();
    if (!context)
        return nullptr;
    auto created = QVPayPalAccount::accountWithUniqueID(newUniqueID(), *context);
    if (!created) {
        platform::logError(QStringLiteral("The account could not be created: %1").arg(created.error().message));
        return nullptr;
    }
    std::shared_ptr<QVPayPalAccount> account = created.value();
    account->setName(newAccountPlaceholderName());
    m_services.save();
    // Read again after saving, so that the list includes the new account before the caller selects
    // it.
    reloadAccounts();
    return account;
}

// Deletes the record first and the keychain item second, so a failed deletion leaves the
// credentials in place. That failure is reported as Cancelled, and a missing store as
// NothingSelected.
QVAccountsEditor::RemoveResult QVAccountsEditor::removeAccount(const std::shared_ptr<QVPayPalAccount>& account)
{
    QV_ASSERT_MAIN_THREAD();
    store::ManagedObjectContext* context = m_services.managedObjectContext();
    if (!account || !context)
        return RemoveResult::NothingSelected;
    const long answer = BWRunAlertPanel(tr("Do you really want to delete this account?"), tr("This cannot be undone."),
                                        tr("OK"), tr("Cancel"), QString());
    if (answer != kBWAlertFirstButtonReturn)
        return RemoveResult::Cancelled;
    // Its edited credentials must not be stored again when the selection moves on.
    if (account == m_previouslySelectedAccount)
        forgetSelectedAccount();
    // Taken before the deletion, because the keychain item has to be found by it afterwards.
    const QString uniqueID = account->uniqueID();
    auto deleted = context->deleteObject(account);
    if (!deleted) {
        platform::logError(QStringLiteral("The account could not be deleted: %1").arg(deleted.error().message));
        return RemoveResult::Cancelled;
    }
    if (!uniqueID.isEmpty())
        QVAccountManager::sharedQVAccountManager().removePaypalAPICredentialsForUniqueID(uniqueID);
    m_services.save();
    reloadAccounts();
    emit selectedCredentialsChanged();
    post(kQVAccountsDidChangeNotification);
    return RemoveResult::Removed;
}

bool QVAccountsEditor::moveAccounts(const std::vector<int>& draggedRows, int proposedRow)
{
    QV_ASSERT_MAIN_THREAD();
    const int count = int(m_accounts.size());
    if (!app::acceptsAccountDrop(proposedRow, count, true))
        return false;
    // The result lists old rows in their new sequence: {1, 0, 2} turns the accounts A, B, C into
    // B, A, C.
    const std::vector<int> order = app::orderAfterMovingRows(count, draggedRows, proposedRow);
    std::vector<std::shared_ptr<QVPayPalAccount>> reordered;
    reordered.reserve(order.size());
    for (int row : order)
        reordered.push_back(m_accounts[size_t(row)]);
    // The new positions are written into the accounts before the save, so a later reload keeps
    // this order.
    QVPayPalAccount::updateSortIndexOfAccounts(reordered);
    m_accounts = std::move(reordered);
    m_services.save();
    emit accountsReordered();
    // Announced 100 ms later, after this call has returned. With the editor as context object, the
    // call is dropped if the editor is destroyed first.
    QTimer::singleShot(100, this, [] { post(kQVSortedAccountsDidChangeNotification); });
    return true;
}

void QVAccountsEditor::windowWillClose()
{
    QV_ASSERT_MAIN_THREAD();
    // Pending edits are committed first, so an account changed just before closing is already
    // among the modified IDs when the loop below runs.
    selectionDidChange(m_previouslySelectedAccount);
    if (store::ManagedObjectContext* context = m_services.managedObjectContext(); context && context->hasChanges())
        m_services.save();
    // In account order, so that downloads start in the order the user sees.
    reloadAccounts();
    // Walks the accounts that still exist, so the ID of an account edited and then deleted matches
    // nothing and requests no download.
    for (const auto& account : m_accounts) {
        if (m_modifiedAccountIDs.contains(account->uniqueID()))
            post(kQVGetAccountTransactionsFirstTimeNotification, account);
    }
}
