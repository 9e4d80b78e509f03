// The preferences window driven as a user does: toolbar panes, settings, adding, editing, checking,
// deleting and dragging accounts, with the in-memory keychain and a store file of the test's own.
#include "app/preferences/QVPreferencesWindowController.h"

#include "app/accounts/AccountListView.h"
#include "app/accounts/CredentialFields.h"
#include "app/accounts/ProblemBanner.h"
#include "app/accounts/QVAccountListModel.h"
#include "app/accounts/QVAccountsEditor.h"
#include "app/help/QVCredentialsExplanationWindowController.h"
#include "app/preferences/UpdaterSettings.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/app/WindowDriving.h"
#include "tests/support/platform/FakeKeychain.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using quorvel::test::NotificationRecorder;
using testsupport::clickRow;
using testsupport::typeInto;

namespace {

// These 14 characters pass as plausible. The tests that want an alert use the same text one digit
// shorter, 13 characters.
const QString kPassword = QStringLiteral("ABCDEFGH123456");
const QString kSignature = QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv");

// Each test gets a fresh fixture with its own settings, keychain and store. Windows are locals of
// the test bodies, so they are destroyed before the services they were built on.
class PreferencesWindow : public ::testing::Test {
protected:
    // The window reads the stored pane as it opens, so a test sets that default before calling
    // this. Processing events afterwards lets the pending show and layout work finish, so that
    // later clicks land on widgets in their final places.
    std::unique_ptr<QVPreferencesWindowController> openWindow()
    {
        auto window = std::make_unique<QVPreferencesWindowController>(services);
        window->showWindow();
        QApplication::processEvents();
        return window;
    }
    // Gives no value when the keychain has no item for the ID, so callers check the result before
    // reading from it or expect it to be empty.
    std::optional<QVariantMap> stored(const QString& uniqueID)
    {
        return QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(uniqueID);
    }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    testsupport::WindowTestEnvironment environment;
    testsupport::ScopedFakeKeychain keychain;
    testsupport::AccountTestServices services;
    // Only the names listed here are recorded, and counting starts with the fixture, before any
    // window opens. A test that counts another notification has to add it here first.
    NotificationRecorder notifications{{kQVAccountsDidChangeNotification, kQVSortedAccountsDidChangeNotification,
                                        kQVGetAccountTransactionsFirstTimeNotification,
                                        kQVPredicatesDidChangeNotification}};
};

// Update settings that remember what the pane asked of them.
class RecordingUpdaterSettings : public app::DefaultsUpdaterSettings {
public:
    // Makes the pane treat an updater as present, so that its check button can be clicked. The
    // other settings are left to the base class and end up in the user defaults, where the test
    // reads them.
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override { ++checks; }
    int checks = 0;
};

} // namespace

TEST_F(PreferencesWindow, OpensOnTheStoredPaneAndRemembersTheOneChosen)
{
    struct Case {
        qint64 stored;
        int shown;
    };
    // Panes run from 0 to 2. The values 1 and 2 are taken as they are, while -1, 5 and 3, the
    // first number past the end, fall back to pane 0.
    for (const Case& c : {Case{5, 0}, Case{1, 1}, Case{-1, 0}, Case{2, 2}, Case{3, 0}}) {
        defaults().setInteger(kQVLastSelectedPreferencesPaneKey, c.stored);
        auto window = openWindow();
        EXPECT_EQ(window->currentPane(), c.shown) << c.stored;
        EXPECT_TRUE(window->paneAction(c.shown)->isChecked()) << c.stored;
    }

    // Gives the accounts pane a row 0, which the screenshot loop below clicks.
    services.addAccount(QStringLiteral("shop@example.com"));
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 0);
    auto window = openWindow();
    const char* names[] = {"preferences-general", "preferences-accounts", "preferences-update"};
    // The window opens on pane 0, so this order makes each click a real change; starting with 0
    // would click the pane already shown.
    for (int pane : {1, 2, 0}) {
        testsupport::clickToolbarAction(window->preferenceToolbar(), window->paneAction(pane));
        EXPECT_EQ(window->currentPane(), pane);
        // The choice is stored at the click, not when the window closes.
        EXPECT_EQ(defaults().integerForKey(kQVLastSelectedPreferencesPaneKey), pane);
        // The toolbar's actions stand in pane order, so the pane number is also the index of its
        // label.
        EXPECT_EQ(window->preferenceToolbar()->actions().at(pane)->text(),
                  (QStringList{QStringLiteral("General"), QStringLiteral("Accounts"), QStringLiteral("Update")}).at(pane));
    }
    for (int pane : {0, 1, 2}) {
        testsupport::clickToolbarAction(window->preferenceToolbar(), window->paneAction(pane));
        if (pane == 1)
            clickRow(window->accountsTableView(), 0);
        QTest::qWait(200); // the window's resize animation
        testsupport::saveScreenshot(window.get(), QString::fromLatin1(names[pane]));
    }
}

TEST_F(PreferencesWindow, TheGeneralPaneWritesItsSettings)
{
    auto window = openWindow();
    // Nothing has been stored yet, so this is the default: downloading is on.
    EXPECT_TRUE(window->doesAutoDownload());

    QCheckBox* startup = window->downloadAtStartupBox();
    // The starting state is read rather than assumed; the test only asks that the click flips it.
    const bool before = startup->isChecked();
    // The click is aimed at the tick mark near the left edge. A check box can be wider than its
    // label, and a click in the middle of the empty part would not toggle it.
    QTest::mouseClick(startup, Qt::LeftButton, Qt::NoModifier, QPoint(8, startup->height() / 2));
    EXPECT_EQ(defaults().boolForKey(QStringLiteral("doGetTransactionsAtStartup")), !before);

    QTest::mouseClick(window->showInternalBox(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, window->showInternalBox()->height() / 2));
    EXPECT_TRUE(defaults().boolForKey(kQVDoShowInternalTransactionsKey));
    // Showing internal transactions changes what the lists filter, so one click must announce it
    // exactly once.
    EXPECT_EQ(notifications.count(kQVPredicatesDidChangeNotification), 1);

    QComboBox* mode = window->autoDownloadModePopUp();
    mode->setFocus();
    // The stored mode is the entry's place in the popup: End picks the last one, 2, and Home below
    // picks the first, 0. Reordering the entries would change what stored settings mean.
    QTest::keyClick(mode, Qt::Key_End); // "Never"
    EXPECT_EQ(defaults().integerForKey(kQVAutoTransactionDownloadModeKey), 2);
    // Each change of mode restarts the download timer once, switching it off included, hence 1
    // here and 2 after the next change.
    EXPECT_EQ(services.timerRestarts, 1);
    EXPECT_FALSE(window->doesAutoDownload());
    // With downloads off, the background option has nothing to apply to and is locked until a mode
    // with an interval is chosen.
    EXPECT_FALSE(window->onlyInBackgroundBox()->isEnabled());
    QTest::keyClick(mode, Qt::Key_Home); // every 15 minutes
    EXPECT_EQ(defaults().integerForKey(kQVAutoTransactionDownloadModeKey), 0);
    EXPECT_EQ(services.timerRestarts, 2);
    EXPECT_TRUE(window->onlyInBackgroundBox()->isEnabled());
    QTest::mouseClick(window->onlyInBackgroundBox(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, window->onlyInBackgroundBox()->height() / 2));
    EXPECT_TRUE(defaults().boolForKey(kQVDoAutoDownloadOnlyInBackgroundKey));

    // A window opened later shows what is stored.
    defaults().setInteger(kQVAutoTransactionDownloadModeKey, 1);
    // The first window last chose mode 0, and mode 1 was written straight to the defaults, so the
    // text checked below can only come from there.
    auto again = openWindow();
    EXPECT_EQ(again->autoDownloadModePopUp()->currentText(), QStringLiteral("Every hour"));
    EXPECT_TRUE(again->showInternalBox()->isChecked());
}

TEST_F(PreferencesWindow, AnAccountAddedAndFilledInIsStoredInTheKeychainOnlyAndAnnouncedAtClose)
{
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    QTest::mouseClick(window->addAccountButton(), Qt::LeftButton);
    // A fatal check, because the code below takes the first account of this list.
    ASSERT_EQ(window->editor().accounts().size(), 1u);
    // The new account is selected at once, so the fields below already belong to it without a
    // click on its row.
    EXPECT_EQ(window->accountsTableView()->selectedRow(), 0);
    CredentialFields* fields = window->credentialFields();
    EXPECT_EQ(fields->accountNameField()->text(), QVAccountsEditor::newAccountPlaceholderName());

    typeInto(fields->accountNameField(), QStringLiteral("shop@example.com"));
    typeInto(fields->usernameField(), QStringLiteral("shop_api1.example.com"));
    typeInto(fields->passwordField(), kPassword);
    // The signature is pasted with the line feed a copy from a web page brings along.
    QGuiApplication::clipboard()->setText(kSignature + QStringLiteral("\n"));
    fields->signatureField()->setFocus();
    // Pasting with the keyboard takes the field's own paste path, where the line feed has to be
    // dropped; setting the text directly would go round it. The keychain check below expects the
    // signature without it.
    QTest::keyClick(fields->signatureField(), Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(fields->sandboxBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, fields->sandboxBox()->height() / 2));
    // The row shows the typed name while the window is still open.
    EXPECT_EQ(window->accountsTableView()->model()->index(0, 0).data().toString(), QStringLiteral("shop@example.com"));
    testsupport::saveScreenshot(window.get(), QStringLiteral("preferences-accounts-new"));

    // Closing takes over what is still pending in the fields. The keychain, the store and the
    // announcement are checked only after it.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(environment.alerts->shown().empty());
    const auto account = window->editor().accounts().front();
    const auto item = stored(account->uniqueID());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(kQVAccountUsernameKey).toString(), QStringLiteral("shop_api1.example.com"));
    EXPECT_EQ(item->value(kQVAccountPasswordKey).toString(), kPassword);
    EXPECT_EQ(item->value(kQVAccountSignatureKey).toString(), kSignature);
    EXPECT_TRUE(item->value(kQVAccountIsSandboxKey).toBool());
    // The item keeps the placeholder name although the store has the typed one. Items are looked
    // up by unique ID, so the two names may differ.
    EXPECT_EQ(item->value(kQVAccountAccountnameKey).toString(), QVAccountsEditor::newAccountPlaceholderName());
    EXPECT_EQ(services.storedAccountNames(), QStringList({QStringLiteral("shop@example.com")}));
    const auto announced = notifications.named(kQVGetAccountTransactionsFirstTimeNotification);
    // One announcement for the whole entry: filling in the fields one by one must not start
    // several first downloads.
    ASSERT_EQ(announced.size(), 1u);
    // Compares the object itself, so the announcement must carry the editor's own account and not
    // an equal copy.
    EXPECT_EQ(announced[0].objectAs<QVPayPalAccount>(), account);

    // Neither the store nor the settings hold a secret.
    for (const QString& path : {services.path, environment.settingsPath()}) {
        QFile file(path);
        // A path that cannot be opened is passed over, not counted as a failure.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(kPassword.toUtf8())) << path.toStdString();
        EXPECT_FALSE(bytes.contains(kSignature.toUtf8())) << path.toStdString();
    }
}

TEST_F(PreferencesWindow, AnImplausiblePasswordKeepsTheUserOnTheAccountWhenCancelled)
{
    auto first = services.addAccount(QStringLiteral("first@example.com"));
    services.addAccount(QStringLiteral("second@example.com"));
    // Only the first account gets full credentials, so the edit below is the one thing that can
    // raise an alert on leaving it.
    QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(testsupport::plausibleCredentials(),
                                                                       first->uniqueID());
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    AccountListView* list = window->accountsTableView();
    clickRow(list, 0);
    typeInto(window->credentialFields()->passwordField(), QStringLiteral("ABCDEFGH12345"));

    // The 1 is the index of the alert's second button. It answers a single alert; later ones get
    // OK again unless another answer is queued.
    environment.alerts->answerNext({1, false}); // Cancel
    clickRow(list, 1);
    ASSERT_EQ(environment.alerts->shown().size(), 1u);
    EXPECT_EQ(environment.alerts->shown()[0].messageText, QStringLiteral("API Password"));
    // The click on row 1 is undone, and the rejected text stays in the field so that the user can
    // correct it.
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_EQ(window->credentialFields()->passwordField()->text(), QStringLiteral("ABCDEFGH12345"));

    QTest::qWait(900); // the next click checks again
    clickRow(list, 1); // OK: the entry is kept as it is
    // The list of alerts grows over the whole test, so this is the first alert plus one new one.
    EXPECT_EQ(environment.alerts->shown().size(), 2u);
    EXPECT_EQ(list->selectedRow(), 1);
    // The check is only a warning: once OK is chosen, the 13-character password is stored
    // unchanged.
    EXPECT_EQ(stored(first->uniqueID())->value(kQVAccountPasswordKey).toString(), QStringLiteral("ABCDEFGH12345"));

    // The keyboard asks the same way.
    QTest::qWait(900);
    typeInto(window->credentialFields()->passwordField(), QStringLiteral("short"));
    environment.alerts->answerNext({1, false});
    list->setFocus();
    // Up would move from row 1 to row 0. Cancel has to hold the selection back for keys just as it
    // does for clicks.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(environment.alerts->shown().size(), 3u);
    EXPECT_EQ(list->selectedRow(), 1);
}

TEST_F(PreferencesWindow, ClosingWithAnImplausibleEntryCanBeCancelled)
{
    // A name without an address in it raises the alert by itself, so nothing has to be typed.
    services.addAccount(QStringLiteral("not an address"));
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    clickRow(window->accountsTableView(), 0);
    environment.alerts->answerNext({1, false});
    window->close();
    // Cancel refuses the close event, so the window stays up with its entry.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(environment.alerts->shown().back().messageText, QStringLiteral("PayPal eMail Address"));
    window->close(); // OK this time
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PreferencesWindow, ANewApiUserNameEmptiesTheAccountsTransactions)
{
    auto account = services.addAccount(QStringLiteral("shop@example.com"));
    // The account needs a user name to begin with, so that the one typed below counts as a change
    // and not as a first entry.
    QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(testsupport::plausibleCredentials(),
                                                                       account->uniqueID());
    services.addTransaction(account, QStringLiteral("TX1"));
    // The second account shows that the emptying stays with the edited one; it also provides the
    // row to click when leaving the first.
    auto other = services.addAccount(QStringLiteral("other@example.com"));
    services.addTransaction(other, QStringLiteral("TX2"));
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    clickRow(window->accountsTableView(), 0);
    typeInto(window->credentialFields()->usernameField(), QStringLiteral("new_api1.example.com"));
    // The new name is taken over when the row is left, not while it is typed, so this click brings
    // up the alert.
    clickRow(window->accountsTableView(), 1);
    ASSERT_FALSE(environment.alerts->shown().empty());
    EXPECT_EQ(environment.alerts->shown()[0].messageText, QStringLiteral("API Username changed"));
    EXPECT_TRUE(account->transactions().empty());
    EXPECT_EQ(other->transactions().size(), 1u);
    // The emptied account has to be filled again, so exactly one new fetch is asked for.
    EXPECT_EQ(services.refetches, 1);
}

TEST_F(PreferencesWindow, DraggingAccountsReordersThemAndDropsOntoTheirOwnPlaceChangeNothing)
{
    for (const char* name : {"a@example.com", "b@example.com", "c@example.com", "d@example.com"})
        services.addAccount(QString::fromLatin1(name));
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    AccountListView* list = window->accountsTableView();
    clickRow(list, 0);
    // Measured anew at each call, because the drops below change the rows.
    auto rowRect = [list](int row) { return list->visualRect(list->model()->index(row, 0)); };

    // One pixel below a row's top edge counts as the gap above it. A point in the middle of the
    // row would mean a drop onto the account, which the model refuses.
    testsupport::dropRows(list, {0}, rowRect(0).topLeft() + QPoint(10, 1)); // just above itself
    EXPECT_EQ(services.storedAccountNames(),
              QStringList({"a@example.com", "b@example.com", "c@example.com", "d@example.com"}));

    testsupport::dropRows(list, {0}, rowRect(3).topLeft() + QPoint(10, 1)); // above row 3
    // The target row is counted with the dragged one still in the list: a goes into the gap before
    // row 3, and once its old row 0 is gone it stands at row 2, giving b, c, a, d.
    EXPECT_EQ(services.storedAccountNames(),
              QStringList({"b@example.com", "c@example.com", "a@example.com", "d@example.com"}));
    EXPECT_EQ(list->selectedRow(), 2); // the dragged account stays selected
    // The notification may come after the drop has returned, so events are run for up to two
    // seconds until it is there.
    EXPECT_TRUE(quorvel::test::spinUntil(
        [&] { return notifications.count(kQVSortedAccountsDidChangeNotification) >= 1; }, 2000));

    // Below the last row (the empty part of the list): the account goes last.
    testsupport::dropRows(list, {0}, QPoint(10, list->viewport()->height() - 3));
    // This time b, now in row 0, was dragged and ends up behind d. The drop point, three pixels
    // above the viewport's bottom, has to lie below the four rows for this to hold.
    EXPECT_EQ(services.storedAccountNames(),
              QStringList({"c@example.com", "a@example.com", "d@example.com", "b@example.com"}));

    // The model itself refuses drops onto an account and data of another kind.
    auto* model = list->model();
    // The model hands over ownership of the data it creates, so the test has to delete it.
    std::unique_ptr<QMimeData> rows(model->mimeData({model->index(1, 0)}));
    // Row -1 with a valid parent is Qt's way of saying "onto this item"; a row number with an
    // empty parent, as in the next check, means the gap before that row.
    EXPECT_FALSE(model->canDropMimeData(rows.get(), Qt::MoveAction, -1, 0, model->index(2, 0)));
    EXPECT_TRUE(model->canDropMimeData(rows.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    QMimeData text;
    text.setText(QStringLiteral("0"));
    // The text reads like a row number, but the model goes by the data's format and not its
    // content. Both calls are tried, because dropMimeData can be reached without asking first.
    EXPECT_FALSE(model->canDropMimeData(&text, Qt::MoveAction, 2, 0, QModelIndex()));
    EXPECT_FALSE(model->dropMimeData(&text, Qt::MoveAction, 2, 0, QModelIndex()));
}

TEST_F(PreferencesWindow, DeletingAsksAndSelectsTheNeighbour)
{
    auto first = services.addAccount(QStringLiteral("first@example.com"));
    services.addAccount(QStringLiteral("second@example.com"));
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    EXPECT_FALSE(window->removeAccountButton()->isEnabled()); // nothing selected
    // Called directly, past the disabled button, so the method has to cope with an empty selection
    // by itself.
    window->removeAccount(); // a beep, nothing else
    EXPECT_TRUE(environment.alerts->shown().empty());

    clickRow(window->accountsTableView(), 0);
    // There is an item although the test wrote no credentials. Without one, the later check that
    // it is gone would prove nothing.
    EXPECT_EQ(keychain->items().size(), 1u);
    // The first attempt is cancelled and must leave both accounts; the second gets the usual OK.
    environment.alerts->answerNext({1, false});
    QTest::mouseClick(window->removeAccountButton(), Qt::LeftButton);
    EXPECT_EQ(services.storedAccountNames().size(), 2);

    QTest::mouseClick(window->removeAccountButton(), Qt::LeftButton);
    EXPECT_EQ(services.storedAccountNames(), QStringList({QStringLiteral("second@example.com")}));
    EXPECT_FALSE(stored(first->uniqueID()).has_value());
    // The second account moves up into row 0 and is selected. The field check after it shows that
    // the fields were filled again and do not still show the deleted account.
    EXPECT_EQ(window->accountsTableView()->selectedRow(), 0);
    EXPECT_EQ(window->credentialFields()->accountNameField()->text(), QStringLiteral("second@example.com"));
}

TEST_F(PreferencesWindow, AKeyringThatCannotBeReachedIsShownAndTheFieldsAreLocked)
{
    services.addAccount(QStringLiteral("shop@example.com"));
    // Switched off before the window opens, so the window never sees a working keychain.
    keychain->setAvailable(false);
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    clickRow(window->accountsTableView(), 0);
    EXPECT_TRUE(window->keychainBanner()->isVisible());
    EXPECT_TRUE(window->keychainBanner()->problem().contains(QStringLiteral("No Secret Service")));
    // The fields are locked because nothing typed into them could be stored.
    EXPECT_FALSE(window->credentialFields()->passwordField()->isEnabled());
    testsupport::saveScreenshot(window.get(), QStringLiteral("preferences-accounts-no-keyring"));
    window->close();
    keychain->setAvailable(true);
    // Closing the window left nothing behind that is written once the keychain is back, and
    // without credentials no first download is announced.
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_EQ(notifications.count(kQVGetAccountTransactionsFirstTimeNotification), 0);
}

TEST_F(PreferencesWindow, WithTheExampleDatabaseTheAccountsCannotBeEdited)
{
    // Set before the window is built, since the pane is made without an account list at all rather
    // than with a disabled one.
    services.exampleDatabase = true;
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    EXPECT_EQ(window->paneView(1)->findChild<AccountListView*>(), nullptr);
    testsupport::saveScreenshot(window.get(), QStringLiteral("preferences-accounts-example-database"));
}

TEST_F(PreferencesWindow, TheUpdatePaneDrivesTheUpdaterSettings)
{
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 2);
    {
        // The inner scope destroys this window before an updater is installed; the checks after it
        // use a new one.
        auto window = openWindow();
        EXPECT_FALSE(window->checkNowButton()->isEnabled()); // no updater installed
    }
    auto settings = std::make_shared<RecordingUpdaterSettings>();
    // The installed settings are shared by the whole process. The previous ones are kept and put
    // back at the end, so that later tests do not find this recorder.
    const auto previous = app::UpdaterSettings::install(settings);
    defaults().setObject(QStringLiteral("lastVersionCheckDate"), QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    auto window = openWindow();
    // Downloading updates depends on checking for them: the box stays locked until the click below
    // turns checking on.
    EXPECT_FALSE(window->downloadUpdatesBox()->isEnabled());
    QTest::mouseClick(window->checkForUpdatesBox(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, window->checkForUpdatesBox()->height() / 2));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("shouldCheckForUpdates")));
    EXPECT_TRUE(window->downloadUpdatesBox()->isEnabled());
    QTest::mouseClick(window->downloadUpdatesBox(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, window->downloadUpdatesBox()->height() / 2));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("updaterDownloadInBackground")));
    QTest::mouseClick(window->systemInformationBox(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, window->systemInformationBox()->height() / 2));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("shouldIncludeSystemInformationForUpdates")));
    QTest::mouseClick(window->checkNowButton(), Qt::LeftButton);
    EXPECT_EQ(settings->checks, 1);
    testsupport::saveScreenshot(window.get(), QStringLiteral("preferences-update-checked"));
    app::UpdaterSettings::install(previous);
}

TEST_F(PreferencesWindow, TheHelpButtonOpensTheExplanationAndClosingHidesIt)
{
    services.addAccount(QStringLiteral("shop@example.com"));
    defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
    auto window = openWindow();
    QTest::mouseClick(window->helpButton(), Qt::LeftButton);
    // Only looks the controller up, so a null here means that the button did not create it.
    auto* help = QVCredentialsExplanationWindowController::existingController();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    window->close();
    // Closing the preferences hides the help window but does not destroy it, so the pointer from
    // above can still be asked.
    EXPECT_FALSE(help->isVisible());
}

TEST_F(PreferencesWindow, BadInputIsWarnedAboutOrCleanedAndKeptInTheKeychainOnly)
{
    enum Field { Name, Username, Password, Signature };
    struct Case {
        const char* name;
        Field field;
        QString pasted;
        QString alert;  // empty: none
        QString stored; // what the keychain (or, for the name, the store) keeps afterwards
    };
    // Far longer than a plausible signature: it must be warned about, yet kept whole and not cut
    // off.
    const QString longSignature(10000, QLatin1Char('A'));
    const QString rtlAddress = QStringLiteral("\u05E9\u05DC\u05D5\u05DD@example.com");
    // In the first case the two direction marks, the tab and the bell character are dropped, which
    // leaves ABCD, EFGH and 123456: exactly kPassword, so no alert is due. The other entries are
    // warned about and kept as pasted.
    const Case cases[] = {
        {"control characters in the password", Password, QStringLiteral("\u200EABCD\tEFGH\u0007123456\u200F"),
         QString(), kPassword},
        {"a space in the user name", Username, QStringLiteral("shop api1.example.com"), QStringLiteral("API Username"),
         QStringLiteral("shop api1.example.com")},
        {"a signature of 10,000 characters", Signature, longSignature, QStringLiteral("Signature"), longSignature},
        {"a right-to-left e-mail address", Name, rtlAddress, QStringLiteral("PayPal eMail Address"), rtlAddress},
    };
    for (const Case& c : cases) {
        auto account = services.addAccount(QStringLiteral("shop@example.com"));
        services.addAccount(QStringLiteral("other@example.com"));
        QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(testsupport::plausibleCredentials(),
                                                                           account->uniqueID());
        defaults().setInteger(kQVLastSelectedPreferencesPaneKey, 1);
        auto window = openWindow();
        AccountListView* list = window->accountsTableView();
        // The "other" accounts of earlier rounds stay in the store, so the row is looked up and
        // not assumed.
        const int row = window->editor().rowOfAccount(account);
        clickRow(list, row);
        CredentialFields* fields = window->credentialFields();
        QLineEdit* field = c.field == Name       ? fields->accountNameField()
                           : c.field == Username ? fields->usernameField()
                           : c.field == Password ? fields->passwordField()
                                                 : fields->signatureField();
        QGuiApplication::clipboard()->setText(c.pasted);
        field->setFocus();
        // Selects the old text first, so that the paste replaces it and is not inserted into it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);

        // All rounds share one list of alerts, so each compares with the count from just before
        // its own click.
        const size_t alertsBefore = environment.alerts->shown().size();
        clickRow(list, row == 0 ? 1 : 0); // OK keeps the entry as it is
        if (c.alert.isEmpty()) {
            EXPECT_EQ(environment.alerts->shown().size(), alertsBefore) << c.name;
        } else {
            ASSERT_EQ(environment.alerts->shown().size(), alertsBefore + 1) << c.name;
            EXPECT_EQ(environment.alerts->shown().back().messageText, c.alert) << c.name;
        }
        EXPECT_NE(list->selectedRow(), row) << c.name;
        const auto item = stored(account->uniqueID());
        ASSERT_TRUE(item) << c.name;
        // The name is kept in the store, while the other three values are read back from the
        // keychain item.
        const QString kept = c.field == Name       ? account->name()
                             : c.field == Username ? item->value(kQVAccountUsernameKey).toString()
                             : c.field == Password ? item->value(kQVAccountPasswordKey).toString()
                                                   : item->value(kQVAccountSignatureKey).toString();
        EXPECT_EQ(kept, c.stored) << c.name;
        window->close();
        if (c.field == Password || c.field == Signature) {
            QFile file(services.path);
            // Here the store file has to open; if it were skipped, the search for the secret would
            // pass without having looked.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains(c.stored.toUtf8())) << c.name;
        }
        // Removes this round's account after its window is closed, and the save brings the store
        // file up to date for the next round.
        ASSERT_TRUE(services.context->deleteObject(account)) << c.name;
        services.save();
    }
}
