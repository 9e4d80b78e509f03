/*
 * Pins down the results of the bw::string functions with tables of inputs and expected outputs,
 * mostly at the edges: empty text, lone surrogates, characters outside the basic plane and strings
 * of a million units. Most tests declare a local row type and loop over its rows, and many stream
 * the input into the failure message so that the failing row can be found. Apart from the default
 * notification center, where the observer test removes what it registers, the tests share no
 * changing state. The path test works on real files in a temporary directory.
 */
#include "kit_extras/string/StringHelpers.h"
#include "kit_extras/string/StringNotifications.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "tests/support/platform/RecordedAssertions.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace bw::string;

using testsupport::RecordedAssertions;

namespace {

// A high surrogate without its partner is not valid UTF-16 and has no UTF-8 form, so functions
// that encode text or run a regular expression meet it as a case of its own.
const QString kLoneHigh = QString(QChar(0xD800));
const QString kLoneLow = QString(QChar(0xDC00));
// One character stored as two QChar units, D83D and DE00. Code that walks the string unit by unit
// sees two surrogates here.
const QString kPair = QString::fromUcs4(U"\U0001F600");

// Reads up to the terminating zero, so a text that holds U+0000 cannot be built this way; the
// tables use QChar(0) for that.
QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(StringReplace, EveryOccurrenceWithAndWithoutOptions)
{
    struct Case {
        QString text, target, replacement;
        CompareOptions options;
        QString expected;
    };
    // Backwards searches from the end: in "aaa" the target "aa" then takes the last two letters
    // and leaves "aX", where the forward search gives "Xa". Anchored replaces at one end of the
    // text and stops there, so "abab" becomes "Xab", or "abX" together with Backwards, and "bab"
    // stays because it does not start with "ab". An empty target changes nothing.
    const Case cases[] = {
        {"a-b-c", "-", "+", CompareOption::Literal, "a+b+c"},
        {"aXbxc", "x", "_", CompareOption::Literal, "aXb_c"},
        {"aXbxc", "x", "_", CompareOption::CaseInsensitive, "a_b_c"},
        {"aaa", "aa", "X", CompareOption::Literal, "Xa"},
        {"aaa", "aa", "X", CompareOption::Backwards, "aX"},
        {"abab", "ab", "X", CompareOption::Anchored, "Xab"},
        {"abab", "ab", "X", CompareOption::Anchored | CompareOption::Backwards, "abX"},
        {"bab", "ab", "X", CompareOption::Anchored, "bab"},
        {"abc", "", "X", CompareOption::Literal, "abc"},
        {"", "a", "X", CompareOption::Literal, ""},
        {"a1b22c", "[0-9]+", "#", CompareOption::RegularExpression, "a#b#c"},
        {"john smith", "(\\w+) (\\w+)", "$2, $1", CompareOption::RegularExpression, "smith, john"},
        {"x", "x", "\\$1", CompareOption::RegularExpression, "$1"},
        {"ab", "x*", "-", CompareOption::RegularExpression, "-a-b-"},
        {"ABC", "b", "x", CompareOption::RegularExpression | CompareOption::CaseInsensitive, "AxC"},
        {"abc", "b", "x", CompareOption::RegularExpression | CompareOption::Anchored, "abc"},
        {"bbc", "b", "x", CompareOption::RegularExpression | CompareOption::Anchored, "xbc"},
        {"abc", "(", "x", CompareOption::RegularExpression, "abc"},
        {"a" + kLoneHigh + "b", "b", "x", CompareOption::RegularExpression, "a" + kLoneHigh + "b"},
        {"a" + kLoneHigh + "b", "b", "x", CompareOption::Literal, "a" + kLoneHigh + "x"},
    };
    // Among the regular expression rows, empty matches count too: "x*" matches "ab" before a,
    // before b and at the end, which gives "-a-b-". A pattern that does not compile and a text
    // with a lone surrogate both return the text unchanged, while the literal search still
    // replaces in the same broken text.
    for (const auto& c : cases)
        EXPECT_EQ(stringByReplacingEveryOccurrenceOfString(c.text, c.target, c.replacement, c.options), c.expected)
            << c.text.toStdString() << " / " << c.target.toStdString();
    // Leaving the options out must compare with regard to case, as the Literal row with the same
    // text does.
    EXPECT_EQ(stringByReplacingEveryOccurrenceOfString("aXbxc", "x", "_"), "aXb_c");
    // About a million replacements, each making the text longer. Moving the rest of the string at
    // each one would take quadratic time, so the result has to be built in one pass or nearly so.
    const QString huge(1 << 20, QLatin1Char('a'));
    EXPECT_EQ(stringByReplacingEveryOccurrenceOfString(huge, "a", "bb").size(), 2 << 20);
}

TEST(StringFilter, RemovesControlCharactersAndKeepsOnlyASet)
{
    struct Case {
        QString text, expected;
    };
    // Tab is removed but line feed and carriage return stay. U+E0001 takes two units, so its
    // category is known only once they are joined; lone surrogates have no category to remove them
    // by and are kept.
    const Case controls[] = {
        {"a\tb", "ab"},
        {"a\nb\rc", "a\nb\rc"},
        {u(u"x\u200By\u00ADz\u0007"), "xyz"},          // zero-width space (Cf), soft hyphen (Cf), bell (Cc)
        {"a" + QString::fromUcs4(U"\U000E0001") + "b", "ab"}, // a supplementary format character
        {"a" + kPair, "a" + kPair},
        {kLoneHigh + "x" + kLoneLow, kLoneHigh + "x" + kLoneLow},
        {"", ""},
    };
    for (const auto& c : controls)
        EXPECT_EQ(stringByRemovingControlCharacters(c.text), c.expected);

    EXPECT_EQ(stringByRemovingEverythingExceptlowercaseASCIILetters(u(u"aB-c\u00E9z9")), "acz");
    EXPECT_EQ(stringByRemovingEverythingExceptlowercaseASCIILetters(""), "");
    // The set may hold characters outside the basic plane: the pair stays because the set contains
    // it, and a and b drop out.
    EXPECT_EQ(stringByRemovingEverythingExceptCharactersInSet("a1b2" + kPair, "12" + kPair), "12" + kPair);
    EXPECT_EQ(stringByRemovingEverythingExceptCharactersInSet("x" + kLoneHigh, kLoneHigh), kLoneHigh);
}

TEST(StringEscaping, PercentEscapesForQueriesAndMailLinks)
{
    struct Case {
        // The three forms differ in the reserved characters. plain keeps & = ? / and others but
        // escapes # [ ], withReserved keeps those three as well, and component escapes the lot, so
        // that & or = inside a single query value is not read as a separator.
        QString text, plain, withReserved, component;
    };
    // Escapes are made from UTF-8 bytes: é is two bytes and becomes %C3%A9, the euro sign is three
    // and kPair is four. The percent sign itself becomes %25, since decoding would otherwise take
    // it for the start of an escape.
    const Case cases[] = {
        {"", "", "", ""},
        {"abc-._~", "abc-._~", "abc-._~", "abc-._~"},
        {"a b", "a%20b", "a%20b", "a%20b"},
        {"a&b=c", "a&b=c", "a&b=c", "a%26b%3Dc"},
        {"#[]", "%23%5B%5D", "#[]", "%23%5B%5D"},
        {"?/:@!$'()*+,;", "?/:@!$'()*+,;", "?/:@!$'()*+,;", "%3F%2F%3A%40%21%24%27%28%29%2A%2B%2C%3B"},
        {"%\"<>\\^`{|}", "%25%22%3C%3E%5C%5E%60%7B%7C%7D", "%25%22%3C%3E%5C%5E%60%7B%7C%7D",
         "%25%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {u(u"\u00E9\u20AC"), "%C3%A9%E2%82%AC", "%C3%A9%E2%82%AC", "%C3%A9%E2%82%AC"},
        {kPair, "%F0%9F%98%80", "%F0%9F%98%80", "%F0%9F%98%80"},
        {QString(QChar(0)), "%00", "%00", "%00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringByAddingURLPercentEscapes(c.text), c.plain) << c.text.toStdString();
        EXPECT_EQ(stringByAddingURLPercentEscapesIncludingReservedCharacters(c.text), c.withReserved);
        EXPECT_EQ(stringByAddingURLQueryComponentEscapes(c.text), c.component);
        EXPECT_EQ(stringByReplacingURLPercentEscapes(c.plain), c.text.isEmpty() ? "" : c.text);
    }
    // Text that cannot be turned into UTF-8 is reported by a null string. A low surrogate followed
    // by a high one is in the wrong order, so it counts as two lone halves and not as a pair.
    for (const QString& invalid : {kLoneHigh, "a" + kLoneLow, kLoneLow + kLoneHigh}) {
        EXPECT_TRUE(stringByAddingURLPercentEscapes(invalid).isNull());
        EXPECT_TRUE(stringByAddingURLQueryComponentEscapes(invalid).isNull());
    }

    // Decoding gives up on the whole text when a percent sign lacks two hex digits or the bytes
    // are not valid UTF-8: C3 cut off or followed by 28, FF, or ED A0 80, which would stand for
    // the surrogate D800.
    const QString undecodable[] = {"%", "%4", "%zz", "a%C3", "%FF", "%C3%28", "%ED%A0%80", "x" + kLoneHigh};
    for (const QString& text : undecodable)
        EXPECT_TRUE(stringByReplacingURLPercentEscapes(text).isNull()) << text.toStdString();
    EXPECT_EQ(stringByReplacingURLPercentEscapes(u(u"caf\u00E9%20x")), u(u"caf\u00E9 x"));
    // Null means failure, so an empty text must decode to an empty string that is not null.
    // QString compares the two as equal, hence the direct question.
    EXPECT_FALSE(stringByReplacingURLPercentEscapes("").isNull());

    // Here the separators & : ? and = are escaped, while the percent sign and the space stay as
    // they are, unlike in the URL escapes above.
    EXPECT_EQ(stringByAddingMailtoSavePercentEscapes("a&b:c?d=e% f"), "a%26b%3Ac%3Fd%3De% f");
    EXPECT_EQ(stringByAddingMailtoSavePercentEscapes(""), "");

    // Each é is two bytes and each byte takes three characters, so the text grows sixfold in
    // units.
    const QString huge(1 << 20, QChar(0x00E9));
    EXPECT_EQ(stringByAddingURLPercentEscapes(huge).size(), 6 << 20);
    EXPECT_EQ(stringByReplacingURLPercentEscapes(stringByAddingURLPercentEscapes(huge)), huge);
}

TEST(StringEscaping, ScriptLiteralsEscapeQuotesAndBackslashes)
{
    struct Case {
        QString text, expected;
    };
    // Backslashes have to be doubled before or together with the quotes. Done afterwards, the
    // backslash just put before a quote would be doubled too, and the last row would get five
    // characters instead of four.
    const Case cases[] = {
        {"", ""},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"end\\", "end\\\\"},
        {"\\\"", "\\\\\\\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringByEscapingForbiddenAppleScriptCharacters(c.text), c.expected);
}

TEST(StringURL, ComponentsAndQueries)
{
    // A slash is added when the base does not end in one, and an empty base counts as such.
    // Slashes of the component are not merged, so "a/" and "/b" give "a//b".
    EXPECT_EQ(stringByAppendingURLComponent("a/", "b"), "a/b");
    EXPECT_EQ(stringByAppendingURLComponent("a", "b"), "a/b");
    EXPECT_EQ(stringByAppendingURLComponent("a/", "/b"), "a//b");
    EXPECT_EQ(stringByAppendingURLComponent("", "b"), "/b");

    // The map is walked in key order, so a comes before b in the query. An invalid QVariant leaves
    // its key out, and when no pair remains no question mark is added.
    QVariantMap parameters{{"b", "2"}, {"a", "x y"}, {"absent", QVariant()}};
    EXPECT_EQ(stringByAppendingURLParametersFromDictionary("http://h/p", parameters), "http://h/p?a=x%20y&b=2");
    EXPECT_EQ(stringByAppendingURLParametersFromDictionary("http://h/p", {}), "http://h/p");
    EXPECT_EQ(stringByAppendingURLParametersFromDictionary("http://h/p", {{"absent", QVariant()}}), "http://h/p");
    // A value never adds a parameter or ends the query.
    const QString injected =
        stringByAppendingURLParametersFromDictionary("/p", {{"q", "1&admin=1#frag"}, {"n=x", "+"}});
    EXPECT_EQ(injected, "/p?n%3Dx=%2B&q=1%26admin%3D1%23frag");
    // mid(3) drops "/p?", so parsing starts at the first key. Keys are escaped on the way out and
    // must come back decoded.
    EXPECT_EQ(URLParameters(injected.mid(3)), (QVariantMap{{"n=x", "+"}, {"q", "1&admin=1#frag"}}));

    struct Case {
        QString query;
        QVariantMap expected;
    };
    // A value ends at a second =, so "a=1=2" gives 1, and a later duplicate replaces the earlier
    // one. A piece without = gets an empty value and its key stays undecoded. A value that cannot
    // be decoded drops its own pair and leaves the others. The empty query still counts as one
    // empty piece, hence the entry under the empty key.
    const Case cases[] = {
        {"a=1&b&c=%20x", {{"a", "1"}, {"b", ""}, {"c", " x"}}},
        {"a=1=2", {{"a", "1"}}},
        {"", {{"", ""}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"a%20b", {{"a%20b", ""}}},
        {"a=%zz&b=2", {{"b", "2"}}},
        {"=x&y=", {{"", "x"}, {"y", ""}}},
        {"k=" + kLoneHigh, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLParameters(c.query), c.expected) << c.query.toStdString();
}

TEST(StringCData, UnwrapsSectionsAndKeepsTextWithStrayEnds)
{
    struct Case {
        QString text, expected;
        bool logged;
    };
    // End marks without an opening mark return the text as it was and log a message. In the last
    // row, whatever cdataString does with the "]]>" inside its text, unwrapping has to undo it
    // without logging.
    const Case cases[] = {
        {"a<![CDATA[x]]>b", "axb", false},
        {"", "", false},
        {"plain", "plain", false},
        {"x]]>y]]>z", "x]]>y]]>z", true},
        {"<![CDATA[]]>", "", false},
        {cdataString("a]]>b"), "a]]>b", false},
    };
    for (const auto& c : cases) {
        // A new capture for each row, so a message from an earlier row cannot decide the check of
        // a later one.
        platform::LogCapture log;
        EXPECT_EQ(stringByUnwrappingCData(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(log.contains("cannot unwrap cdata string '" + c.text + "', will return original"), c.logged);
    }
    EXPECT_FALSE(stringByUnwrappingCData("").isNull());
}

TEST(StringPieces, PrefixesSuffixesAndChunks)
{
    struct PrefixCase {
        QString text, prefix;
        bool expected;
    };
    // An empty or null prefix fits whatever the text is, and case is ignored beyond ASCII as well:
    // É matches é.
    const PrefixCase prefixes[] = {
        {"Hello", "hE", true}, {"Hello", "Hello!", false}, {"Hello", "", true}, {"Hello", QString(), true},
        {"", "", true},        {"", "a", false},           {u(u"\u00C9t\u00E9"), u(u"\u00E9T"), true},
    };
    for (const auto& c : prefixes)
        EXPECT_EQ(hasPrefixCaseInsensitive(c.text, c.prefix), c.expected) << c.text.toStdString();

    struct SuffixCase {
        QString text, suffix, expected;
    };
    // The suffix is cut for as long as the text ends in it: "abab" loses "ab" twice and "aab"
    // once. An empty suffix fits without end, so repeated cutting needs a check for it.
    const SuffixCase suffixes[] = {
        {"abcxx", "x", "abc"}, {"abc", "", "abc"}, {"xx", "x", ""}, {"abab", "ab", ""}, {"aab", "ab", "a"},
    };
    for (const auto& c : suffixes)
        EXPECT_EQ(substringWithoutTrailingString(c.text, c.suffix), c.expected);

    struct ChunkCase {
        QString text;
        qsizetype length;
        QStringList expected;
    };
    const ChunkCase chunks[] = {
        {"abcde", 2, {"ab", "cd", "e"}},
        {"abcd", 2, {"ab", "cd"}},
        {"", 3, {}},
        {"ab", 5, {"ab"}},
    };
    for (const auto& c : chunks)
        EXPECT_EQ(substringsOfLength(c.text, c.length), c.expected);
    {
        // Steps of length zero would make no headway through the text, so the call asserts and
        // returns an empty list. The recorder has to exist before the call, and the block limits
        // it to these checks.
        RecordedAssertions assertions;
        EXPECT_TRUE(substringsOfLength("abc", 0).isEmpty());
        EXPECT_EQ(assertions.messages.size(), 1);
    }
    // 14285 chunks of 7 cover 99995 units; the 5 left over make one more, shorter chunk.
    EXPECT_EQ(substringsOfLength(QString(100000, QLatin1Char('x')), 7).size(), 14286);
}

TEST(StringFormats, RtfCurrencyAndHtmlDetection)
{
    struct RtfCase {
        QString text, expected;
    };
    const RtfCase rtf[] = {
        {"", ""},
        {"a{b}\\c", "a{b}\\c"},
        {u(u"caf\u00E9"), "caf\\uc0\\u0233"},
        {"a\nb", "a\n\\\nb"},
        {u(u"\u20AC"), "\\uc0\\u8364"},
        {u(u"\uFFFD"), "\\uc0\\u65533"},
        {kPair, "\\uc0\\u55357\\uc0\\u56832"},
        {kLoneLow, "\\uc0\\u56320"},
    };
    for (const auto& c : rtf)
        EXPECT_EQ(stringFormattedForRTF(c.text), c.expected);

    EXPECT_EQ(currencyCodeToSymbol("EUR"), u(u"\u20AC"));
    EXPECT_EQ(currencyCodeToSymbol("USD"), "$");
    // Codes are matched with regard to case; whatever is not recognised gets the general currency
    // sign U+00A4.
    for (const QString& other : {QString("eur"), QString(""), QString(), QString("GBP")})
        EXPECT_EQ(currencyCodeToSymbol(other), u(u"\u00A4"));

    struct CurrencyCase {
        QString minorUnits, expected;
    };
    // The last two characters go behind the separator and short texts are filled with zeros, so
    // "7" gives 0.07. The minus sign is kept out of the filling, which makes "-5" into -0.05.
    // Longer text is not checked for digits, as "abc" shows, while a lone x or minus sign counts
    // as zero.
    const CurrencyCase currencies[] = {
        {"12345", "123.45"}, {"7", "0.07"}, {"", "0.00"}, {"-5", "-0.05"}, {"abc", "a.bc"},
        {"42", "0.42"},      {" 7", "0.07"}, {"x", "0.00"}, {"-", "0.00"}, {"100", "1.00"},
    };
    for (const auto& c : currencies)
        EXPECT_EQ(currencyValue(c.minorUnits, "."), c.expected) << c.minorUnits.toStdString();
    EXPECT_EQ(currencyValue("7", ","), "0,07");

    struct HtmlCase {
        QString text;
        bool expected;
    };
    // An opening tag counts in mixed case, anywhere in the text and without its closing bracket,
    // but not with a space after the <. Lone surrogates must not stop the search, although they
    // make a regular expression replacement give up.
    const HtmlCase html[] = {
        {"", false},
        {"<HTML>", true},
        {"text\n<Body class=x>", true},
        {"x<sCrIpT", true},
        {"<htm", false},
        {"< html>", false},
        {kLoneHigh + "<html" + kLoneLow, true},
        {QString(1 << 20, QLatin1Char('a')) + "<script", true},
    };
    for (const auto& c : html)
        EXPECT_EQ(containsHTML(c.text), c.expected) << c.text.left(20).toStdString();
}

TEST(StringFileNames, SanitizedNamesNeverLeaveTheirFolder)
{
    struct Case {
        QString text, expected;
    };
    // Leading dots and hyphens go, and runs of dots shrink to one. The order matters: in
    // "./.hidden" the slash has to be gone before leading dots are stripped, or ".hidden" would
    // remain. Names made of dots alone end up empty, so callers must expect an empty result.
    const Case cases[] = {
        {"a/b\\c?d%e*f|g\"h<i>j:k", "abcdefghij:k"},
        {"..", ""},
        {".", ""},
        {"../../etc/passwd", "etcpasswd"},
        {"-rf", "rf"},
        {"--.-x", "x"},
        {"a..b...c", "a.b.c"},
        {"./.hidden", "hidden"},
        {"report.csv", "report.csv"},
        {QString("a") + QChar(0) + "b", "ab"},
        {"", ""},
        {u(u"r\u00E9sum\u00E9.txt"), u(u"r\u00E9sum\u00E9.txt")},
    };
    for (const auto& c : cases) {
        const QString name = sanitizedFileNameString(c.text);
        EXPECT_EQ(name, c.expected) << c.text.toStdString();
        // Checked beside the exact text, so that a wrong expected value in a new row cannot let
        // such a name through.
        EXPECT_FALSE(name.contains("/") || name.contains("..") || name.startsWith("-"));
    }
}

TEST(StringPaths, NextAvailableNumberedPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    // ASSERT_TRUE returns from the lambda alone, so a failed open is recorded but the test goes
    // on.
    auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // The plain "a.txt" does not exist, yet the answer is "a 3.txt": counting starts at 2 without
    // asking whether the path itself is free.
    touch(base + "/a 2.txt");
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/a.txt"), base + "/a 3.txt");
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/b.txt"), base + "/b 2.txt");
    // The number goes before the last extension, which gives "x.tar 2.gz". A leading dot belongs
    // to the name, and a trailing slash is dropped first.
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/noext"), base + "/noext 2");
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/.profile"), base + "/.profile 2");
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/dir.d/"), base + "/dir 2.d");
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/x.tar.gz"), base + "/x.tar 2.gz");
    // A dangling link is a taken name too.
    ASSERT_TRUE(QFile::link(base + "/missing", base + "/l 2.txt"));
    // QFile::exists follows links and would call this one missing, so the search must also ask
    // about the link itself.
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/l.txt"), base + "/l 3.txt");
    ASSERT_TRUE(QDir(base).mkdir("f 2"));
    EXPECT_EQ(nextAvailablePathByAppendingNumber(base + "/f"), base + "/f 3");
    EXPECT_EQ(nextAvailablePathByAppendingNumber(""), "");
}

TEST(StringNotifications, BlocksObserveTheNamedNotification)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Senders are told apart by address, not by value; the shared pointers keep both objects alive
    // while the observers are registered.
    auto sender = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    QStringList seen;
    const auto anySender = observeUsingBlock("StringTestNote", [&](const platform::Notification& n) {
        seen.append("any:" + n.userInfo.value("v").toString());
    });
    const auto oneSender = observeObject("StringTestNote", sender.get(), [&](const platform::Notification& n) {
        seen.append("one:" + n.userInfo.value("v").toString());
    });
    center.post("StringTestNote", sender, {{"v", "1"}});
    center.post("StringTestNote", other, {{"v", "2"}});
    center.post("OtherNote", sender, {{"v", "3"}});
    // Both blocks refer to the local list, so they have to be removed before it goes away. The
    // post after that must reach neither.
    center.removeObserver(anySender);
    center.removeObserver(oneSender);
    center.post("StringTestNote", sender, {{"v", "4"}});
    EXPECT_EQ(seen, (QStringList{"any:1", "one:1", "any:2"}));
}

TEST(StringCompare, LocalizedValuesWithoutRegardToCase)
{
    // Comparing code units would put "Banana" first, since capitals come before small letters
    // there.
    EXPECT_EQ(compareByLocalizedStringValue("apple", "Banana"), -1);
    EXPECT_EQ(compareByLocalizedStringValue("APPLE", "apple"), 0);
    EXPECT_EQ(compareByLocalizedStringValue("b", "A"), 1);
    EXPECT_EQ(compareByLocalizedStringValue("", ""), 0);
}
