// The account windows' services in the program: hooks that the store stack fills, the rest taken
// from the delegate and the preferences; and the launch steps the account windows fill.
#include "app/accounts/DelegateAccountServices.h"

#include "app/QVAppDelegate.h"
#include "app/launch/LaunchSteps.h"
#include "app/welcome/AccountWindowLaunchSteps.h"
#include "platform/Bundle.h"
#include "store/preferences/QVPreferencesManager.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

TEST(DelegateAccountServices, UnsetHooksMeanNoStoreAndSetOnesAreCalled)
{
    app::DelegateAccountServices services;
    EXPECT_EQ(services.managedObjectContext(), nullptr);
    EXPECT_FALSE(services.save());
    services.startAutoDownloadTimer(); // nothing happens
    services.createDefaultSmartFolders();

    int saves = 0, timers = 0, folders = 0;
    services.hooks().save = [&] { return ++saves > 0; };
    services.hooks().startAutoDownloadTimer = [&] { ++timers; };
    services.hooks().createDefaultSmartFolders = [&] { ++folders; };
    EXPECT_TRUE(services.save());
    services.startAutoDownloadTimer();
    services.createDefaultSmartFolders();
    EXPECT_EQ(saves + timers + folders, 3);
}

TEST(DelegateAccountServices, TheExampleDatabaseComesFromTheDelegateAndThePreferences)
{
    QTemporaryDir root;
    platform::Bundle::setApplicationSupportFolderForTests(root.filePath(QStringLiteral("Quorvel")));
    app::DelegateAccountServices services;
    EXPECT_TRUE(services.exampleDatabasePath().isEmpty()); // no delegate yet
    {
        QVAppDelegate delegate;
        QVAppDelegateServices::setCurrent(&delegate);
        EXPECT_EQ(services.exampleDatabasePath(), root.filePath(QStringLiteral("Quorvel/QuorvelExampleDatabase.data")));
        services.refetchTransactions();
    }
    QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    preferences.setUsesExampleDatabase(true);
    EXPECT_TRUE(services.usesExampleDatabase());
    preferences.setUsesExampleDatabase(false);
    platform::Bundle::setApplicationSupportFolderForTests(QString());
}

TEST(AccountWindowLaunchSteps, FillTheAgreementAndTheWizardSteps)
{
    app::LaunchSteps steps;
    app::fillAccountWindowLaunchSteps(steps);
    EXPECT_TRUE(steps.showAgreementPanel);
    EXPECT_TRUE(steps.runWelcomePanel);
    EXPECT_TRUE(steps.orderOutWelcomePanel);
    EXPECT_TRUE(steps.showPreferencesWindow);
    steps.runOrderOutWelcomePanel(); // no wizard yet: nothing happens

    // A headless run is not held up by the agreement.
    qputenv("QUORVEL_NONINTERACTIVE", "1");
    EXPECT_TRUE(steps.runShowAgreementPanel(nullptr));
    qunsetenv("QUORVEL_NONINTERACTIVE");
}
