// The preferences window against the real Secret Service (the throw-away keyring of
// scripts/with-test-keyring.sh) and a real store file: an account added and filled in through
// the window ends up in the keyring, and deleting it there removes the item again.
#include "app/preferences/QVPreferencesWindowController.h"

#include "app/accounts/AccountListView.h"
#include "app/accounts/CredentialFields.h"
#include "app/accounts/QVAccountsEditor.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVPayPalAccount.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/app/WindowDriving.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

TEST(PreferencesOnTheSecretService, AnAccountAddedInTheWindowIsKeptInTheKeyring)
{
    // Without the variable the test is skipped, so a run outside the script leaves the user's own
    // keyring alone.
    if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
        GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
    // Widgets need a QApplication; a plain QCoreApplication makes the cast give null.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs a QApplication (QUORVEL_GUI_TEST=1)";
    platform::Keychain::install(nullptr);
    testsupport::WindowTestEnvironment environment;
    testsupport::AccountTestServices services;
    // Pane 1 holds the accounts. It is stored before the window is built because the window opens
    // on the stored pane.
    platform::UserDefaults::standardUserDefaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);

    QVPreferencesWindowController window(services);
    window.showWindow();
    QTest::mouseClick(window.addAccountButton(), Qt::LeftButton);
    ASSERT_EQ(window.editor().accounts().size(), 1u);
    // The ID is taken now because it is the key to the keyring item and is needed after the
    // account is deleted.
    const QString uniqueID = window.editor().accounts().front()->uniqueID();
    CredentialFields* fields = window.credentialFields();
    testsupport::typeInto(fields->accountNameField(), QStringLiteral("shop@example.com"));
    testsupport::typeInto(fields->usernameField(), QStringLiteral("shop_api1.example.com"));
    testsupport::typeInto(fields->passwordField(), QStringLiteral("ABCDEFGH123456"));
    testsupport::typeInto(fields->signatureField(),
                          QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv"));
    // The window is closed before the keyring is read, so that the entry still being edited is
    // taken over as well.
    window.close();
    // No alert means that all the typed values passed as plausible.
    EXPECT_TRUE(environment.alerts->shown().empty());

    // This reads by unique ID through the account manager, not from the window's fields, which
    // would show the typed text in any case.
    const auto stored = QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(uniqueID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(kQVAccountUsernameKey).toString(), QStringLiteral("shop_api1.example.com"));
    EXPECT_EQ(stored->value(kQVAccountPasswordKey).toString(), QStringLiteral("ABCDEFGH123456"));
    EXPECT_EQ(services.storedAccountNames(), QStringList({QStringLiteral("shop@example.com")}));

    // The same window is shown again; its only account is in row 0.
    window.showWindow();
    testsupport::clickRow(window.accountsTableView(), 0);
    QTest::mouseClick(window.removeAccountButton(), Qt::LeftButton); // the scripted alert answers OK
    // An account lives in two places, its credentials in the keyring and its name in the store, so
    // both are checked after the deletion.
    EXPECT_FALSE(QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(uniqueID).has_value());
    EXPECT_TRUE(services.storedAccountNames().isEmpty());
    window.close();
}
