/*
 * Runs the shared QVKeychainAccess object against a fake keychain and checks creating, reading,
 * changing, removing and listing password items, plus the error texts. Calls go through the access
 * object, and the tests then inspect the fake's items, the error out-parameter, the captured log
 * or the recorded assertion failures. An item is found by its item ID together with its
 * description. The access object is shared by all the tests, while the fixture's other members are
 * rebuilt for each one.
 */
#include "store/credentials/QVKeychainAccess.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "tests/support/platform/FakeKeychain.h"

#include <gtest/gtest.h>

using platform::KeychainStatus;
using testsupport::FakeKeychain;
using testsupport::ScopedFakeKeychain;

namespace {

// Collects assertion failures in a list so that a test can count broken preconditions. Google Test
// builds a new fixture object for each test, so that list starts empty.
class KeychainAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler captures this, so TearDown must put the old one back before the fixture is
        // destroyed. Otherwise a later assertion would write into a dead vector.
        m_previousHandler = platform::setAssertionHandler(
            [this](const platform::AssertionFailure& failure) { m_failures.push_back(failure); });
    }
    void TearDown() override { platform::setAssertionHandler(m_previousHandler); }

    QVKeychainAccess& access = QVKeychainAccess::sharedInstance();
    ScopedFakeKeychain keychain;
    std::vector<platform::AssertionFailure> m_failures;
    platform::AssertionHandler m_previousHandler;
};

const QString kDescription = QStringLiteral("Quorvel PayPal Credentials");

} // namespace

TEST_F(KeychainAccess, CreatesReadsChangesAndRemovesOneItem)
{
    QString error;
    // ASSERT is used because the later steps need this item. The non-ASCII letter makes the
    // encoding visible: the four characters are stored as five UTF-8 bytes.
    ASSERT_TRUE(access.createNewGenericPasswordItemForAccountName(QStringLiteral("acct"), QStringLiteral("id-1"),
                                                                  kDescription, QStringLiteral("p\u00e4ss"), &error));
    EXPECT_TRUE(error.isEmpty());
    const auto items = keychain->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].accountName, QStringLiteral("acct"));
    EXPECT_EQ(items[0].service, kDescription); // service = description, written at creation only
    EXPECT_EQ(items[0].secret, QStringLiteral("p\u00e4ss").toUtf8());

    EXPECT_EQ(access.passwordForItemWithAccountID(QStringLiteral("id-1"), kDescription, &error),
              QStringLiteral("p\u00e4ss"));
    // The new password comes first, then the item ID. The item is changed in place, so the count
    // below stays at one.
    ASSERT_TRUE(access.changePassword(QStringLiteral("new"), QStringLiteral("id-1"), kDescription, &error));
    EXPECT_EQ(access.passwordForItemWithAccountID(QStringLiteral("id-1"), kDescription, &error), QStringLiteral("new"));
    EXPECT_EQ(keychain->items().size(), 1u);

    // The same item ID under another description is another item.
    EXPECT_FALSE(access.passwordForItemWithAccountID(QStringLiteral("id-1"), QStringLiteral("Other"), &error));

    ASSERT_TRUE(access.removeItemWithAccountID(QStringLiteral("id-1"), kDescription, &error));
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(m_failures.empty());
}

TEST_F(KeychainAccess, MissingItemsGiveNothingWithoutErrorTextExceptOnCreation)
{
    QString error;
    // A missing item gives an empty or false result and leaves the error text alone, so callers
    // must test the result and can't rely on the text.
    EXPECT_FALSE(access.passwordForItemWithAccountID(QStringLiteral("none"), kDescription, &error));
    EXPECT_FALSE(access.changePassword(QStringLiteral("x"), QStringLiteral("none"), kDescription, &error));
    EXPECT_FALSE(access.removeItemWithAccountID(QStringLiteral("none"), kDescription, &error));
    EXPECT_TRUE(error.isEmpty());

    // Creation reports even item-not-found, and a duplicate.
    keychain->failNext(FakeKeychain::Call::Create, KeychainStatus::make(KeychainStatus::ItemNotFound));
    // The prepared failure applies to one Create call only, so the creation that follows with the
    // same ID succeeds.
    EXPECT_FALSE(access.createNewGenericPasswordItemForAccountName(QStringLiteral("a"), QStringLiteral("id"),
                                                                   kDescription, QStringLiteral("p"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error while accessing the Keychain: ")));
    error.clear();
    // A null error pointer is accepted. This item is also the original that the next call
    // duplicates.
    ASSERT_TRUE(access.createNewGenericPasswordItemForAccountName(QStringLiteral("a"), QStringLiteral("id"),
                                                                  kDescription, QStringLiteral("p"), nullptr));
    // Only the password differs, so the item ID and description still clash. The call is refused
    // and no second item is added.
    EXPECT_FALSE(access.createNewGenericPasswordItemForAccountName(QStringLiteral("a"), QStringLiteral("id"),
                                                                   kDescription, QStringLiteral("q"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(keychain->items().size(), 1u);
}

TEST_F(KeychainAccess, ErrorTextsNameTheKeychainsMessageOrTheCode)
{
    // The status code is written out only when the status carries no message of its own.
    EXPECT_EQ(access.errorMessageForStatus(KeychainStatus{-4711, {}}),
              QStringLiteral("Error while accessing the Keychain: -4711"));
    EXPECT_EQ(access.errorMessageForStatus(KeychainStatus{KeychainStatus::Failure, QStringLiteral("broken")}),
              QStringLiteral("Error while accessing the Keychain: broken"));

    struct Case {
        KeychainStatus status;
        bool setsText;
    };
    const Case cases[] = {
        {KeychainStatus::success(), false},
        {KeychainStatus::make(KeychainStatus::ItemNotFound), false},
        {KeychainStatus::make(KeychainStatus::Locked), true},
        {KeychainStatus::make(KeychainStatus::NotAvailable), true},
    };
    for (const Case& c : cases) {
        QString error;
        // Success and item-not-found leave the text untouched, so a caller can't tell them apart
        // by it. Creation does report item-not-found, so it can't get that text from setError.
        // Each case starts with a fresh string, since a leftover text would hide a missing one.
        access.setError(&error, c.status);
        EXPECT_EQ(!error.isEmpty(), c.setsText) << c.status.code;
    }
    access.setError(nullptr, KeychainStatus::make(KeychainStatus::Failure)); // no out-parameter: nothing happens
}

TEST_F(KeychainAccess, WithoutSecretServiceEveryCallFailsAndSaysWhy)
{
    keychain->setAvailable(false);
    QString error;
    EXPECT_FALSE(access.passwordForItemWithAccountID(QStringLiteral("id"), kDescription, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No Secret Service is available"))) << error.toStdString();
    // Cleared so that the text from the first call can't satisfy the check after the second one.
    error.clear();
    // An empty optional means that the listing failed, which differs from a successful listing
    // without entries.
    EXPECT_FALSE(access.allPasswordsWithDescription(kDescription, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No Secret Service is available")));
    EXPECT_FALSE(access.createNewGenericPasswordItemForAccountName(QStringLiteral("a"), QStringLiteral("id"),
                                                                   kDescription, QStringLiteral("p"), &error));
}

TEST_F(KeychainAccess, MissingArgumentsAreBrokenPreconditions)
{
    QString error;
    // Each of these four calls has exactly one null argument and records one failure. The
    // fixture's handler returns, so the call goes on and gives back an empty or false result.
    EXPECT_FALSE(access.queryForItemWithAccountID(QString(), kDescription));
    EXPECT_FALSE(access.queryForItemWithAccountID(QStringLiteral("id"), QString()));
    EXPECT_FALSE(access.createNewGenericPasswordItemForAccountName(QString(), QStringLiteral("id"), kDescription,
                                                                   QStringLiteral("p"), &error));
    EXPECT_FALSE(access.changePassword(QString(), QStringLiteral("id"), kDescription, &error));
    ASSERT_EQ(m_failures.size(), 4u);
    for (const auto& failure : m_failures) {
        EXPECT_EQ(failure.file, QStringLiteral("QVKeychainAccess"));
        EXPECT_TRUE(failure.message.startsWith(QStringLiteral("Invalid parameter not satisfying: ")));
    }
    // Arguments are checked before the keychain is reached, so a broken precondition causes no
    // keychain call.
    EXPECT_EQ(keychain->callCount(), 0);
}

TEST_F(KeychainAccess, ListsReadableTextsInOrderAndLogsUnreadableItems)
{
    // The ID also serves as the account name. Items are put straight into the fake, which allows
    // contents such as invalid UTF-8 that can't come from a QString password.
    const auto add = [&](const char* id, QByteArray secret, bool unreadable = false,
                         const QString& description = QStringLiteral("Quorvel PayPal Credentials")) {
        keychain->addItem({{QString::fromLatin1(id), description}, QString::fromLatin1(id), description,
                           std::move(secret), unreadable});
    };
    add("a", "first");
    add("b", "", false);                       // empty: skipped silently
    // The byte 0xff never occurs in UTF-8, so decoding this secret must fail.
    add("c", "\xff\xfe not UTF-8", false);     // not UTF-8: skipped silently
    add("d", "locked", true);                  // read failure: logged
    // Readable, but stored under another description, so it must not show up in the list.
    add("e", "other", false, QStringLiteral("Quorvel Database Password"));
    add("f", "second");

    platform::LogCapture log;
    QString error;
    const auto texts = access.allPasswordsWithDescription(kDescription, &error);
    ASSERT_TRUE(texts);
    // Only "a" and "f" remain, in the order in which they were added.
    EXPECT_EQ(*texts, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // One unreadable item doesn't fail the whole listing. It goes to the log, and the caller still
    // gets the other texts without an error.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("allPasswordsWithDescription error reading keychain item: ")));
    // A single line shows that the empty and the undecodable items were passed over without
    // logging.
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(KeychainAccess, ListingNothingIsAnEmptyListAndAnErrorIsLoggedAndReported)
{
    platform::LogCapture log;
    QString error;
    // Finding nothing counts as success: the optional holds an empty list and nothing is logged.
    const auto none = access.allPasswordsWithDescription(kDescription, &error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());

    // The same query now fails as a whole. The caller gets no list, and the message lands both in
    // the error text and, with the method's prefix, in the log.
    keychain->failNext(FakeKeychain::Call::List, KeychainStatus::make(KeychainStatus::Failure, QStringLiteral("bus")));
    EXPECT_FALSE(access.allPasswordsWithDescription(kDescription, &error));
    EXPECT_EQ(error, QStringLiteral("Error while accessing the Keychain: bus"));
    EXPECT_TRUE(log.contains(QStringLiteral("allPasswordsWithDescription error accessing keychain: "
                                            "Error while accessing the Keychain: bus")));
}
