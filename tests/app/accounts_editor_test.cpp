// The Accounts pane's logic without its window: loading and committing credentials, the checks,
// the user-name rule, adding, deleting, reordering and the announcement at close, over a real
// store file, the in-memory keychain and scripted alerts.
#include "app/accounts/QVAccountsEditor.h"

#include "platform/AlertRunner.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/platform/FakeKeychain.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

using quorvel::test::NotificationRecorder;
using testsupport::FakeKeychain;

namespace {

// These tests call the editor in the order in which the pane would: selectionDidChange commits the
// edits of the account being left and loads the next one's credentials, setSelectedCredentialValue
// changes only the copy in memory, and windowWillClose commits what is still selected and
// announces the edited accounts. An edit therefore reaches the keychain only after a change of
// selection or a close, which is why many tests select nullptr before they read it back. Outcomes
// are read from the fake keychain, the account records, the alerts shown and the recorded
// notifications. The fixture's alert script and counters last for a whole test, so tests that loop
// over cases compare against values taken at the start of each case.
class AccountsEditor : public ::testing::Test {
protected:
    // install hands back the runner that was active before. It is kept and put back in TearDown,
    // so the script does not reach into tests of other fixtures.
    void SetUp() override { m_previousAlerts = platform::AlertRunner::install(alerts); }
    void TearDown() override { platform::AlertRunner::install(m_previousAlerts); }

    // Asks the manager and not the editor, so it gives what was committed and not what is still
    // being edited. No value means that there is no item under this ID.
    std::optional<QVariantMap> stored(const QString& uniqueID)
    {
        return QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(uniqueID);
    }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const auto& alert : alerts->shown())
            titles.append(alert.messageText);
        return titles;
    }
    // Loads the account and fills in credentials that pass every rule.
    void editPlausibly(QVAccountsEditor& editor, const std::shared_ptr<QVPayPalAccount>& account)
    {
        // Selecting comes first, because the setter works on the selected account. It also commits
        // whatever account was selected before, which some tests rely on.
        editor.selectionDidChange(account);
        const QVariantMap values = testsupport::plausibleCredentials();
        // Each value goes through the setter as a typed one would, so on an account with a fresh
        // dictionary this counts as an edit and is stored at the next commit.
        for (auto it = values.begin(); it != values.end(); ++it)
            editor.setSelectedCredentialValue(it.key(), it.value());
    }

    testsupport::ScopedFakeKeychain keychain;
    testsupport::AccountTestServices services;
    // Made by its initializer, so the runner exists by the time SetUp installs it.
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();
    NotificationRecorder notifications{{kQVAccountsDidChangeNotification, kQVSortedAccountsDidChangeNotification,
                                        kQVGetAccountTransactionsFirstTimeNotification}};

private:
    std::shared_ptr<platform::AlertRunner> m_previousAlerts;
};

} // namespace

TEST_F(AccountsEditor, SelectingAnAccountWithoutCredentialsStoresAFreshDictionary)
{
    // The account has a record but no keychain item yet; selecting it is enough to make one.
    auto account = services.addAccount(QStringLiteral("shop@example.com"));
    QVAccountsEditor editor(services);
    ASSERT_EQ(editor.accounts().size(), 1u);

    editor.selectionDidChange(account);
    const auto item = stored(account->uniqueID());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(QStringLiteral("needsdownload")), QVariant(true));
    EXPECT_EQ(item->value(kQVAccountUniqueIDKey).toString(), account->uniqueID());
    EXPECT_EQ(item->value(kQVAccountAccountnameKey).toString(), QStringLiteral("shop@example.com"));
    // The working copy and the copy kept for comparison start out equal, so leaving the account
    // without an edit finds no difference to commit.
    EXPECT_EQ(editor.selectedAccountCredentials(), editor.oldSelectedAccountCredentials());
    EXPECT_EQ(notifications.count(kQVAccountsDidChangeNotification), 1);
    EXPECT_TRUE(editor.keychainProblem().isEmpty());

    // Selecting it again finds the same dictionary: nothing is stored or announced.
    editor.selectionDidChange(nullptr);
    // The count stays at 1 and no account is marked as modified: storing the fresh dictionary does
    // not count as an edit by the user.
    editor.selectionDidChange(account);
    EXPECT_EQ(notifications.count(kQVAccountsDidChangeNotification), 1);
    EXPECT_TRUE(editor.modifiedAccountIDs().isEmpty());
    EXPECT_EQ(keychain->items().size(), 1u);
}

TEST_F(AccountsEditor, LoadingGivesTheAccountAnIDAndItsApiUserName)
{
    auto account = services.addAccount(QStringLiteral("shop@example.com"));
    // With its ID emptied, the account has nothing to be looked up by in the keychain, so loading
    // has to assign one first.
    account->setUniqueID(QString());
    QVAccountsEditor editor(services);
    editor.selectionDidChange(account);
    // 36 characters is the length of a UUID written without braces: 32 hexadecimal digits and four
    // hyphens.
    EXPECT_EQ(account->uniqueID().size(), 36);

    auto other = services.addAccount(QStringLiteral("other@example.com"));
    QVariantMap credentials = testsupport::plausibleCredentials();
    // Stored past the editor, so selecting the account finds an existing item. Data then flows
    // both ways: the user name from the item to the record, the account's name from the record to
    // the item.
    QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(credentials, other->uniqueID());
    editor.selectionDidChange(other);
    EXPECT_EQ(other->apiUsername(), QStringLiteral("shop_api1.example.com"));
    // The account's name reaches the keychain item.
    EXPECT_EQ(stored(other->uniqueID())->value(kQVAccountAccountnameKey).toString(), QStringLiteral("other@example.com"));
}

TEST_F(AccountsEditor, AChangedApiUserNameEmptiesTheAccountWhileAPasswordChangeKeepsIt)
{
    struct Case {
        const char* name;
        QString key;
        QString value;
        // Whether the change removes the account's transactions, which also decides whether an
        // alert and a refetch are expected.
        bool empties;
    };
    const Case cases[] = {
        {"user name", kQVAccountUsernameKey, QStringLiteral("other_api1.example.com"), true},
        {"password", kQVAccountPasswordKey, QStringLiteral("ZYXWVUT9876543"), false},
    };
    // Both cases run over the same store and alert runner. The first case leaves one alert behind,
    // so the second starts at 1 and must end at 1; only the differences can be checked.
    for (const Case& c : cases) {
        auto account = services.addAccount(QStringLiteral("shop@example.com"));
        // Stored before the editor loads the account, so there is an old user name to compare
        // with: shop_api1.example.com becomes other_api1.example.com.
        QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(testsupport::plausibleCredentials(),
                                                                           account->uniqueID());
        // The case name is part of the ID, for example "TX-password-1", so the two cases do not
        // share transaction IDs.
        services.addTransaction(account, QStringLiteral("TX-%1-1").arg(c.name));
        services.addTransaction(account, QStringLiteral("TX-%1-2").arg(c.name));
        QVAccountsEditor editor(services);
        editor.selectionDidChange(account);
        const size_t alertsBefore = alerts->shown().size();
        const int refetchesBefore = services.refetches;

        editor.setSelectedCredentialValue(c.key, c.value);
        // Leaving the account is what commits the edit and applies the user-name rule; the setter
        // alone touches neither the keychain nor the transactions.
        editor.selectionDidChange(nullptr);

        EXPECT_EQ(stored(account->uniqueID())->value(c.key).toString(), c.value) << c.name;
        EXPECT_TRUE(editor.modifiedAccountIDs().contains(account->uniqueID())) << c.name;
        EXPECT_EQ(account->transactions().empty(), c.empties) << c.name;
        // One refetch for the account, although two transactions were removed.
        EXPECT_EQ(services.refetches - refetchesBefore, c.empties ? 1 : 0) << c.name;
        ASSERT_EQ(alerts->shown().size() - alertsBefore, c.empties ? 1u : 0u) << c.name;
        if (c.empties) {
            // Reached only when exactly one alert was added, because the ASSERT above ends the
            // test otherwise; back() is then the alert of this case.
            EXPECT_EQ(alerts->shown().back().messageText, QStringLiteral("API Username changed"));
            EXPECT_EQ(alerts->shown().back().informativeText,
                      QStringLiteral("The API username of account 'shop@example.com' changed. All transactions of "
                                     "that account will be removed from Quorvel's database."));
        }
    }
}

TEST_F(AccountsEditor, TheChecksWarnAboutTheFirstImplausibleValueOnly)
{
    struct Case {
        const char* name;
        QString accountName;
        QVariantMap edits;
        bool showCancel;
        // Follows the order of the buttons: 0 is OK, 1 is Cancel.
        int answer; // button index of the scripted answer
        // The expected return value: true lets the user leave the account, either because nothing
        // was found or because the alert was answered with OK.
        bool leaves;
        QString alert; // empty: none
    };
    const QVariantMap none;
    // A plausible password here is ABCDEFGH123456 with 14 characters. ABCDEFGH12345 is one short,
    // while abcdefgh123456 has the right length and fails on its lower case alone. In the case
    // with two wrong values, the address is checked before the user name, so only the address is
    // reported.
    const Case cases[] = {
        {"all plausible", QStringLiteral("shop@example.com"), none, true, 0, true, QString()},
        {"13-character password, OK", QStringLiteral("shop@example.com"),
         {{kQVAccountPasswordKey, QStringLiteral("ABCDEFGH12345")}}, true, 0, true, QStringLiteral("API Password")},
        {"13-character password, Cancel", QStringLiteral("shop@example.com"),
         {{kQVAccountPasswordKey, QStringLiteral("ABCDEFGH12345")}}, true, 1, false, QStringLiteral("API Password")},
        {"lower-case password, Cancel", QStringLiteral("shop@example.com"),
         {{kQVAccountPasswordKey, QStringLiteral("abcdefgh123456")}}, true, 1, false, QStringLiteral("API Password")},
        {"e-mail and user name wrong", QStringLiteral("shop"), {{kQVAccountUsernameKey, QStringLiteral("x")}}, true, 0,
         true, QStringLiteral("PayPal eMail Address")},
        {"no Cancel when closing is not cancellable", QStringLiteral("shop"), none, false, 0, true,
         QStringLiteral("PayPal eMail Address")},
        {"missing signature", QStringLiteral("shop@example.com"), {{kQVAccountSignatureKey, QString()}}, true, 1, false,
         QStringLiteral("Signature")},
    };
    for (const Case& c : cases) {
        auto account = services.addAccount(c.accountName);
        QVAccountsEditor editor(services);
        // Starts from values that pass and then overwrites some of them, so that nothing but the
        // case's own edits or account name can cause an alert.
        editPlausibly(editor, account);
        for (auto it = c.edits.begin(); it != c.edits.end(); ++it)
            editor.setSelectedCredentialValue(it.key(), it.value());
        const size_t before = alerts->shown().size();
        // An answer is queued only if an alert is due. The runner is shared by all cases, and an
        // unused answer would be given to the alert of a later one.
        if (!c.alert.isEmpty())
            alerts->answerNext({c.answer, false});
        EXPECT_EQ(editor.validateCredentialsShowCancel(c.showCancel), c.leaves) << c.name;
        // Has to stop here: without a new alert, back() would be the one of an earlier case.
        if (c.alert.isEmpty()) {
            EXPECT_EQ(alerts->shown().size(), before) << c.name;
            continue;
        }
        // Exactly one more, even where two values are wrong: the check ends at the first.
        ASSERT_EQ(alerts->shown().size(), before + 1) << c.name;
        const auto& shown = alerts->shown().back();
        EXPECT_EQ(shown.messageText, c.alert) << c.name;
        // Without Cancel there is a single button, so the user can only acknowledge the warning
        // and the result is true.
        EXPECT_EQ(shown.buttonTitles,
                  c.showCancel ? QStringList({QStringLiteral("OK"), QStringLiteral("Cancel")})
                               : QStringList({QStringLiteral("OK")}))
            << c.name;
    }
}

TEST_F(AccountsEditor, APastedSignatureWithALineFeedPassesAndIsStoredClean)
{
    // The name carries a zero-width space in the middle and a line feed at the end, as text copied
    // from a web page or a mail may. Neither can be seen in a field, yet either would spoil a
    // comparison with the real address.
    auto account = services.addAccount(QStringLiteral("shop\u200B@example.com\n"));
    QVAccountsEditor editor(services);
    editPlausibly(editor, account);
    const QString signature = testsupport::plausibleCredentials().value(kQVAccountSignatureKey).toString();
    editor.setSelectedCredentialValue(kQVAccountSignatureKey, signature + QStringLiteral("\r\n"));

    EXPECT_TRUE(editor.validateCredentialsShowCancel(true));
    EXPECT_TRUE(alerts->shown().empty());
    // By the time the check has passed, both the record's name and the editor's working copy hold
    // the cleaned text, before anything is committed.
    EXPECT_EQ(account->name(), QStringLiteral("shop@example.com"));
    EXPECT_EQ(editor.selectedAccountCredentials()->value(kQVAccountSignatureKey).toString(), signature);
    // Commits, so that the keychain can be compared too: the carriage return and the line feed
    // must not get there.
    editor.selectionDidChange(nullptr);
    EXPECT_EQ(stored(account->uniqueID())->value(kQVAccountSignatureKey).toString(), signature);
}

TEST_F(AccountsEditor, LeavingAnAccountChecksOnceWhileOneClickAsksSeveralTimes)
{
    auto account = services.addAccount(QStringLiteral("not an address"));
    QVAccountsEditor editor(services);
    editor.selectionDidChange(account);
    // Scripts Cancel for the one alert that is expected; the text "not an address" fails the
    // e-mail check.
    alerts->answerNext({1, false});
    EXPECT_FALSE(editor.shouldLeaveSelectedAccount());
    // Asked again at once, the editor shows no second alert and answers true. One click can lead
    // to several such questions, and the user should see the warning once.
    EXPECT_TRUE(editor.shouldLeaveSelectedAccount());
    EXPECT_EQ(alerts->shown().size(), 1u);
    // Waiting 900 ms lets the editor treat the next question as a new attempt, so it checks and
    // warns again.
    quorvel::test::spinFor(900);
    alerts->answerNext({1, false});
    EXPECT_FALSE(editor.shouldLeaveSelectedAccount());
    EXPECT_EQ(alerts->shown().size(), 2u);

    editor.selectionDidChange(nullptr);
    EXPECT_TRUE(editor.shouldLeaveSelectedAccount()); // nothing selected: nothing to check
}

TEST_F(AccountsEditor, AddingPlacesANamedAccountLastAndDeletingAsksFirst)
{
    services.addAccount(QStringLiteral("first@example.com"));
    QVAccountsEditor editor(services);
    const int savesBefore = services.saves;
    // With one account at index 0 the new one gets index 1. It is saved right away, which the
    // stored names below confirm.
    auto added = editor.addAccount();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name(), QVAccountsEditor::newAccountPlaceholderName());
    EXPECT_EQ(added->index(), 1);
    EXPECT_GT(services.saves, savesBefore);
    EXPECT_EQ(services.storedAccountNames(),
              QStringList({QStringLiteral("first@example.com"), QVAccountsEditor::newAccountPlaceholderName()}));

    // Selecting the new account gives it a keychain item, so the deletion below has one to remove.
    editor.selectionDidChange(added);
    EXPECT_EQ(keychain->items().size(), 1u);
    // Index 1 is Cancel: the account has to stay in the list.
    alerts->answerNext({1, false});
    EXPECT_EQ(editor.removeAccount(added), QVAccountsEditor::RemoveResult::Cancelled);
    EXPECT_EQ(alerts->shown().back().messageText, QStringLiteral("Do you really want to delete this account?"));
    EXPECT_EQ(alerts->shown().back().informativeText, QStringLiteral("This cannot be undone."));
    EXPECT_EQ(editor.accounts().size(), 2u);

    const int changesBefore = notifications.count(kQVAccountsDidChangeNotification);
    // No answer is scripted this time, and the removal goes through. It takes the keychain item
    // along and sends one change notification.
    EXPECT_EQ(editor.removeAccount(added), QVAccountsEditor::RemoveResult::Removed);
    EXPECT_EQ(editor.accounts().size(), 1u);
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_EQ(notifications.count(kQVAccountsDidChangeNotification), changesBefore + 1);
    EXPECT_EQ(services.storedAccountNames(), QStringList({QStringLiteral("first@example.com")}));
    // Without an account there is nothing to ask about, and the result says so instead of
    // reporting a cancelled removal.
    EXPECT_EQ(editor.removeAccount(nullptr), QVAccountsEditor::RemoveResult::NothingSelected);
}

TEST_F(AccountsEditor, AnAccountEditedThenDeletedIsNeitherStoredAgainNorAnnounced)
{
    auto kept = services.addAccount(QStringLiteral("kept@example.com"));
    auto gone = services.addAccount(QStringLiteral("gone@example.com"));
    QVAccountsEditor editor(services);
    editPlausibly(editor, kept);
    editPlausibly(editor, gone); // commits "kept"
    editor.setSelectedCredentialValue(kQVAccountPasswordKey, QStringLiteral("ZYXWVUT9876543"));
    editor.selectionDidChange(kept); // commits "gone"
    editor.setSelectedCredentialValue(kQVAccountPasswordKey, QStringLiteral("QQQQQQQ9876543"));
    editor.selectionDidChange(gone);
    // Both accounts have been committed with edits by now, so both would be announced at close if
    // nothing were deleted.
    EXPECT_EQ(editor.modifiedAccountIDs().size(), 2);

    // Leaves an uncommitted edit on the account that is about to be deleted. The removal has to
    // drop it, or the next change of selection would store it under the ID of the deleted account.
    editor.setSelectedCredentialValue(kQVAccountPasswordKey, QStringLiteral("EDITEDNOTSTORED1"));
    EXPECT_EQ(editor.removeAccount(gone), QVAccountsEditor::RemoveResult::Removed);
    editor.selectionDidChange(kept);
    // The shared pointer keeps the object alive after its removal, so its ID can still be used for
    // the lookup.
    EXPECT_FALSE(stored(gone->uniqueID()).has_value());

    editor.windowWillClose();
    const auto announced = notifications.named(kQVGetAccountTransactionsFirstTimeNotification);
    // The modified set held two IDs, but only an account that is still in the list is announced.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].objectAs<QVPayPalAccount>(), kept);
    // The set is never emptied: a later close announces the account again.
    editor.windowWillClose();
    EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), 2);
}

TEST_F(AccountsEditor, ClosingCommitsAndAnnouncesEditedAccountsInListOrder)
{
    auto a = services.addAccount(QStringLiteral("a@example.com"));
    auto b = services.addAccount(QStringLiteral("b@example.com"));
    auto c = services.addAccount(QStringLiteral("c@example.com"));
    QVAccountsEditor editor(services);
    // Edited in the order c, a, but announced as a, c: the order of the list decides, not the
    // order of the edits. Selecting a commits c.
    editPlausibly(editor, c);
    editPlausibly(editor, a);
    // Account a is still selected, so the close itself has to commit its edits before it announces
    // them.
    editor.windowWillClose();
    const auto announced = notifications.named(kQVGetAccountTransactionsFirstTimeNotification);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].objectAs<QVPayPalAccount>(), a);
    EXPECT_EQ(announced[1].objectAs<QVPayPalAccount>(), c);
    EXPECT_EQ(stored(a->uniqueID())->value(kQVAccountPasswordKey).toString(), QStringLiteral("ABCDEFGH123456"));
    // This one was never selected, so it is neither marked nor announced.
    EXPECT_FALSE(editor.modifiedAccountIDs().contains(b->uniqueID()));
}

TEST_F(AccountsEditor, ReorderingRenumbersSavesAndAnnouncesTheNewOrderAShortWhileLater)
{
    for (const char* name : {"a", "b", "c", "d"})
        services.addAccount(QString::fromLatin1(name));
    QVAccountsEditor editor(services);
    // Four accounts allow no target of 5; the move is refused and the order stays as it was.
    EXPECT_FALSE(editor.moveAccounts({0}, 5));
    // The target counts positions before the row is taken out: moving row 0 to 3 puts "a" in front
    // of "d", which gives b, c, a, d.
    EXPECT_TRUE(editor.moveAccounts({0}, 3));
    EXPECT_EQ(services.storedAccountNames(), QStringList({"b", "c", "a", "d"}));
    // The new order is already stored, but the notification waits for the event loop, which has
    // not run since the move.
    EXPECT_EQ(notifications.count(kQVSortedAccountsDidChangeNotification), 0);
    EXPECT_TRUE(quorvel::test::spinUntil(
        [&] { return notifications.count(kQVSortedAccountsDidChangeNotification) == 1; }, 2000));

    EXPECT_TRUE(editor.moveAccounts({0}, 0)); // onto its own place: unchanged
    EXPECT_EQ(services.storedAccountNames(), QStringList({"b", "c", "a", "d"}));
}

TEST_F(AccountsEditor, AKeychainThatCannotBeReachedIsReportedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        // Applied to the fake keychain after the credentials are stored, so that only the loading
        // meets the failure.
        std::function<void(FakeKeychain&)> breakIt;
        const char* says;
    };
    // The two cases differ in how long they last. "absent" stays until the keychain is made
    // available again, while "locked" fails a single lookup; after it a write would succeed, and
    // so would show in the items.
    const Case cases[] = {
        {"absent", [](FakeKeychain& k) { k.setAvailable(false); }, "No Secret Service"},
        {"locked", [](FakeKeychain& k) { k.failNext(FakeKeychain::Call::Find, platform::KeychainStatus::make(platform::KeychainStatus::Locked)); },
         "locked"},
    };
    for (const Case& c : cases) {
        auto account = services.addAccount(QStringLiteral("shop@example.com"));
        QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(testsupport::plausibleCredentials(),
                                                                           account->uniqueID());
        // Taken while the keychain still works. The second case also finds the item of the first,
        // so sizes are compared with this copy and not with a fixed number.
        const auto itemsBefore = keychain->items();
        QVAccountsEditor editor(services);
        c.breakIt(*keychain);
        editor.selectionDidChange(account);
        EXPECT_TRUE(editor.keychainProblem().contains(QLatin1String(c.says))) << c.name;
        // No value means that the credentials are unknown, which differs from an account that has
        // none: here no fresh dictionary may be made.
        EXPECT_FALSE(editor.selectedAccountCredentials().has_value()) << c.name;
        // With nothing loaded, the edit has nothing to change. If it started a new dictionary, the
        // commit would replace the complete item with one that holds only a password.
        editor.setSelectedCredentialValue(kQVAccountPasswordKey, QStringLiteral("NEWPASSWORD12345"));
        editor.selectionDidChange(nullptr);
        editor.windowWillClose();
        // Ends the outage for the next case; after the "locked" case it changes nothing.
        keychain->setAvailable(true);
        ASSERT_EQ(keychain->items().size(), itemsBefore.size()) << c.name;
        // The last item belongs to this case's account, and its secret is the same as before the
        // attempt.
        EXPECT_EQ(keychain->items().back().secret, itemsBefore.back().secret) << c.name;
        EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), 0) << c.name;
    }
}

TEST_F(AccountsEditor, CredentialsTheKeychainRefusesAreReportedAndNotAnnounced)
{
    auto account = services.addAccount(QStringLiteral("shop@example.com"));
    QVAccountsEditor editor(services);
    editPlausibly(editor, account);
    // Here the loading worked and the storing fails: the keychain goes away between the edit and
    // the commit.
    keychain->setAvailable(false);
    editor.selectionDidChange(nullptr);
    EXPECT_FALSE(editor.keychainProblem().isEmpty());
    // Only accounts in this set are announced at close, so a refused commit must not enter it; a
    // download would otherwise be asked for with credentials that were not stored.
    EXPECT_FALSE(editor.modifiedAccountIDs().contains(account->uniqueID()));
}
