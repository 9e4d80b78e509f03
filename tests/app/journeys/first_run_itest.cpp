// The first launch end to end with the real parts: the launch sequence shows the agreement, then
// the welcome wizard; the first account entered there lands in a real store file and in the real
// Secret Service (the throw-away keyring of scripts/with-test-keyring.sh). Declining the agreement
// ends the launch before any store exists.
#include "app/QVAppDelegate.h"
#include "app/accounts/CredentialFields.h"
#include "app/accounts/DelegateAccountServices.h"
#include "app/help/QVAgreementPanelController.h"
#include "app/welcome/AccountWindowLaunchSteps.h"
#include "app/welcome/QVWelcomeWindowController.h"
#include "app/welcome/ZLVLinkedView.h"
#include "platform/AlertRunner.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/app/WindowDriving.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs a QApplication (QUORVEL_GUI_TEST=1)";
        m_support = m_dir.filePath(QStringLiteral("Quorvel"));
        platform::Bundle::setApplicationSupportFolderForTests(m_support);
        platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
        // Nothing may reach PayPal from a test: no download at start, none on a timer.
        defaults.setBool(QStringLiteral("doGetTransactionsAtStartup"), false);
        defaults.setInteger(QStringLiteral("autoTransactionDownloadMode"), 2);
        m_delegate = std::make_unique<QVAppDelegate>();
        QVAppDelegateServices::setCurrent(m_delegate.get());
        app::fillAccountWindowLaunchSteps(m_delegate->launchSteps());
        m_services.hooks().managedObjectContext = [this] { return m_delegate->managedObjectContext(); };
        m_services.hooks().save = [this] { return bool(m_delegate->save()); };
        app::AccountServices::setCurrent(&m_services);
    }
    void TearDown() override
    {
        app::AccountServices::setCurrent(nullptr);
        m_delegate.reset();
        QVAppDelegateServices::setCurrent(nullptr);
        platform::Bundle::setApplicationSupportFolderForTests(QString());
    }
    QString storePath() const { return m_support + QStringLiteral("/Quorvel.data"); }
    qint64 acceptedVersion() const
    {
        return platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("acceptedUserAgreementVersion"));
    }
    void answerAgreement(bool agree)
    {
        testsupport::whenModalShows([agree](QWidget* modal) {
            auto* panel = qobject_cast<QVAgreementPanelController*>(modal);
            ASSERT_NE(panel, nullptr);
            QTest::mouseClick(agree ? panel->agreeButton() : panel->declineButton(), Qt::LeftButton);
        });
    }

    QTemporaryDir m_dir;
    QString m_support;
    testsupport::WindowTestEnvironment m_environment;
    std::unique_ptr<QVAppDelegate> m_delegate;
    app::DelegateAccountServices m_services;
};

} // namespace

TEST_F(FirstRun, DecliningTheAgreementEndsTheLaunchBeforeAnyStoreExists)
{
    answerAgreement(false);
    m_delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(QFileInfo::exists(storePath()));
    EXPECT_EQ(acceptedVersion(), 0);
    auto* wizard = QVWelcomeWindowController::existingController();
    EXPECT_TRUE(!wizard || !wizard->isVisible());
}

TEST_F(FirstRun, AgreeingThenEnteringTheFirstAccountMakesTheStoreAndTheKeyringItem)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
        GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
    platform::Keychain::install(nullptr);

    answerAgreement(true);
    m_delegate->applicationDidFinishLaunching();
    EXPECT_EQ(acceptedVersion(), platform::Bundle::mainBundle().bundleVersion());
    auto* wizard = QVWelcomeWindowController::existingController();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(wizard->isVisible());
    EXPECT_FALSE(QFileInfo::exists(storePath()));

    while (wizard->currentView()->nextView())
        QTest::mouseClick(wizard->currentView()->nextButton(), Qt::LeftButton);
    CredentialFields* fields = wizard->fields();
    testsupport::typeInto(fields->accountNameField(), QStringLiteral("first@example.com"));
    testsupport::typeInto(fields->usernameField(), QStringLiteral("first_api1.example.com"));
    testsupport::typeInto(fields->passwordField(), QStringLiteral("ABCDEFGH123456"));
    testsupport::typeInto(fields->signatureField(), QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv"));
    QTest::mouseClick(wizard->downloadBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8)); // no download from a test
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(m_environment.alerts->shown().empty());

    ASSERT_TRUE(QFileInfo::exists(storePath()));
    auto reopened = store::PersistentStore::open(storePath(), qv::quorvelModel());
    ASSERT_TRUE(reopened);
    store::ManagedObjectContext check(reopened.value());
    auto accounts = check.fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequest());
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts.value().size(), 1u);
    const QString uniqueID = accounts.value().front()->uniqueID();
    EXPECT_EQ(accounts.value().front()->name(), QStringLiteral("first@example.com"));
    QVAccountManager& manager = QVAccountManager::sharedQVAccountManager();
    const auto item = manager.paypalAPICredentialsForUniqueID(uniqueID);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(kQVAccountUsernameKey).toString(), QStringLiteral("first_api1.example.com"));
    manager.removePaypalAPICredentialsForUniqueID(uniqueID);
}
