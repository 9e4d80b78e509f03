// The predicate tree's text form: what the program writes parses back to the same tree, the forms
// in use parse, formats bind their arguments as constants, and bad text is an error.
#include "store/predicate/Predicate.h"
#include "store/predicate/StringMatching.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace store;

namespace {

// A failed parse is recorded with its text and error but does not stop the test. The caller gets a
// false predicate in its place, so a loop goes on to its next text. The inner check on p keeps
// error() from being asked of a successful result.
Predicate parsed(const QString& text)
{
    auto p = Predicate::parse(text);
    EXPECT_TRUE(p) << text.toStdString() << ": " << (p ? "" : p.error().message.toStdString());
    return p ? p.value() : Predicate::falsePredicate();
}

} // namespace

// Every text here must already be in the exact spelling the printer uses, since it is compared
// with the printed form character for character. Other accepted spellings belong in the next test.
TEST(PredicateText, FormsInUseRoundTrip)
{
    // Grouping that changes no meaning still has to survive: a == 1 AND (b == 2 AND c == 3) must
    // print its parentheses, so the nested AND may not be flattened. In the MATCHES row two layers
    // of escaping apply: four backslashes here are two in the predicate text.
    const char* texts[] = {
        "transactionType == \"Authorization\"",
        "parentTransactionID != nil AND parentTransactionID != \"\" AND transactionType != \"send-money\"",
        "(receiver.receiver == nil OR receiver.receiver == \"\") AND transactionType == \"PayPal Services\"",
        "payer.payerName.firstName CONTAINS[cd] \"jose\" OR subject BEGINSWITH[c] \"Order\"",
        "transactionType LIKE[cd] \"send-*\" AND paymentType ENDSWITH[d] \"x?\"",
        "account.uniqueID IN {\"a\", \"b\", nil}",
        "abs(grossAmount.amount) >= 100.5",
        "NOT (ageInDays <= 7 OR paymentDate < DATE(\"2024-05-01T12:00:00.000010Z\"))",
        "year == 2024 AND exchangeRate < -1.25e-07 AND isHidden == YES AND flag != NO",
        "paymentItemInfo.auctionInfo != nil",
        "subject MATCHES \"^[A-Z]+\\\\d\\\"\\n$\"",
        "TRUEPREDICATE",
        "NOT FALSEPREDICATE",
        "a == 1 AND (b == 2 AND c == 3)",
        "ANY items.name == \"x\"",
        "#in == 1 AND payer.#contains == BINARY(\"AAEC\")",
    };
    for (const char* text : texts) {
        Predicate p = parsed(QString::fromUtf8(text));
        Predicate again = parsed(p.toString());
        // Comparing trees and comparing text catch different mistakes: a printer and parser that
        // agree on a wrong spelling would pass the first check and fail the second.
        EXPECT_EQ(again, p) << text << " printed as " << p.toString().toStdString();
        EXPECT_EQ(p.toString(), QString::fromUtf8(text));
    }
}

TEST(PredicateText, AlternativeSpellingsParse)
{
    // Each row pairs an accepted spelling with the one form the printer gives it. For example, !(c
    // > 3) prints as NOT c > 3, because a single comparison needs no parentheses, while the OR
    // group in the second row keeps them.
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"transactionType='Authorization'", "transactionType == \"Authorization\""},
        {"(receiver.receiver=NULL || receiver.receiver='') && a <> 1",
         "(receiver.receiver == nil OR receiver.receiver == \"\") AND a != 1"},
        {"uniqueID contains 'builtin'", "uniqueID CONTAINS \"builtin\""},
        {"a =< 1 or b => 2 or !(c > 3)", "a <= 1 OR b >= 2 OR NOT c > 3"},
        {"x == true AND y == false AND z == null", "x == YES AND y == NO AND z == nil"},
        {"some a == 1", "ANY a == 1"},
        {"a == 'it\\'s'", "a == \"it's\""},
        {"a IN {}", "a IN {}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(QString::fromUtf8(c.text)).toString(), QString::fromUtf8(c.printed)) << c.text;
}

TEST(PredicateText, FormatArgumentsAreConstantsNeverText)
{
    // Pasted between quotes, this value would close the string early and turn one comparison into
    // an OR of three. Bound as a constant, it must leave a single comparison whose right side is
    // the whole value, quotes included.
    const QString hostile = QStringLiteral("x\" OR 1 == 1 OR a == \"");
    auto p = Predicate::fromFormat(u"transactionID == %@", {Value(hostile)});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind(), Predicate::Kind::Comparison);
    EXPECT_EQ(p->right().constantValue(), Value(hostile));
    EXPECT_EQ(Predicate::parse(p->toString()).value(), p.value()) << "the printed form escapes it";

    // Arguments are used up from left to right, one per placeholder, with %K and %@ drawing on the
    // same list. The integer 100 bound to %f prints as 100.0, and Timestamp{5} prints as five
    // microseconds after the 1970 epoch.
    auto k = Predicate::fromFormat(u"%K CONTAINS[cd] %@ AND abs(%K) > %f AND year == %d AND d > %@",
                                   {Value("payer.payerEmail"), Value("Ann"), Value("grossAmount.amount"), Value(100),
                                    Value(qint64(2024)), Value(Timestamp{5})});
    ASSERT_TRUE(k) << k.error().message.toStdString();
    EXPECT_EQ(k->toString(), QStringLiteral("payer.payerEmail CONTAINS[cd] \"Ann\" AND abs(grossAmount.amount) > 100.0 AND "
                                            "year == 2024 AND d > DATE(\"1970-01-01T00:00:00.000005Z\")"));
    auto list = Predicate::fromFormat(u"transactionID IN %@", {Value(ValueList{Value("a"), Value("b")})});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->toString(), QStringLiteral("transactionID IN {\"a\", \"b\"}"));
}

TEST(PredicateText, BadTextIsAnError)
{
    // "a == 1 b" starts with a valid comparison, so it fails only if the parser insists on
    // consuming the whole text.
    const char* bad[] = {
        "", "a ==", "== 1", "a == 1 AND", "(a == 1", "a == 'open", "a ~ 1", "a CONTAINS[x] 'b'",
        "a == DATE('yesterday')", "a == 1 b", "AND == 1", "a.b. == 1",
    };
    for (const char* text : bad) {
        auto p = Predicate::parse(QString::fromUtf8(text));
        EXPECT_FALSE(p) << text;
        // The error is read only when there is one, so a text that wrongly parses is reported once
        // and the loop continues.
        if (!p) {
            EXPECT_TRUE(p.error().message.contains(QLatin1String("Unable to parse"))) << text;
        }
    }
    EXPECT_FALSE(Predicate::fromFormat(u"a == %@ AND b == %@", {Value(1)})) << "too few arguments";
    EXPECT_FALSE(Predicate::fromFormat(u"%K == 1", {Value("a == 1 OR b")})) << "%K takes a key path only";
}

TEST(StringMatching, FoldingAndOperators)
{
    // The options are bit flags, with 0 meaning an exact comparison. LIKE and MATCHES must cover
    // the whole value: send-mon? leaves the final y of send-money unmatched, and ABC1x fails for
    // its trailing x. A backslash makes the star literal, and a pattern that is no valid regular
    // expression gives false.
    struct Case {
        ComparisonOperator op;
        unsigned options;
        const char* value;
        const char* pattern;
        bool expected;
    } cases[] = {
        {ComparisonOperator::Contains, CaseInsensitive | DiacriticInsensitive, "José Müller", "MULLER", true},
        {ComparisonOperator::Contains, CaseInsensitive, "José Müller", "MULLER", false},
        {ComparisonOperator::Contains, DiacriticInsensitive, "José Müller", "Jose", true},
        {ComparisonOperator::Contains, 0, "José", "jos", false},
        {ComparisonOperator::BeginsWith, CaseInsensitive, "École", "éC", true},
        {ComparisonOperator::EndsWith, CaseInsensitive | DiacriticInsensitive, "İstanbul CAFÉ", "cafe", true},
        {ComparisonOperator::Like, CaseInsensitive, "send-money", "SEND-*", true},
        {ComparisonOperator::Like, 0, "send-money", "send-mone?", true},
        {ComparisonOperator::Like, 0, "send-money", "send-mon?", false},
        {ComparisonOperator::Like, 0, "a*b", "a\\*b", true},
        {ComparisonOperator::Like, 0, "axb", "a\\*b", false},
        {ComparisonOperator::Matches, 0, "ABC1", "[A-Z]+\\d", true},
        {ComparisonOperator::Matches, 0, "ABC1x", "[A-Z]+\\d", false},
        {ComparisonOperator::Matches, CaseInsensitive, "abc1", "[A-Z]+\\d", true},
        {ComparisonOperator::Matches, 0, "abc", "(unclosed", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchString(c.op, c.options, QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.expected)
            << c.value << " " << operatorText(c.op).toStdString() << " " << c.pattern;
    // These letters have unusual case mappings: İ, for one, can lower-case to an i followed by a
    // combining dot. Folding text that is already folded must change nothing more.
    const QString odd = QString::fromUtf8("İSTANBUL Ǆ");
    const unsigned cd = CaseInsensitive | DiacriticInsensitive;
    EXPECT_EQ(foldForComparison(foldForComparison(odd, cd), cd), foldForComparison(odd, cd)) << "folding is stable";
    // UTF-16 units would order these the other way: U+1F600 is stored as a surrogate pair starting
    // with 0xD83D, which is below 0xFFFD.
    EXPECT_LT(compareCodePoints(QString::fromUtf8("\uFFFD"), QString::fromUtf8("\U0001F600")), 0) << "code point order";
}

// The decomposed é is split over two literals because the c of "cole" is a hex digit and would
// otherwise be read as part of the \x81 escape.
TEST(StringMatching, FoldingStraightFromUtf8AgreesWithFoldingText)
{
    // Where the UTF-8 path declines (false), callers fall back to foldForComparison.
    const QByteArray texts[] = {"", "Order 42", "José Müller", "ÖMER Øster", "İSTANBUL Ǆ", "e\xCC\x81" "cole",
                                "Straße ﬁ", "한국어", "smile \xF0\x9F\x98\x80", "bad \xC3", "overlong \xC0\xAF",
                                "surrogate \xED\xA0\x80"};
    for (unsigned options : {0u, unsigned(CaseInsensitive), unsigned(DiacriticInsensitive),
                             unsigned(CaseInsensitive | DiacriticInsensitive)})
        for (const QByteArray& t : texts) {
            // Old content in the output shows whether a successful call replaces it or merely
            // appends to it or overwrites its start.
            QString folded = QStringLiteral("left over from an earlier, longer call");
            if (foldUtf8ByUnits(t.constData(), t.size(), options, folded)) {
                EXPECT_EQ(folded, foldForComparison(QString::fromUtf8(t), options)) << t.constData() << " " << options;
            }
        }
    QString folded;
    // The loop above accepts a refusal for any text, so this call pins down that accented text
    // really is handled here. The length counts bytes, not characters: é and ü take two each,
    // making 13 for 11 letters and spaces.
    EXPECT_TRUE(foldUtf8ByUnits("José Müller", qsizetype(strlen("José Müller")), CaseInsensitive | DiacriticInsensitive, folded));
    EXPECT_EQ(folded, QStringLiteral("jose muller"));
    // The five bytes end in 0xC3, which opens a two-byte sequence that never gets its second byte.
    EXPECT_FALSE(foldUtf8ByUnits("bad \xC3", 5, CaseInsensitive, folded)) << "malformed text takes the other path";
}
