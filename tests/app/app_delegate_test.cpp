/*
 * Checks the application delegate's file paths, progress state, registration as current services
 * and class-level setup, and the alerts raised at launch when stored credentials cannot be
 * reached. The fixture points the application folder at a path that does not exist yet and
 * collects assertion failures in a list, so a test can inspect both. The keychain tests do without
 * the fixture: they put a fake keychain and a scripted alert runner in place, call the launch
 * check and compare its result with the alerts recorded.
 */
#include "app/launch/KeychainAvailability.h"
#include "app/QVAppDelegate.h"

#include "kit/BWValueTransformer.h"
#include "platform/AlertRunner.h"
#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVKeychainAccess.h"
#include "tests/support/platform/FakeKeychain.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

namespace {

class AppDelegate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the path is set here. The folder stays absent, which lets the tests tell naming a
        // file from creating the folder.
        m_support = m_root.filePath(QStringLiteral("Quorvel"));
        platform::Bundle::setApplicationSupportFolderForTests(m_support);
        // The handler captures this fixture, so TearDown has to put the previous one back before
        // the fixture is destroyed.
        m_previous = platform::setAssertionHandler(
            [this](const platform::AssertionFailure& failure) { m_failures.push_back(failure); });
    }
    void TearDown() override
    {
        platform::setAssertionHandler(m_previous);
        platform::Bundle::setApplicationSupportFolderForTests(QString());
    }

    QTemporaryDir m_root;
    QString m_support;
    std::vector<platform::AssertionFailure> m_failures;
    platform::AssertionHandler m_previous;
    // As a member it is constructed before SetUp runs and destroyed after TearDown, so its
    // constructor and destructor both run without the test folder set.
    QVAppDelegate delegate;
};

} // namespace

TEST_F(AppDelegate, NamesFilesInTheApplicationFolderWithoutCreatingIt)
{
    EXPECT_EQ(delegate.pathToApplicationSupportFolderFileWithName(QStringLiteral("Quorvel.data")),
              m_support + QStringLiteral("/Quorvel.data"));
    // The name is resolved, not just appended: "Backups/.." cancels out and x.data lands directly
    // in the folder.
    EXPECT_EQ(delegate.pathToApplicationSupportFolderFileWithName(QStringLiteral("Backups/../x.data")),
              m_support + QStringLiteral("/x.data"));
    EXPECT_FALSE(QFileInfo::exists(m_support));

    // An empty name yields an empty path and one recorded failure. The count of 1 also shows that
    // the two valid names above raised none.
    EXPECT_TRUE(delegate.pathToApplicationSupportFolderFileWithName(QString()).isEmpty());
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0].message, QStringLiteral("Invalid parameter not satisfying: 0 < name.length()"));
}

TEST_F(AppDelegate, TheApplicationFolderIsCreatedWhenAskedFor)
{
    EXPECT_EQ(delegate.applicationSupportFolder(), m_support);
    EXPECT_TRUE(QFileInfo(m_support).isDir());
    EXPECT_EQ(delegate.applicationSupportFolder(), m_support); // and found again
}

TEST_F(AppDelegate, TheProgressLineMarksADownload)
{
    EXPECT_FALSE(delegate.isDownloadingTransaction());
    // No download is started; setting the progress line alone switches the state. The negative
    // value must come back unchanged.
    delegate.updateProgressWithMessage(QStringLiteral("Downloading"), -1.0);
    EXPECT_TRUE(delegate.isDownloadingTransaction());
    EXPECT_EQ(delegate.progressMessage(), QStringLiteral("Downloading"));
    EXPECT_DOUBLE_EQ(delegate.progressValue(), -1.0);
    delegate.hideProgress();
    EXPECT_FALSE(delegate.isDownloadingTransaction());
}

TEST_F(AppDelegate, IsReachedThroughTheServicesWhileItIsCurrent)
{
    {
        // The inner scope destroys the delegate while it is still the current one, which the check
        // after the block relies on.
        QVAppDelegate current;
        QVAppDelegateServices::setCurrent(&current);
        QVAppDelegateServices* services = QVAppDelegateServices::current();
        ASSERT_EQ(services, &current);
        // The changes go in through the services pointer and are read back from the delegate, so
        // both must work on the same state.
        services->accountsWithCredentialTroubles().insert(QStringLiteral("A"));
        services->setActiveAccountIDs({QStringLiteral("A"), QStringLiteral("B")});
        services->setAutoDownloadTimer(std::make_unique<QTimer>());
        EXPECT_TRUE(current.accountsWithCredentialTroubles().contains(QStringLiteral("A")));
        EXPECT_EQ(current.activeAccountIDs().size(), 2);
        EXPECT_NE(current.autoDownloadTimer(), nullptr);
    }
    EXPECT_EQ(QVAppDelegateServices::current(), nullptr); // a destroyed delegate is no longer reachable
}

TEST(KeychainAvailability, AMissingSecretServiceIsShownOnceAtLaunch)
{
    testsupport::ScopedFakeKeychain keychain;
    auto alerts = std::make_shared<platform::ScriptedAlertRunner>();
    const auto previous = platform::AlertRunner::install(alerts);

    EXPECT_FALSE(app::warnIfKeychainUnavailable());
    EXPECT_TRUE(alerts->shown().empty());

    keychain->setAvailable(false);
    EXPECT_TRUE(app::warnIfKeychainUnavailable());
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(alerts->shown()[0].messageText, QStringLiteral("No Secret Service is available"));
    EXPECT_TRUE(alerts->shown()[0].informativeText.contains(QStringLiteral("GNOME Keyring")));
    platform::AlertRunner::install(previous);
}

TEST(KeychainAvailability, StoredCredentialsThatStayLockedAreShownAtLaunch)
{
    // A warning needs both a stored item and a locked keyring. A listing that fails with another
    // status gives none, even when both hold.
    struct Case {
        const char* name;
        bool hasItem;
        bool locked;
        std::optional<int> listFailure;
        bool warned;
    } cases[] = {
        {"no credentials stored", false, false, std::nullopt, false},
        {"credentials readable", true, false, std::nullopt, false},
        {"the keyring stays locked", true, true, std::nullopt, true},
        {"locked, nothing stored in it", false, true, std::nullopt, false},
        {"locked, the reading fails otherwise", true, true, platform::KeychainStatus::Failure, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own keychain and alert list, so the alert count starts at zero.
        testsupport::ScopedFakeKeychain keychain;
        auto alerts = std::make_shared<platform::ScriptedAlertRunner>();
        const auto previous = platform::AlertRunner::install(alerts);
        if (c.hasItem)
            keychain->addItem({{QStringLiteral("A"), kQVPayPalCredentialsDescription}, QStringLiteral("A"),
                               kQVPayPalCredentialsDescription, QByteArray("<plist/>")});
        keychain->setLocked(c.locked);
        if (c.listFailure)
            keychain->failNext(testsupport::FakeKeychain::Call::List, platform::KeychainStatus::make(*c.listFailure));
        EXPECT_EQ(app::warnIfKeychainUnavailable(), c.warned);
        ASSERT_EQ(alerts->shown().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(alerts->shown()[0].messageText, QStringLiteral("The keyring is locked"));
            EXPECT_TRUE(alerts->shown()[0].informativeText.contains(QStringLiteral("Nothing stored is lost")));
        }
        platform::AlertRunner::install(previous);
    }
}

TEST(AppDelegateClass, RegistersTheDefaultsAndTheCsvTransformerOnce)
{
    QTemporaryDir settings;
    // Settings and resources are redirected before initializeClass() runs, so that it works with
    // the test's files.
    platform::UserDefaults::useFileForTests(settings.filePath(QStringLiteral("s.plist")));
    platform::Bundle::setResourceFolderForTests(QStringLiteral(QUORVEL_SOURCE_DIR "/resources"));
    EXPECT_EQ(QVAppDelegate::initializeClass(), QString());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("debug")).isValid());
    const auto transformer = BWValueTransformer::valueTransformerForName(QStringLiteral("QVCSVSaveTransformer"));
    ASSERT_TRUE(transformer);
    // A plain integer is nothing this transformer converts, and it answers with an invalid
    // variant.
    EXPECT_FALSE(transformer->transformedValue(QVariant(42)).isValid());
    platform::Bundle::setResourceFolderForTests(QString());
}
