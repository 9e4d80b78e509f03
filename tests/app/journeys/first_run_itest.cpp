// The first launch as a new user meets it, through the program's own assembly with the real parts:
// the agreement, then the welcome wizard; the first account entered there lands in a real store
// file and in the real Secret Service (the throw-away keyring of scripts/with-test-keyring.sh), the
// built-in smart folders appear, and after a quit the next launch opens the same store without the
// agreement or the wizard. Declining the agreement ends the launch before any store exists.
#include "app/QVAppDelegate.h"
#include "app/accounts/CredentialFields.h"
#include "app/help/QVAgreementPanelController.h"
#include "app/opening/QVOpeningDatabaseWindowController.h"
#include "app/welcome/QVWelcomeWindowController.h"
#include "app/welcome/ZLVLinkedView.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVSmartFolder.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/app/ProgramJourney.h"
#include "tests/support/platform/Screenshot.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// In the source list's order, by name.
const QString kBuiltinFolders = QStringLiteral("SMART FOLDERS/last 14 days\nSMART FOLDERS/last 30 Days\nSMART FOLDERS/last 7 Days");

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs a QApplication (QUORVEL_GUI_TEST=1)";
        m_journey = std::make_unique<testsupport::ProgramJourney>();
    }
    void TearDown() override { m_journey.reset(); }

    qint64 acceptedVersion() const
    {
        return platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("acceptedUserAgreementVersion"));
    }
    void answerAgreement(bool agree)
    {
        testsupport::whenModalShowsUp<QVAgreementPanelController>([this, agree](QVAgreementPanelController* panel) {
            // Nothing stays on top of the agreement while the user reads it.
            auto* opening = QVOpeningDatabaseWindowController::existing();
            m_openingShownOverAgreement = opening && opening->isVisible();
            QTest::mouseClick(agree ? panel->agreeButton() : panel->declineButton(), Qt::LeftButton);
        });
    }
    static QStringList smartFolderIDsIn(const QString& storePath)
    {
        auto reopened = store::PersistentStore::open(storePath, qv::quorvelModel());
        if (!reopened)
            return {reopened.error().message};
        store::ManagedObjectContext check(reopened.value());
        auto folders = QVSmartFolder::allSmartFoldersInManagedObjectContext(check);
        QStringList ids;
        for (const auto& folder : folders ? folders.value() : std::vector<std::shared_ptr<QVSmartFolder>>{})
            ids << folder->uniqueID();
        ids.sort();
        return ids;
    }

    std::unique_ptr<testsupport::ProgramJourney> m_journey;
    bool m_openingShownOverAgreement = true;
};

} // namespace

TEST_F(FirstRun, DecliningTheAgreementEndsTheLaunchBeforeAnyStoreExists)
{
    answerAgreement(false);
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    EXPECT_FALSE(m_openingShownOverAgreement);
    EXPECT_EQ(m_journey->runUntilExit(), 0);
    EXPECT_FALSE(QFileInfo::exists(m_journey->storePath()));
    EXPECT_EQ(acceptedVersion(), 0);
    auto* wizard = QVWelcomeWindowController::existingController();
    EXPECT_TRUE(!wizard || !wizard->isVisible());
}

TEST_F(FirstRun, AgreementWizardFirstAccountBuiltinFoldersQuitAndTheSameStoreAtTheNextLaunch)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
        GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
    platform::Keychain::install(nullptr);
    platform::LogCapture log;

    answerAgreement(true);
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    EXPECT_FALSE(m_openingShownOverAgreement);
    EXPECT_EQ(acceptedVersion(), platform::Bundle::mainBundle().bundleVersion())
        << m_journey->alertHeadlines().join(u'\n').toStdString();
    auto* wizard = QVWelcomeWindowController::existingController();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(wizard->isVisible());
    EXPECT_FALSE(QFileInfo::exists(m_journey->storePath()));
    // The rest of the launch, crash reporting among it, waits for the wizard.
    EXPECT_FALSE(log.contains(QStringLiteral("Crash reporting is off")));

    while (wizard->currentView()->nextView())
        QTest::mouseClick(wizard->currentView()->nextButton(), Qt::LeftButton);
    CredentialFields* fields = wizard->fields();
    testsupport::typeInto(fields->accountNameField(), QStringLiteral("first@example.com"));
    testsupport::typeInto(fields->usernameField(), QStringLiteral("first_api1.example.com"));
    testsupport::typeInto(fields->passwordField(), QStringLiteral("ABCDEFGH123456"));
    testsupport::typeInto(fields->signatureField(), QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv"));
    testsupport::saveScreenshot(wizard, QStringLiteral("journey-first-run-wizard"));
    QTest::mouseClick(wizard->downloadBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8)); // no PayPal here
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(m_journey->alertHeadlines().isEmpty()) << m_journey->alertHeadlines().join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Crash reporting is off")));
    EXPECT_TRUE(m_journey->delegate().appLaunchComplete());

    // What the user sees: the account and the three built-in smart folders.
    const QString firstRows = m_journey->sourceListRows().join(u'\n');
    EXPECT_EQ(firstRows.toStdString(), (QStringLiteral("ACCOUNTS/first@example.com\n") + kBuiltinFolders).toStdString());

    // What is on disk: the account now, the folders once the quit has saved them.
    ASSERT_TRUE(QFileInfo::exists(m_journey->storePath()));
    QString uniqueID;
    {
        auto reopened = store::PersistentStore::open(m_journey->storePath(), qv::quorvelModel());
        ASSERT_TRUE(reopened);
        store::ManagedObjectContext check(reopened.value());
        auto accounts = check.fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequest());
        ASSERT_TRUE(accounts);
        ASSERT_EQ(accounts.value().size(), 1u);
        uniqueID = accounts.value().front()->uniqueID();
        EXPECT_EQ(accounts.value().front()->name(), QStringLiteral("first@example.com"));
    }
    QVAccountManager& manager = QVAccountManager::sharedQVAccountManager();
    const auto item = manager.paypalAPICredentialsForUniqueID(uniqueID);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(kQVAccountUsernameKey).toString(), QStringLiteral("first_api1.example.com"));

    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(smartFolderIDsIn(m_journey->storePath()),
              (QStringList{QStringLiteral("builtin 1"), QStringLiteral("builtin 2"), QStringLiteral("builtin 3")}));

    // The next launch: no agreement, no wizard, the same source list, the folders not made twice.
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    auto* again = QVWelcomeWindowController::existingController();
    EXPECT_TRUE(!again || !again->isVisible());
    EXPECT_TRUE(m_journey->delegate().appLaunchComplete());
    EXPECT_EQ(m_journey->sourceListRows().join(u'\n').toStdString(), firstRows.toStdString());
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(smartFolderIDsIn(m_journey->storePath()).size(), 3);
    manager.removePaypalAPICredentialsForUniqueID(uniqueID);
}
