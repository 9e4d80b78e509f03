/*
 * Checks how the account manager keeps PayPal credentials in the platform keychain, with a fake
 * keychain in place of the real one. A map of account values goes in under an ID, is stored as an
 * XML property list in one item, and comes back as an optional map or as part of a list. The tests
 * look at the result from both sides, through the manager and directly at the fake's items.
 * Failures are forced in the fake and observed through return values and captured log lines.
 */
#include "store/credentials/QVAccountManager.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVKeychainAccess.h"
#include "tests/support/platform/FakeKeychain.h"

#include <gtest/gtest.h>

using platform::KeychainStatus;
using testsupport::FakeKeychain;

namespace {

class AccountManager : public ::testing::Test {
protected:
    QVAccountManager& manager = QVAccountManager::sharedQVAccountManager();
    // The manager is one shared object, so what keeps the tests apart is this fake, made anew with
    // each test's fixture.
    testsupport::ScopedFakeKeychain keychain;
};

// Both secrets contain s3cr3t, so one search of the log finds either of them. The accented account
// name sends non-ASCII text through the XML round trip.
QVariantMap credentials(const QString& uniqueID, const QString& user = QStringLiteral("api_user"))
{
    return {{kQVAccountUniqueIDKey, uniqueID},
            {kQVAccountUsernameKey, user},
            {kQVAccountPasswordKey, QStringLiteral("s3cr3t-password")},
            {kQVAccountSignatureKey, QStringLiteral("s3cr3t-signature")},
            {kQVAccountAccountnameKey, QStringLiteral("Shop \u00e9t\u00e9")},
            {kQVAccountIsSandboxKey, true}};
}

} // namespace

TEST_F(AccountManager, StoresOneItemPerAccountAsXmlPropertyListAndChangesItInPlace)
{
    const QString id = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    manager.setPaypalAPICredentials(credentials(id), id);
    auto items = keychain->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key.itemID, id);
    EXPECT_EQ(items[0].key.description, QStringLiteral("Quorvel PayPal Credentials"));
    EXPECT_EQ(items[0].accountName, id);
    EXPECT_TRUE(items[0].secret.startsWith("<?xml")) << items[0].secret.constData();
    EXPECT_EQ(platform::readPropertyListData(items[0].secret).toMap(), credentials(id));

    // Storing again under the same ID must replace the contents of the item: the count stays at
    // one and the read gives changed_user.
    manager.setPaypalAPICredentials(credentials(id, QStringLiteral("changed_user")), id);
    items = keychain->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(manager.paypalAPICredentialsForUniqueID(id), credentials(id, QStringLiteral("changed_user")));
    // QVariant compares numeric types by value, so the map comparison above would also accept an
    // integer 1 here; the type needs a check of its own.
    EXPECT_EQ(manager.paypalAPICredentialsForUniqueID(id)->value(kQVAccountIsSandboxKey).typeId(), QMetaType::Bool);

    manager.removePaypalAPICredentialsForUniqueID(id);
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_FALSE(manager.paypalAPICredentialsForUniqueID(id));
}

TEST_F(AccountManager, StoresTheIDItWasGivenAsUniqueID)
{
    // The ID given as the argument wins over the one inside the map: other goes in, mine comes
    // back.
    manager.setPaypalAPICredentials(credentials(QStringLiteral("other")), QStringLiteral("mine"));
    EXPECT_EQ(manager.paypalAPICredentialsForUniqueID(QStringLiteral("mine"))->value(kQVAccountUniqueIDKey),
              QStringLiteral("mine"));
    // Here the key is absent altogether, not merely empty, and the manager has to add it.
    QVariantMap withoutID = credentials(QString());
    withoutID.remove(kQVAccountUniqueIDKey);
    manager.setPaypalAPICredentials(withoutID, QStringLiteral("bare"));
    EXPECT_EQ(manager.paypalAPICredentialsForUniqueID(QStringLiteral("bare"))->value(kQVAccountUniqueIDKey),
              QStringLiteral("bare"));
}

TEST_F(AccountManager, TheExampleDatabaseNeverTouchesTheKeychain)
{
    manager.setPaypalAPICredentials(credentials(QStringLiteral("ExampleDatabase")), QStringLiteral("ExampleDatabase"));
    EXPECT_FALSE(manager.paypalAPICredentialsForUniqueID(QStringLiteral("ExampleDatabase")));
    manager.removePaypalAPICredentialsForUniqueID(QStringLiteral("ExampleDatabase"));
    // Store, read and remove have each been tried by now, so a count of zero means that all three
    // turned back before reaching the keychain.
    EXPECT_EQ(keychain->callCount(), 0);
}

TEST_F(AccountManager, ListsEveryParsableDictionaryAndSkipsTheRest)
{
    manager.setPaypalAPICredentials(credentials(QStringLiteral("a")), QStringLiteral("a"));
    // Two kinds of unusable item under the manager's own description: bytes that do not parse, and
    // a valid property list whose top level is an array. They sit between a and b, so the listing
    // has to carry on past them to reach b.
    keychain->addItem({{QStringLiteral("broken"), QStringLiteral("Quorvel PayPal Credentials")},
                       QStringLiteral("broken"), QStringLiteral("Quorvel PayPal Credentials"), "not a plist", false});
    keychain->addItem({{QStringLiteral("array"), QStringLiteral("Quorvel PayPal Credentials")},
                       QStringLiteral("array"), QStringLiteral("Quorvel PayPal Credentials"),
                       platform::writeXmlPropertyList(QVariantList{1, 2}), false});
    manager.setPaypalAPICredentials(credentials(QStringLiteral("b")), QStringLiteral("b"));

    platform::LogCapture log;
    const QList<QVariantMap> all = manager.allPaypalAPICredentials();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], credentials(QStringLiteral("a")));
    EXPECT_EQ(all[1], credentials(QStringLiteral("b")));
    // Counted before the single read of broken below, so these two errors come from the listing
    // alone, for its two bad items.
    EXPECT_EQ(log.lines().filter(QStringLiteral("ERROR in paypalAPICredentialsForUniqueID: ")).size(), 2);
    EXPECT_FALSE(manager.paypalAPICredentialsForUniqueID(QStringLiteral("broken")));
    // No credential ever reaches the log.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t"))) << line.toStdString();
}

TEST_F(AccountManager, NoItemsGiveAnEmptyListWithoutLogging)
{
    platform::LogCapture log;
    EXPECT_TRUE(manager.allPaypalAPICredentials().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    // A failed listing gives an empty list as well, so the return value alone does not tell it
    // from a keychain without items.
    keychain->failNext(FakeKeychain::Call::List, KeychainStatus::make(KeychainStatus::Failure, QStringLiteral("x")));
    EXPECT_TRUE(manager.allPaypalAPICredentials().isEmpty());
}

TEST_F(AccountManager, AFailedStoreIsReportedAndLoggedWithoutTheSecrets)
{
    keychain->setAvailable(false);
    platform::LogCapture log;
    EXPECT_FALSE(manager.setPaypalAPICredentials(credentials(QStringLiteral("a")), QStringLiteral("a")));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR in setPaypalAPICredentials:forPaypalEmail: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("No Secret Service is available")));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t"))) << line.toStdString();

    // The same store succeeds once the keychain is back, so the failure left nothing behind in the
    // manager. It also supplies the item whose removal fails next.
    keychain->setAvailable(true);
    EXPECT_TRUE(manager.setPaypalAPICredentials(credentials(QStringLiteral("a")), QStringLiteral("a")));
    keychain->failNext(FakeKeychain::Call::Remove, KeychainStatus::make(KeychainStatus::Failure, QStringLiteral("r")));
    manager.removePaypalAPICredentialsForUniqueID(QStringLiteral("a"));
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR in removePaypalAPICredentials:forUniqueID: "
                                            "Error while accessing the Keychain: r")));
    // The failed removal leaves the item in place.
    EXPECT_EQ(keychain->items().size(), 1u);
}
