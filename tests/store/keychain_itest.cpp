// Against the real Secret Service: scripts/test.sh runs the tests inside dbus-run-session with a
// throw-away gnome-keyring (scripts/with-test-keyring.sh).
#include "platform/Keychain.h"
#include "store/credentials/QVAccountManager.h"
#include "store/credentials/QVKeychainAccess.h"
#include "tests/support/platform/TestKeyring.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QUuid>

namespace {

// Fixture for tests that talk to the real service. It skips them unless an environment variable
// says a test keyring is there, so a plain run does not write into whatever keyring the session
// has.
class SecretService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and googletest then leaves out the test body, so nothing
        // below runs without the keyring.
        if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
            GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
        platform::Keychain::install(nullptr);
    }

    // IDs of this run only, so runs never see each other's items.
    static QString freshID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }
};

// Only the ID and the user name vary, so two maps for one account differ in the user name alone
// and a whole-map comparison shows which write was kept. The sandbox flag is a bool among strings,
// so the comparison also covers a value that is not text.
QVariantMap credentials(const QString& id, const QString& user)
{
    return {{kQVAccountUniqueIDKey, id},
            {kQVAccountUsernameKey, user},
            {kQVAccountPasswordKey, QStringLiteral("pw")},
            {kQVAccountSignatureKey, QStringLiteral("sig")},
            {kQVAccountAccountnameKey, QStringLiteral("Shop")},
            {kQVAccountIsSandboxKey, false}};
}

// Counts instead of searching, so a duplicate item shows up as 2. Entries with other IDs add
// nothing, which lets the keyring hold unrelated items.
int countWithID(const QList<QVariantMap>& all, const QString& id)
{
    int count = 0;
    for (const QVariantMap& entry : all)
        count += entry.value(kQVAccountUniqueIDKey).toString() == id;
    return count;
}

} // namespace

TEST_F(SecretService, StoresListsChangesAndDeletesCredentials)
{
    QVAccountManager& manager = QVAccountManager::sharedQVAccountManager();
    const QString first = freshID();
    const QString second = freshID();

    // Both writes are asserted because the later steps have nothing to look at if one fails.
    ASSERT_TRUE(manager.setPaypalAPICredentials(credentials(first, QStringLiteral("one")), first));
    ASSERT_TRUE(manager.setPaypalAPICredentials(credentials(second, QStringLiteral("two")), second));
    EXPECT_EQ(manager.paypalAPICredentialsForUniqueID(first), credentials(first, QStringLiteral("one")));

    // The list is a copy taken at this moment, so it is fetched again after each change below.
    QList<QVariantMap> all = manager.allPaypalAPICredentials();
    EXPECT_EQ(countWithID(all, first), 1);
    EXPECT_EQ(countWithID(all, second), 1);

    // Changing keeps exactly one item for the account.
    ASSERT_TRUE(manager.setPaypalAPICredentials(credentials(first, QStringLiteral("changed")), first));
    all = manager.allPaypalAPICredentials();
    EXPECT_EQ(countWithID(all, first), 1);
    EXPECT_EQ(manager.paypalAPICredentialsForUniqueID(first), credentials(first, QStringLiteral("changed")));

    // The removals are judged by their effect: a lookup of the first ID comes back empty and
    // neither ID is listed any more.
    manager.removePaypalAPICredentialsForUniqueID(first);
    manager.removePaypalAPICredentialsForUniqueID(second);
    EXPECT_FALSE(manager.paypalAPICredentialsForUniqueID(first));
    all = manager.allPaypalAPICredentials();
    EXPECT_EQ(countWithID(all, first), 0);
    EXPECT_EQ(countWithID(all, second), 0);
}

TEST_F(SecretService, KeepsItemsApartByDescriptionAndRefusesDuplicates)
{
    QVKeychainAccess& access = QVKeychainAccess::sharedInstance();
    const QString id = freshID();
    QString error;
    // The snowman, U+2603, lies outside Latin-1 and takes three bytes in UTF-8, so a lossy
    // conversion on the way in or out would make the comparison below fail.
    ASSERT_TRUE(access.createNewGenericPasswordItemForAccountName(kQVDatabasePasswordAccountName, id,
                                                                  kQVDatabasePasswordDescription,
                                                                  QStringLiteral("pass \u2603"), &error))
        << error.toStdString();
    // The same ID under another description finds nothing, so the description is part of what
    // identifies an item.
    EXPECT_FALSE(access.passwordForItemWithAccountID(id, kQVPayPalCredentialsDescription, &error));
    EXPECT_EQ(access.passwordForItemWithAccountID(id, kQVDatabasePasswordDescription, &error),
              QStringLiteral("pass \u2603"));
    EXPECT_FALSE(access.createNewGenericPasswordItemForAccountName(kQVDatabasePasswordAccountName, id,
                                                                   kQVDatabasePasswordDescription,
                                                                   QStringLiteral("again"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    // The refused duplicate left its text in the string. It has to be emptied here, or the check
    // after the removals would see that old message.
    error.clear();
    EXPECT_TRUE(access.removeItemWithAccountID(id, kQVDatabasePasswordDescription, &error));
    // Removing an item that is already gone returns false but sets no error, so callers can tell
    // "nothing there" from a real failure by the error text.
    EXPECT_FALSE(access.removeItemWithAccountID(id, kQVDatabasePasswordDescription, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// Without a Secret Service the keychain says so; the check runs in a child process whose D-Bus
// session address leads nowhere.
TEST_F(SecretService, ALockedKeyringIsToldWithoutAPromptAndItsItemsStayUnread)
{
    platform::Keychain& keychain = platform::Keychain::current();
    const QString id = freshID();
    // The item is created while the keyring is still unlocked, so the later refusal can come only
    // from the lock and not from an absent item.
    ASSERT_TRUE(keychain.create({id, QStringLiteral("Quorvel Test Lock")}, id, QStringLiteral("Quorvel Test Lock"), "s").ok());
    EXPECT_TRUE(keychain.checkUnlocked().ok());

    // The lock helpers return an empty string on success, and comparing with QString() prints
    // their text when they fail.
    ASSERT_EQ(testsupport::lockTestKeyring(), QString());
    EXPECT_EQ(keychain.checkUnlocked().code, platform::KeychainStatus::Locked);
    QByteArray secret;
    // No prompt can show in the test session, so the reading is refused as when a user dismisses it.
    EXPECT_EQ(keychain.find({id, QStringLiteral("Quorvel Test Lock")}, &secret).code, platform::KeychainStatus::Locked);
    EXPECT_TRUE(secret.isEmpty());

    // The keyring has to be open again before the item can be read and removed, and later tests in
    // this process use the same keyring.
    ASSERT_EQ(testsupport::unlockTestKeyring(), QString());
    EXPECT_TRUE(keychain.checkUnlocked().ok());
    ASSERT_TRUE(keychain.find({id, QStringLiteral("Quorvel Test Lock")}, &secret).ok());
    EXPECT_EQ(secret, QByteArray("s"));
    EXPECT_TRUE(keychain.remove({id, QStringLiteral("Quorvel Test Lock")}).ok());
}

// Runs in two roles. The parent starts its own program again with a marker variable set, and the
// child, seeing the marker, makes one keychain call and prints the result.
TEST(NoSecretService, EveryCallFailsWithAClearMessage)
{
    if (qEnvironmentVariableIsSet("QUORVEL_KEYCHAIN_CHILD")) {
        QByteArray secret;
        const platform::KeychainStatus status =
            platform::SecretServiceKeychain().find({QStringLiteral("id"), QStringLiteral("d")}, &secret);
        // The child's result crosses the process border as text on standard output, which the
        // parent searches below.
        printf("status=%d\nmessage=%s\n", status.code, status.message.toUtf8().constData());
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_KEYCHAIN_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    // D-Bus can look for a session bus through the X11 display, so that route is closed as well.
    environment.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(environment);
    // The filter keeps the child to this one test; without it the child would run the whole test
    // program.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=NoSecretService.EveryCallFailsWithAClearMessage")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_TRUE(output.contains(QStringLiteral("status=%1").arg(platform::KeychainStatus::NotAvailable)))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("No Secret Service is available"))) << output.toStdString();
}
