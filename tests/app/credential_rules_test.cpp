// The plausibility rules of the credential fields, the cleaning of pasted values and the index
// rules of dragging accounts: no window involved.
#include "app/accounts/AccountOrder.h"
#include "app/accounts/CredentialRules.h"

#include <gtest/gtest.h>

#include <QtCore/QString>

using app::CredentialRule;

namespace {

// 56 characters long. The cases below cut it, lengthen it or put a tab into it to get wrong
// signatures from a good one.
const QString kSignature = QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-ZCRzvd3mrAhqZmHcJ9aGjq1pqv");

struct RuleCase {
    const char* name;
    CredentialRule::Field field;
    QString value;
    bool passes;
};

// Picks the validator for a field so that the tests can keep their cases as data. The switch has
// no default, which lets the compiler warn when a field is added without a case; the final return
// covers a value outside the enumerators.
bool check(CredentialRule::Field field, const QString& value)
{
    switch (field) {
    case CredentialRule::Field::AccountName: return app::validateEmail(value);
    case CredentialRule::Field::Username: return app::validateUsername(value);
    case CredentialRule::Field::Password: return app::validatePassword(value);
    case CredentialRule::Field::Signature: return app::validateSignature(value);
    }
    return false;
}

} // namespace

TEST(CredentialRules, EachRuleMatchesTheWholeValue)
{
    using F = CredentialRule::Field;
    const QString rtl = QStringLiteral("\u05E9\u05DC\u05D5\u05DD@example.com");
    // Length cases stand on both sides of a limit: passwords of 14 and 18 pass, 13 and 19 fail.
    // For signatures 49 and 61 fail and 56 passes, which leaves the exact limits between them
    // open. The user name ending in a line feed matters because a regular expression's $ also
    // matches just before a final line feed, so a pattern ending in a plain $ would accept it.
    const RuleCase cases[] = {
        {"plain address", F::AccountName, QStringLiteral("shop.owner+paypal@example.co.uk"), true},
        {"address without domain dot", F::AccountName, QStringLiteral("shop@localhost"), false},
        {"address with a space", F::AccountName, QStringLiteral("shop owner@example.com"), false},
        {"address with text after it", F::AccountName, QStringLiteral("shop@example.com and more"), false},
        {"top-level domain of 7 letters", F::AccountName, QStringLiteral("a@example.abcdefg"), false},
        {"right-to-left address", F::AccountName, rtl, false},
        {"empty address", F::AccountName, QString(), false},
        {"user name", F::Username, QStringLiteral("shop_api1.example.com"), true},
        {"user name without api", F::Username, QStringLiteral("shop.example.com"), false},
        {"user name with a line feed", F::Username, QStringLiteral("shop_api1.example.com\n"), false},
        {"password of 14", F::Password, QStringLiteral("ABCDEFGH123456"), true},
        {"password of 18", F::Password, QStringLiteral("ABCDEFGH1234567890"), true},
        {"password of 13", F::Password, QStringLiteral("ABCDEFGH12345"), false},
        {"password of 19", F::Password, QStringLiteral("ABCDEFGH1234567890A"), false},
        {"password with a lower-case letter", F::Password, QStringLiteral("ABCDEFGh123456"), false},
        {"password with a space", F::Password, QStringLiteral("ABCDEFG 123456"), false},
        {"signature of 56", F::Signature, kSignature, true},
        {"signature of 49", F::Signature, kSignature.left(49), false},
        {"signature of 61", F::Signature, kSignature + QStringLiteral("ABCDE"), false},
        {"signature with a tab", F::Signature, kSignature.left(30) + QLatin1Char('\t') + kSignature.mid(30), false},
        {"missing signature", F::Signature, QString(), false},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(check(c.field, c.value), c.passes) << c.name;
}

TEST(CredentialRules, LongAndStrangeValuesFailWithoutTrouble)
{
    const QString longText(10000, QLatin1Char('a'));
    // 3334 repeats make 10,002 characters. The text holds "api" over and over but never forms a
    // user name, which gives a backtracking pattern many places to start and fail.
    const QString longApi = QStringLiteral("api").repeated(3334);
    for (auto field : {CredentialRule::Field::AccountName, CredentialRule::Field::Username,
                       CredentialRule::Field::Password, CredentialRule::Field::Signature}) {
        EXPECT_FALSE(check(field, longText));
        EXPECT_FALSE(check(field, longApi));
        // A string holding one NUL has length 1, so this is a different case from the empty values
        // in the table above.
        EXPECT_FALSE(check(field, QString(QChar(0))));
    }
}

TEST(CredentialRules, TheFirstFailingRuleInTableOrderIsReported)
{
    // The values are given in table order: address, user name, password, signature. The test then
    // breaks and repairs them in that order.
    app::CredentialValues values{QStringLiteral("shop@example.com"), QStringLiteral("shop_api1.example.com"),
                                 QStringLiteral("ABCDEFGH123456"), kSignature};
    EXPECT_FALSE(app::firstFailingRule(values).has_value());

    // Two fields are wrong at once, so the title shows which rule comes first.
    values.accountName = QStringLiteral("not an address");
    values.username = QStringLiteral("wrong");
    auto failed = app::firstFailingRule(values);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->alertTitle, QStringLiteral("PayPal eMail Address"));
    EXPECT_EQ(failed->alertMessage,
              QStringLiteral("The eMail address you have entered may be wrong. Please make sure you entered it correctly."));

    // With only the address repaired, the user name that is still wrong must now be reported.
    values.accountName = QStringLiteral("shop@example.com");
    EXPECT_EQ(app::firstFailingRule(values)->alertTitle, QStringLiteral("API Username"));
    values.username = QStringLiteral("shop_api1.example.com");
    // 13 characters, one short of the shortest password that passes.
    values.password = QStringLiteral("ABCDEFGH12345");
    failed = app::firstFailingRule(values);
    EXPECT_EQ(failed->alertTitle, QStringLiteral("API Password"));
    EXPECT_EQ(failed->alertMessage, QStringLiteral("The API password you have entered may be wrong. Please make sure "
                                                   "you entered/copied it correctly."));
    values.password = QStringLiteral("ABCDEFGH123456");
    values.signature = QString();
    EXPECT_EQ(app::firstFailingRule(values)->alertTitle, QStringLiteral("Signature"));
}

TEST(CredentialCleaning, RemovesControlAndFormatCharactersOnly)
{
    struct Case {
        const char* name;
        QString text;
        QString cleaned;
    };
    // Both characters lie above U+FFFF and take two QChars each. Looking at single QChars shows
    // only surrogates; the whole code point has to be read to tell the tag, a format character to
    // be dropped, from the emoji, which stays.
    const QString astralTag = QString::fromUcs4(U"\U000E0041");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // Spaces stay even at the ends, so the cleaning is not a trim. In the carriage return case
    // three characters go, the tab, the return and the line feed, and "ABCD" remains.
    const Case cases[] = {
        {"trailing line feed", kSignature + QStringLiteral("\n"), kSignature},
        {"carriage return and tab", QStringLiteral("\tAB\r\nCD"), QStringLiteral("ABCD")},
        {"zero-width space", QStringLiteral("A\u200BB"), QStringLiteral("AB")},
        {"zero-width joiner and direction marks", QStringLiteral("\u200FA\u200DB\u202E"), QStringLiteral("AB")},
        {"byte-order mark", QStringLiteral("\uFEFFshop"), QStringLiteral("shop")},
        {"tag character outside the basic plane", QStringLiteral("A") + astralTag + QStringLiteral("B"),
         QStringLiteral("AB")},
        {"emoji is kept", QStringLiteral("A") + emoji, QStringLiteral("A") + emoji},
        {"spaces are kept", QStringLiteral(" A B "), QStringLiteral(" A B ")},
        {"right-to-left letters are kept", QStringLiteral("\u05E9\u05DC"), QStringLiteral("\u05E9\u05DC")},
        {"nul and delete", QString(QChar(0)) + QStringLiteral("A\u007F"), QStringLiteral("A")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::removeControlCharatersFromString(c.text), c.cleaned) << c.name;

    // A lone surrogate is no control character and stays.
    const QString lone = QStringLiteral("A") + QChar(0xD800) + QStringLiteral("\n");
    // The high surrogate is followed by the line feed instead of its other half. The two must not
    // be taken as a pair: the feed goes, the surrogate stays, and three characters become two.
    EXPECT_EQ(app::removeControlCharatersFromString(lone), QStringLiteral("A") + QChar(0xD800));
    // 10,000 characters with a line feed every 10.
    QString big;
    // Each round adds nine letters and one line feed, so 1000 × 9 = 9000 characters are left.
    for (int i = 0; i < 1000; ++i)
        big += QStringLiteral("ABCDEFGHI\n");
    EXPECT_EQ(app::removeControlCharatersFromString(big).size(), 9000);
}

TEST(CredentialCleaning, AStringWithoutControlCharactersIsReturnedAsItIs)
{
    // Built at run time so that the text owns a counted buffer, which copies share; a
    // QStringLiteral would use static data instead.
    const QString text = QString::fromLatin1("shop_api1.example.com");
    const QString cleaned = app::removeControlCharatersFromString(text);
    // Equal text is not enough here: the result must share the argument's buffer, so a function
    // that rebuilt the string would fail.
    EXPECT_TRUE(cleaned.isSharedWith(text));
}

// The arguments are the proposed row, the number of rows and whether the drop is between rows.
// Three rows have four gaps, 0 to 3, so 3 means below the last row and is accepted, while 4 and -1
// are not.
TEST(AccountOrder, DropsLandBetweenRowsOnly)
{
    EXPECT_TRUE(app::acceptsAccountDrop(0, 3, true));
    EXPECT_TRUE(app::acceptsAccountDrop(3, 3, true));
    EXPECT_FALSE(app::acceptsAccountDrop(1, 3, false)); // onto a row
    EXPECT_FALSE(app::acceptsAccountDrop(4, 3, true));
    EXPECT_FALSE(app::acceptsAccountDrop(-1, 3, true));
}

TEST(AccountOrder, MovedRowsLandAboveTheProposedRow)
{
    struct Case {
        const char* name;
        int count;
        std::vector<int> dragged;
        // Counted in the list as it stands before the dragged rows are taken out.
        int proposed;
        // Holds old row numbers in their new order: {1, 2, 0, 3} means that old row 1 is now
        // first.
        std::vector<int> order;
    };
    // Dragged rows above the proposed row shift the landing place up: moving row 0 above row 3
    // leaves 1, 2, 3 and inserts at 3 - 1 = 2. Rows 3 and 0 dropped above row 2 land as 0, 3, in
    // list order and not in the order given. With three rows, 7 and -1 are outside the list and
    // the second 2 is a repeat, so only row 2 moves. A proposed row of 9 counts as 3, the end.
    const Case cases[] = {
        {"first row just above itself", 4, {0}, 0, {0, 1, 2, 3}},
        {"first row just below itself", 4, {0}, 1, {0, 1, 2, 3}},
        {"row 0 above row 3 lands at index 2", 4, {0}, 3, {1, 2, 0, 3}},
        {"last row to the top", 4, {3}, 0, {3, 0, 1, 2}},
        {"row to the end", 4, {1}, 4, {0, 2, 3, 1}},
        {"two rows keep their order", 5, {3, 0}, 2, {1, 0, 3, 2, 4}},
        {"rows outside and repeated are ignored", 3, {7, -1, 2, 2}, 0, {2, 0, 1}},
        {"nothing dragged", 3, {}, 1, {0, 1, 2}},
        {"proposed row past the end is clamped", 3, {0}, 9, {1, 2, 0}},
        {"empty list", 0, {0}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::orderAfterMovingRows(c.count, c.dragged, c.proposed), c.order) << c.name;
}
