// The two account panels run app-modally and answered as a user does: credentials without an
// account are added as an account or deleted; an account without credentials gets them or goes.
#include "app/accounts/QVAccountPanels.h"

#include "app/accounts/CredentialFields.h"
#include "app/accounts/ProblemBanner.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/app/WindowDriving.h"
#include "tests/support/platform/FakeKeychain.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using quorvel::test::NotificationRecorder;
using testsupport::typeInto;

namespace {

// Each test registers a callback with whenModalShows before it calls the static run function,
// because that call comes back only after the panel has been answered. Inside the callback the
// modal widget is cast to the expected panel, its fields are typed into and a button is clicked.
// Once the run returns, the test reads the outcome from outside the panel: the account records in
// the context, the items of the fake keychain and the recorded requests for a first download.
const QString kOrphanID = QStringLiteral("6A1C3F0E-0000-4000-8000-00000000ABCD");

class AccountPanels : public ::testing::Test {
protected:
    // Puts credentials into the keychain under an ID that no account record has, and returns the
    // same map for the panel to work on. The account name in it is what the add panel offers at
    // first.
    QVariantMap orphanCredentials()
    {
        QVariantMap credentials = testsupport::plausibleCredentials();
        credentials.insert(kQVAccountUniqueIDKey, kOrphanID);
        credentials.insert(kQVAccountAccountnameKey, QStringLiteral("old@example.com"));
        QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(credentials, kOrphanID);
        return credentials;
    }
    std::vector<std::shared_ptr<QVPayPalAccount>> accounts()
    {
        // A result without a value is turned into an empty list, so the tests can work with sizes
        // and indexes alone.
        auto all = QVPayPalAccount::allAccountsInManagedObjectContext(services.context.get());
        return all ? all.value() : std::vector<std::shared_ptr<QVPayPalAccount>>();
    }

    // Members are built from top to bottom and destroyed in reverse: the recorder goes first and
    // the window environment last, so the keychain and the services are in place for as long as
    // notifications are recorded.
    testsupport::WindowTestEnvironment environment;
    testsupport::ScopedFakeKeychain keychain;
    testsupport::AccountTestServices services;
    NotificationRecorder notifications{{kQVGetAccountTransactionsFirstTimeNotification}};
};

} // namespace

TEST_F(AccountPanels, AddCreatesOneNamedAccountForTheCredentialsAndAsksForItsDownload)
{
    // An account that is already there shows that Add appends a record and leaves the present one
    // alone; the new one is then expected at index 1.
    services.addAccount(QStringLiteral("existing@example.com"));
    const QVariantMap credentials = orphanCredentials();
    // A copy taken before the panel runs, to compare the secret with afterwards.
    const auto itemBefore = keychain->items();
    bool answered = false;
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. The flag is set
    // after the last click, so the check after the run tells whether the whole answer was given.
    testsupport::whenModalShows([&](QWidget* modal) {
        auto* panel = qobject_cast<QVAddAccountWindowController*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->accountNameField()->text(), QStringLiteral("old@example.com"));
        typeInto(panel->accountNameField(), QStringLiteral("shop@example.com"));
        testsupport::saveScreenshot(panel, QStringLiteral("panel-add-account"));
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        answered = true;
    });
    QVAddAccountWindowController::runAddAccountPanelForParentWindow(nullptr, credentials);
    EXPECT_TRUE(answered);
    // The shared controller still exists after the run, so it can be asked whether its window was
    // hidden.
    EXPECT_FALSE(QVAddAccountWindowController::sharedController()->isVisible());

    const auto all = accounts();
    ASSERT_EQ(all.size(), 2u);
    // The record takes over the ID of the credentials, which is what ties it to the keychain item
    // without the item being written again.
    EXPECT_EQ(all[1]->uniqueID(), kOrphanID);
    EXPECT_EQ(all[1]->name(), QStringLiteral("shop@example.com"));
    const auto announced = notifications.named(kQVGetAccountTransactionsFirstTimeNotification);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].objectAs<QVPayPalAccount>(), all[1]);
    ASSERT_EQ(keychain->items().size(), 1u);
    EXPECT_EQ(keychain->items()[0].secret, itemBefore[0].secret); // the item stays as it was
}

TEST_F(AccountPanels, AddWithAnEmptyNameCreatesAnAccountWithoutName)
{
    const QVariantMap credentials = orphanCredentials();
    testsupport::whenModalShows([](QWidget* modal) {
        auto* panel = qobject_cast<QVAddAccountWindowController*>(modal);
        ASSERT_NE(panel, nullptr);
        typeInto(panel->accountNameField(), QString());
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    });
    QVAddAccountWindowController::runAddAccountPanelForParentWindow(nullptr, credentials);
    const auto all = accounts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0]->name().isEmpty());
}

TEST_F(AccountPanels, DeleteRemovesTheCredentialsAndCreatesNoAccount)
{
    const QVariantMap credentials = orphanCredentials();
    testsupport::whenModalShows([](QWidget* modal) {
        auto* panel = qobject_cast<QVAddAccountWindowController*>(modal);
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
    });
    QVAddAccountWindowController::runAddAccountPanelForParentWindow(nullptr, credentials);
    // Both sides have to be empty: the item is gone, and no record was made on the way.
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_TRUE(accounts().empty());
    EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), 0);
}

TEST_F(AccountPanels, AddCredentialsStoresWhatTheUserEntersForTheAccount)
{
    // The reverse case: a record exists, but nothing is stored in the keychain under its ID.
    auto account = services.addAccount(QStringLiteral("shop@example.com"));
    testsupport::whenModalShows([](QWidget* modal) {
        auto* panel = qobject_cast<QVAddCredentialsWindowController*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->accountName(), QStringLiteral("shop@example.com"));
        CredentialFields* fields = panel->fields();
        typeInto(fields->usernameField(), QStringLiteral("shop_api1.example.com"));
        typeInto(fields->passwordField(), QStringLiteral("ABCDEFGH123456"));
        typeInto(fields->signatureField(), QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv"));
        testsupport::saveScreenshot(panel, QStringLiteral("panel-add-credentials"));
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    });
    QVAddCredentialsWindowController::runAddCredentialsPanelForParentWindow(nullptr, account->uniqueID());
    // Read back through the manager under the account's ID, so the test sees what was stored and
    // not what the panel still holds.
    const auto item = QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(account->uniqueID());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(kQVAccountPasswordKey).toString(), QStringLiteral("ABCDEFGH123456"));
    EXPECT_EQ(item->value(kQVAccountUniqueIDKey).toString(), account->uniqueID());
    // The credentials went to the record that was there; a second one would mean that the panel
    // had made its own.
    EXPECT_EQ(accounts().size(), 1u);
    EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), 1);
}

TEST_F(AccountPanels, AddCredentialsStaysOpenWhileTheKeyringRefusesAndDeleteRemovesTheAccount)
{
    // Switched off before the panel runs, so the click on Add meets the refusal.
    keychain->setAvailable(false);
    bool sawProblem = false;
    testsupport::whenModalShows([&](QWidget* modal) {
        auto* panel = qobject_cast<QVAddCredentialsWindowController*>(modal);
        ASSERT_NE(panel, nullptr);
        typeInto(panel->fields()->passwordField(), QStringLiteral("ABCDEFGH123456"));
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        // Looked at inside the callback, between the two clicks: the panel has to survive the
        // failed Add, or there would be no Delete button left to press, and its banner has to give
        // the reason.
        sawProblem = panel->isVisible() && panel->problemBanner()->isVisible() &&
                     panel->problemBanner()->problem().contains(QStringLiteral("No Secret Service"));
        testsupport::saveScreenshot(panel, QStringLiteral("panel-add-credentials-no-keyring"));
        QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
    });
    // An ID without an account: the record is made for the panel, then deleted by Delete.
    QVAddCredentialsWindowController::runAddCredentialsPanelForParentWindow(nullptr, QStringLiteral("NEW-ID"));
    EXPECT_TRUE(sawProblem);
    EXPECT_TRUE(accounts().empty());
    // Even with the keychain reachable again there is no item, so the refused password was not
    // stored later, and an account that was deleted is not announced.
    keychain->setAvailable(true);
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), 0);
}
