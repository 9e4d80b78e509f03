/*
 * Parses short CSV texts and compares the rows, the error state and the field names that result. A
 * table of grammar cases goes through two separate parsers, one returning all rows as a list and
 * one handing them to a callback, and both must agree. A row maps field names to text; the names
 * come from the header line, from a given list, or are made up as FIELD_n. Further tests cover
 * what a parser keeps between two texts, a very long line, and separators that are refused through
 * the assertion handler.
 */
#include "kit_extras/csv/BWCSVParser.h"
#include "platform/Assert.h"

#include <gtest/gtest.h>

namespace {

using Rows = QList<BWCSVRow>;

// The last two members are independent. A text without rows expects nullopt whether it was read to
// its end, as with empty text, or abandoned, as with a leading line break; rows together with
// complete = false mean that parsing stopped after producing them.
struct Case {
    const char* name;
    QString text;
    QString separator;
    bool hasHeader;
    std::optional<QStringList> names;
    std::optional<Rows> rows;
    bool complete; // the whole text was read
};

class CSVGrammar : public ::testing::TestWithParam<Case> {};

TEST_P(CSVGrammar, ReadsRowsAsTheGrammarSays)
{
    const Case& c = GetParam();
    BWCSVParser parser(c.text, c.separator, c.hasHeader, c.names);
    const std::optional<Rows> rows = parser.arrayOfParsedRows();
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(parser.lastError().isEmpty(), c.complete) << parser.lastError().toStdString();

    // The receiver form hands on the same rows in the same order.
    BWCSVParser again(c.text, c.separator, c.hasHeader, c.names);
    // The second parser is built from the original arguments because parsing can add names to a
    // parser's list, and the two runs should start alike.
    Rows received;
    again.parseRowsForReceiver([&](const BWCSVRow& row) { received.append(row); });
    // A receiver that is never called leaves an empty list, so the list form's nullopt is compared
    // as no rows.
    EXPECT_EQ(received, c.rows.value_or(Rows()));
}

const QString comma = QStringLiteral(",");

// Made-up names count columns from 1: "1,2,3" with only the name a gives a, FIELD_2 and FIELD_3. A
// short row lacks the missing keys, while a trailing separator adds an empty field. When the
// grammar breaks, what was read so far is kept: a"b,c gives just a, and in 3,"abc the unclosed
// field appears as empty text. The NUL case passes its length, 9, because a NUL would otherwise
// end the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVGrammar,
    ::testing::Values(
        Case{"HeaderAndFinalLineBreak", "a,b\n1,2\n3,4\n", comma, true, {},
             Rows{{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}, true},
        Case{"NoHeaderNoNames", "x,y", comma, false, {}, Rows{{{"FIELD_1", "x"}, {"FIELD_2", "y"}}}, true},
        Case{"SurplusFields", "1,2,3", comma, false, QStringList{"a"},
             Rows{{{"a", "1"}, {"FIELD_2", "2"}, {"FIELD_3", "3"}}}, true},
        Case{"FewerFieldsThanNames", "1\n1,2", comma, false, QStringList{"a", "b"},
             Rows{{{"a", "1"}}, {{"a", "1"}, {"b", "2"}}}, true},
        Case{"EmptyMiddleAndLastField", "1,,3\n1,2,\n1,2,", comma, false, QStringList{"a", "b", "c"},
             Rows{{{"a", "1"}, {"b", ""}, {"c", "3"}}, {{"a", "1"}, {"b", "2"}, {"c", ""}},
                  {{"a", "1"}, {"b", "2"}, {"c", ""}}},
             true},
        Case{"QuotedCommaQuoteAndLineBreak", "\"a,\"\"b\"\"\r\nc\",d", comma, false, {},
             Rows{{{"FIELD_1", "a,\"b\"\r\nc"}, {"FIELD_2", "d"}}}, true},
        Case{"EmptyLinesVanish", "1\r\n\r\n\r\n2", comma, false, {}, Rows{{{"FIELD_1", "1"}}, {{"FIELD_1", "2"}}},
             true},
        Case{"MixedLineEnds", "1\r2\n3\r\n4\u20285", comma, false, {},
             Rows{{{"FIELD_1", "1"}}, {{"FIELD_1", "2"}}, {{"FIELD_1", "3"}}, {{"FIELD_1", "4"}}, {{"FIELD_1", "5"}}},
             true},
        Case{"TwoCharacterSeparator", "a:b::c", "::", false, {}, Rows{{{"FIELD_1", "a:b"}, {"FIELD_2", "c"}}}, true},
        Case{"TwoCharacterSeparatorQuoted", "\"x::y\"::\":\"", "::", false, {},
             Rows{{{"FIELD_1", "x::y"}, {"FIELD_2", ":"}}}, true},
        Case{"BlanksAreData", " a , b ", comma, false, {}, Rows{{{"FIELD_1", " a "}, {"FIELD_2", " b "}}}, true},
        Case{"BlankBeforeQuoteEndsParse", "a, \"b\"\nc", comma, false, {}, Rows{{{"FIELD_1", "a"}, {"FIELD_2", " "}}},
             false},
        Case{"QuoteInsideUnquotedField", "a\"b,c\nd", comma, false, {}, Rows{{{"FIELD_1", "a"}}}, false},
        Case{"CharacterAfterClosingQuote", "\"a\"x,b", comma, false, {}, Rows{{{"FIELD_1", "a"}}}, false},
        Case{"UnclosedQuote", "1,2\n3,\"abc\n4,5", comma, false, {},
             Rows{{{"FIELD_1", "1"}, {"FIELD_2", "2"}}, {{"FIELD_1", "3"}, {"FIELD_2", ""}}}, false},
        Case{"LoneQuote", "\"", comma, false, {}, Rows{{{"FIELD_1", ""}}}, false},
        Case{"NulCharactersAreData", QString::fromUtf16(u"a\0b,\0\n\"\0\"", 9), comma, false, {},
             Rows{{{"FIELD_1", QString::fromUtf16(u"a\0b", 3)}, {"FIELD_2", QString(QChar(0))}},
                  {{"FIELD_1", QString(QChar(0))}}},
             true},
        Case{"EmptyText", "", comma, false, {}, std::nullopt, true},
        Case{"LeadingLineBreakWithoutHeader", "\n1", comma, false, {}, std::nullopt, false},
        Case{"HeaderWithoutLineBreak", "a,b", comma, true, {}, std::nullopt, true},
        Case{"HeaderOnly", "a,b\n", comma, true, {}, std::nullopt, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// RFC 4180's own examples.
TEST(CSVParser, ReadsTheRfcExamples)
{
    // The final line break ends the second row and does not begin a third, empty one.
    BWCSVParser parser("field_name,field_name,field_name\r\naaa,bbb,ccc\r\nzzz,yyy,xxx\r\n", comma, true);
    const std::optional<Rows> rows = parser.arrayOfParsedRows();
    ASSERT_TRUE(rows);
    // A repeated header name keeps the last value.
    EXPECT_EQ(*rows, (Rows{{{"field_name", "ccc"}}, {{"field_name", "xxx"}}}));

    // The break between b and bb lies inside quotes, so it belongs to the field and the text has
    // two rows, not three. The last row counts although no line break follows it.
    BWCSVParser quoted("\"aaa\",\"b\r\nbb\",\"ccc\"\r\nzzz,yyy,xxx", comma, false);
    EXPECT_EQ(quoted.arrayOfParsedRows(),
              (Rows{{{"FIELD_1", "aaa"}, {"FIELD_2", "b\r\nbb"}, {"FIELD_3", "ccc"}},
                    {{"FIELD_1", "zzz"}, {"FIELD_2", "yyy"}, {"FIELD_3", "xxx"}}}));

    BWCSVParser escaped("\"aaa\",\"b\"\"bb\",\"ccc\"", comma, false);
    EXPECT_EQ(escaped.arrayOfParsedRows(),
              (Rows{{{"FIELD_1", "aaa"}, {"FIELD_2", "b\"bb"}, {"FIELD_3", "ccc"}}}));
}

TEST(CSVParser, KeepsAddedNamesForTheNextParse)
{
    // One name for three fields makes the parser extend its own list. The new text keeps that list
    // and its fourth field extends it again, to FIELD_4.
    BWCSVParser parser("1,2,3", comma, false, QStringList{"a"});
    ASSERT_TRUE(parser.arrayOfParsedRows());
    EXPECT_EQ(parser.fieldNames(), (QStringList{"a", "FIELD_2", "FIELD_3"}));
    parser.setCsvString("4,5,6,7");
    EXPECT_EQ(parser.arrayOfParsedRows(), (Rows{{{"a", "4"}, {"FIELD_2", "5"}, {"FIELD_3", "6"}, {"FIELD_4", "7"}}}));
}

TEST(CSVParser, ReadsAMillionFieldsOnOneLine)
{
    constexpr int count = 1'000'000;
    QString line;
    line.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        line += i == 0 ? QStringLiteral("x") : QStringLiteral(",x");
    BWCSVParser parser(line + "\n", comma, false);
    // The check inside the receiver would pass unnoticed if no row ever came. In that case this
    // stays 0 and the comparison with count fails.
    qsizetype fields = 0;
    parser.parseRowsForReceiver([&](const BWCSVRow& row) {
        fields = row.size();
        EXPECT_EQ(row.value(QStringLiteral("FIELD_1000000")), QStringLiteral("x"));
    });
    EXPECT_EQ(fields, count);
    EXPECT_TRUE(parser.lastError().isEmpty());
}

TEST(CSVParser, RefusesABrokenSeparator)
{
    QList<platform::AssertionFailure> failures;
    // The replacement handler only records, so the test goes on after a failed assertion. It holds
    // a reference to the local list, hence the old handler must be back before this function
    // returns.
    const platform::AssertionHandler previous =
        platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.append(f); });
    // The separator must not be empty, and one forbidden character is enough to spoil a longer
    // one, as in ";\n". The Unicode line separator is refused because the grammar also ends lines
    // with it.
    for (const QString& separator : {QString(), QStringLiteral("\""), QStringLiteral(";\n"), QStringLiteral("\u2028")}) {
        BWCSVParser parser("a,b", separator, false);
        EXPECT_FALSE(parser.arrayOfParsedRows());
    }
    platform::setAssertionHandler(previous);
    // Four separators give four failures in total: building the parser and then parsing with it do
    // not add up to two reports each.
    ASSERT_EQ(failures.size(), 4);
    EXPECT_EQ(failures.front().file, QStringLiteral("BWCSVParser"));
    EXPECT_EQ(failures.front().message, QStringLiteral("CSV separator string must not be empty and must not contain "
                                                       "the double quote character or newline characters."));
}

TEST(CSVParser, SemicolonSeparatorReadsCommasAsData)
{
    BWCSVParser parser("a;b\n1,5;2\n", ";", true);
    EXPECT_EQ(parser.arrayOfParsedRows(), (Rows{{{"a", "1,5"}, {"b", "2"}}}));
}

} // namespace
