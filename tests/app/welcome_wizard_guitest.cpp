// The first-run wizard driven as a user does: paging, the example database, the first account with
// and without its download, credentials left by an earlier installation and missing fields.
#include "app/welcome/QVWelcomeWindowController.h"

#include "app/accounts/CredentialFields.h"
#include "app/welcome/ZLVLinkedView.h"
#include "platform/Bundle.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/preferences/QVPreferencesManager.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/app/WindowDriving.h"
#include "tests/support/platform/FakeKeychain.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

using quorvel::test::NotificationRecorder;
using testsupport::typeInto;

namespace {

const QString kSignature = QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv");

// Each test makes its wizard as a local variable, so the wizard is gone before the members it
// refers to: the services, the main window and the list its finished handler writes to.
class WelcomeWizard : public ::testing::Test {
protected:
    // The setting lives in a shared manager that outlasts the fixture. One test turns it on, and
    // it would stay on for the tests that follow.
    void TearDown() override { QVPreferencesManager::sharedQVPreferencesManager().setUsesExampleDatabase(false); }

    // Opens the wizard with the finished handler already set, so a call of it from then on is
    // recorded. The events are processed once so that the window is shown before a test clicks in
    // it.
    std::unique_ptr<QVWelcomeWindowController> openWizard()
    {
        auto wizard = std::make_unique<QVWelcomeWindowController>(services);
        wizard->setFinishedHandler([this](bool clean) { finished.push_back(clean); });
        wizard->setMainWindow(&mainWindow);
        wizard->prepare();
        wizard->show();
        QApplication::processEvents();
        return wizard;
    }
    // Pages by real clicks until the current page has no next one. The current page must change at
    // the click itself and not at the end of the slide, or the loop would click the same button
    // again.
    void goToLastPage(QVWelcomeWindowController& wizard)
    {
        while (wizard.currentView()->nextView())
            QTest::mouseClick(wizard.currentView()->nextButton(), Qt::LeftButton);
    }
    // Types into the fields as a user would. An empty signature leaves exactly one field blank,
    // which the test of the alert uses.
    void fillIn(QVWelcomeWindowController& wizard, const QString& signature)
    {
        CredentialFields* fields = wizard.fields();
        typeInto(fields->accountNameField(), QStringLiteral("shop@example.com"));
        typeInto(fields->usernameField(), QStringLiteral("shop_api1.example.com"));
        typeInto(fields->passwordField(), QStringLiteral("ABCDEFGH123456"));
        typeInto(fields->signatureField(), signature);
    }
    void createFirstAccountThroughTheWizard(bool download);
    // Counts the accounts in the store. A failed count gives -1, which cannot be mistaken for an
    // empty store in a comparison with 0.
    int accountCount()
    {
        auto counted = services.context->count(QVPayPalAccount::fetchRequest());
        return counted ? int(counted.value()) : -1;
    }

    testsupport::WindowTestEnvironment environment;
    testsupport::ScopedFakeKeychain keychain;
    testsupport::AccountTestServices services;
    QMainWindow mainWindow;
    // Holds one entry for each call of the finished handler, so its size shows how often the
    // wizard has handed over and its value whether a clean-up was asked for.
    std::vector<bool> finished;
    // Listens for the request to download a new account; the tests count it in place of a real
    // download.
    NotificationRecorder notifications{{kQVGetAccountTransactionsFirstTimeNotification}};
};

} // namespace

TEST_F(WelcomeWizard, PagesSlideForwardAndBackWithTheEndButtonsDisabled)
{
    auto wizard = openWizard();
    const auto& pages = wizard->pages();
    ASSERT_EQ(pages.size(), 3);
    // Both ends of the paging are closed, but each end keeps the button that leads back to the
    // middle.
    EXPECT_FALSE(pages.first()->previousButton()->isEnabled());
    EXPECT_FALSE(pages.last()->nextButton()->isEnabled());
    EXPECT_TRUE(pages.first()->nextButton()->isEnabled());
    EXPECT_TRUE(pages.last()->previousButton()->isEnabled());
    EXPECT_TRUE(wizard->doDownload());
    EXPECT_TRUE(wizard->isEnabledBackAndDone());

    // The screenshot names run parallel to the pages, so a further page needs a further name.
    const char* names[] = {"welcome-1-start", "welcome-2-credentials", "welcome-3-account"};
    for (int page = 0; page < pages.size(); ++page) {
        // The current page is already the new one before the slide has run; the wait that follows
        // serves the focus check and the screenshot.
        EXPECT_EQ(wizard->currentView(), pages[page]);
        QTest::qWait(300); // the slide
        if (page == 2) {
            // Typing goes to the first field without a click.
            EXPECT_EQ(wizard->focusWidget(), wizard->fields()->accountNameField());
            fillIn(*wizard, kSignature);
        }
        testsupport::saveScreenshot(wizard.get(), QString::fromLatin1(names[page]));
        // On the third page this button is disabled, so the click must leave the page as it is,
        // which is checked after the loop.
        QTest::mouseClick(pages[page]->nextButton(), Qt::LeftButton);
    }
    EXPECT_EQ(wizard->currentView(), pages.last()); // Next on the last page does nothing
    QTest::mouseClick(pages.last()->previousButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->currentView(), pages[1]);
    // The first call goes from the second page to the first. The second call has no page to go to
    // and must change nothing.
    wizard->previousView();
    wizard->previousView();
    EXPECT_EQ(wizard->currentView(), pages.first());
    // Paging alone, even to the last page and back, must not finish the wizard.
    EXPECT_TRUE(finished.empty());
}

TEST_F(WelcomeWizard, DoneWithAnEmptyFieldShowsTheAlertAndCreatesNothing)
{
    auto wizard = openWizard();
    goToLastPage(*wizard);
    // Three fields are filled and the signature stays empty.
    fillIn(*wizard, QString());
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);
    ASSERT_EQ(environment.alerts->shown().size(), 1u);
    EXPECT_EQ(environment.alerts->shown()[0].messageText, QStringLiteral("Not all fields filled in"));
    EXPECT_EQ(environment.alerts->shown()[0].informativeText,
              QStringLiteral("Please make sure all fields are filled in. Quorvel cannot create a new account otherwise"));
    // The refusal has to come before any side effect: no account, no stored credentials, no smart
    // folders and no hand-over. The wizard stays open with its buttons enabled, so the user can
    // fill in the rest.
    EXPECT_EQ(accountCount(), 0);
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_EQ(services.smartFolderCreations, 0);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(wizard->isEnabledBackAndDone());
}

// Done with every field filled in, the download check box as given.
void WelcomeWizard::createFirstAccountThroughTheWizard(bool download)
{
    auto wizard = openWizard();
    goToLastPage(*wizard);
    fillIn(*wizard, kSignature);
    // The click is aimed near the left edge, where the box itself is. The default is the centre of
    // the widget, which can lie beyond the label of a wide check box and then has no effect.
    QTest::mouseClick(wizard->fields()->sandboxBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // The download box starts ticked, so one click turns it off and no click leaves it on.
    if (!download)
        QTest::mouseClick(wizard->downloadBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(wizard->doDownload(), download);
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);

    EXPECT_TRUE(environment.alerts->shown().empty());
    // Exactly one hand-over, with false because there is nothing to clean up.
    ASSERT_EQ(finished, std::vector<bool>({false}));
    auto accounts = QVPayPalAccount::allAccountsInManagedObjectContext(services.context.get());
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts.value().size(), 1u);
    const auto account = accounts.value().front();
    EXPECT_EQ(account->name(), QStringLiteral("shop@example.com"));
    EXPECT_EQ(account->index(), 0);
    EXPECT_FALSE(account->isInserted()); // saved
    // The credentials are kept outside the store and are found through the unique ID of the
    // account, so both sides must carry the same ID.
    const auto item = QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(account->uniqueID());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(kQVAccountUniqueIDKey).toString(), account->uniqueID());
    EXPECT_EQ(item->value(kQVAccountAccountnameKey).toString(), QStringLiteral("shop@example.com"));
    EXPECT_EQ(item->value(kQVAccountSignatureKey).toString(), kSignature);
    EXPECT_TRUE(item->value(kQVAccountIsSandboxKey).toBool());
    // The download choice changes only this count; the account, its credentials and the smart
    // folders are expected in both cases.
    EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), download ? 1 : 0);
    EXPECT_EQ(services.smartFolderCreations, 1);
    EXPECT_FALSE(wizard->isVisible());
    // After success the buttons are disabled, so a second Done cannot create the account again
    // while the wizard object still exists.
    EXPECT_FALSE(wizard->isEnabledBackAndDone());
    EXPECT_FALSE(wizard->doneButton()->isEnabled());
    EXPECT_FALSE(wizard->pages().last()->previousButton()->isEnabled());
}

TEST_F(WelcomeWizard, DoneCreatesTheFirstAccountAndAsksForItsDownload)
{
    createFirstAccountThroughTheWizard(true);
}

TEST_F(WelcomeWizard, WithTheDownloadCheckBoxOffNoDownloadIsRequested)
{
    createFirstAccountThroughTheWizard(false);
}

TEST_F(WelcomeWizard, CredentialsOfAnEarlierInstallationCreateNoAccountAndTurnTheCleanUpOn)
{
    QVariantMap earlier = testsupport::plausibleCredentials();
    // The ID belongs to no account in the store, which is what credentials left by an earlier
    // installation look like.
    QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(earlier, QStringLiteral("EARLIER-ID"));
    auto wizard = openWizard();
    goToLastPage(*wizard);
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton); // the fields are empty: no check then
    EXPECT_TRUE(environment.alerts->shown().empty());
    EXPECT_EQ(accountCount(), 0);
    // The old credentials are still there afterwards. The wizard reports true to ask for the
    // clean-up and does not remove them itself.
    EXPECT_EQ(keychain->items().size(), 1u);
    EXPECT_EQ(services.smartFolderCreations, 1);
    EXPECT_EQ(finished, std::vector<bool>({true}));
    EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), 0);
}

TEST_F(WelcomeWizard, AStoreWithAccountsGetsNoSmartFolders)
{
    services.addAccount(QStringLiteral("kept@example.com"));
    auto wizard = openWizard();
    goToLastPage(*wizard);
    fillIn(*wizard, kSignature);
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);
    // The account added beforehand remains the only one, although the fields were filled in and
    // Done was clicked.
    EXPECT_EQ(accountCount(), 1);
    EXPECT_EQ(services.smartFolderCreations, 0);
    EXPECT_EQ(finished, std::vector<bool>({false}));
}

TEST_F(WelcomeWizard, TheExampleDatabaseOpensWithoutAnyAccountCredentialOrFolder)
{
    auto wizard = openWizard();
    QTest::mouseClick(wizard->exampleDatabaseButton(), Qt::LeftButton);
    EXPECT_TRUE(QVPreferencesManager::sharedQVPreferencesManager().usesExampleDatabase());
    EXPECT_EQ(finished, std::vector<bool>({false}));
    EXPECT_FALSE(wizard->isVisible());
    // The fixture never shows the main window, so its being visible is the work of the wizard.
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(accountCount(), 0);
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_EQ(services.smartFolderCreations, 0);
    // The wizard hands over once.
    wizard->okAction();
    // The button has already finished the wizard, so the direct call of okAction() must not add a
    // second entry.
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(WelcomeWizard, LoadingReplacesTheExampleDatabaseWithTheShippedCopy)
{
    QTemporaryDir resources;
    QFile shipped(resources.filePath(QStringLiteral("QuorvelExampleDatabase.xml")));
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.write("<shipped/>");
    shipped.close();
    // The folder must be set before the wizard is opened, because opening it is what copies the
    // shipped database.
    platform::Bundle::setResourceFolderForTests(resources.path());
    // A file with other content is put in place first, to show that an existing copy is replaced
    // and not kept.
    QFile old(services.exampleDatabasePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("<changed by the user/>");
    old.close();

    auto wizard = openWizard();
    QFile placed(services.exampleDatabasePath());
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), QByteArray("<shipped/>"));
    // The mask picks out the read and write rights of group and others; an empty result means that
    // neither may read or write the copy.
    EXPECT_EQ(placed.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(WelcomeWizard, AKeyringThatRefusesTheCredentialsKeepsTheUserInTheWizard)
{
    // With the keyring unavailable, storing the credentials fails although the fields are
    // complete.
    keychain->setAvailable(false);
    auto wizard = openWizard();
    goToLastPage(*wizard);
    fillIn(*wizard, kSignature);
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);
    ASSERT_EQ(environment.alerts->shown().size(), 1u);
    EXPECT_EQ(environment.alerts->shown()[0].messageText, QStringLiteral("The account could not be created"));
    // The reason given by the keyring must reach the user inside the alert text.
    EXPECT_TRUE(environment.alerts->shown()[0].informativeText.contains(QStringLiteral("No Secret Service")));
    // An account without credentials would be useless, so none may remain in the store when they
    // cannot be saved. The wizard stays usable for another try.
    EXPECT_EQ(accountCount(), 0);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(wizard->isEnabledBackAndDone());
}
