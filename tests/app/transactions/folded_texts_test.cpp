// The folded search texts answer as CONTAINS[cd] over each value does, for every kind of text a
// store holds, and the byte search finds what a plain search finds at every length and position.
#include "app/transactions/FoldedTexts.h"
#include "store/predicate/StringMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <thread>

using app::transactions::containsBytes;
using app::transactions::FoldedTexts;

namespace {

// Checks the folded row texts and their byte search against slower reference searches. textsOf
// builds the texts in the order they need: beginRow, appendValue for each value, and finish once
// at the end. allRows supplies the candidates for rowsContaining, and the expected rows come from
// plainMatch, from texts built in one go, or from arithmetic on the row number. The two flags here
// make the store's matcher ignore case and diacritics, as [cd] does.
constexpr unsigned kFold = store::CaseInsensitive | store::DiacriticInsensitive;

// What the store's predicate finds: every word CONTAINS[cd] in one of the values.
bool plainMatch(const QStringList& values, const QStringList& words)
{
    // Each word may be found in a different value: "jose" and "muller" together match the row
    // holding "José" and "Müller", while "jose" and "kraków" share no row. An empty list of words
    // would match every row.
    for (const QString& word : words) {
        // Stays false for a row without values, so such a row matches no word.
        bool found = false;
        for (const QString& value : values)
            found = found || store::matchString(store::ComparisonOperator::Contains, kFold, value, word);
        if (!found)
            return false;
    }
    return true;
}

// Rows from..to of these, with IDs 3r + 1.
FoldedTexts textsOf(const std::vector<QStringList>& rows, size_t from = 0, size_t to = size_t(-1))
{
    FoldedTexts texts;
    // The default end, the largest size_t, is cut down to the number of rows. IDs come from the
    // index in the whole list, so row 7 gets ID 22 whether it is built alone or with the others,
    // and parts can be joined.
    for (size_t r = from; r < std::min(to, rows.size()); ++r) {
        EXPECT_TRUE(texts.beginRow(qint64(r) * 3 + 1));
        for (const QString& value : rows[r]) {
            // Held in a local because constData points into it, and the size passed on counts
            // bytes, not characters.
            const QByteArray utf8 = value.toUtf8();
            texts.appendValue(utf8.constData(), utf8.size());
        }
    }
    EXPECT_TRUE(texts.finish());
    return texts;
}

// Row numbers run from 0 without gaps, in the order the rows were begun.
std::vector<FoldedTexts::Row> allRows(const FoldedTexts& texts)
{
    std::vector<FoldedTexts::Row> rows(size_t(texts.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = FoldedTexts::Row(i);
    return rows;
}

} // namespace

TEST(FoldedTexts, FindTheRowsThePlainMatcherFinds)
{
    // Many of these change length or form when folded, such as ß, ligatures, combining accents and
    // characters outside the basic plane. The row without values must still count as a row, or all
    // later row numbers would shift.
    const std::vector<QStringList> rows = {
        {QStringLiteral("Kraków"), QStringLiteral("ul. Floriańska 3")},
        {QStringLiteral("ŁÓDŹ"), QStringLiteral("Piotrkowska")},
        {QStringLiteral("Straße 5"), QStringLiteral("München")},
        {QStringLiteral("İSTANBUL"), QStringLiteral("Ağaoğlu")},
        {QStringLiteral("José"), QStringLiteral("Müller"), QString()},
        {QStringLiteral("Ünïcödé 😀 𝔘"), QStringLiteral("ﬁnance")},
        {QStringLiteral("e\u0301cole"), QStringLiteral("ǅemal")},
        {QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("ὈΔΥΣΣΕΎΣ")},
        {QStringLiteral("abc"), QStringLiteral("def")},
        {QStringLiteral("An ASCII text longer than two blocks of sixteen bytes, ending in KOWALSKI")},
        {QStringLiteral("kowalski@example.com"), QStringLiteral("KOWALSKA"), QStringLiteral("Kowalczyk")},
        {},
        {QStringLiteral("Ⅻ ½ ﬀ Å Ω K")},
    };
    // "cd" guards the border between values: "abc" and "def" contain it only if they are run
    // together. The last query is longer than any value.
    const std::vector<QStringList> queries = {
        {QStringLiteral("krakow")}, {QStringLiteral("KRAKÓW")}, {QStringLiteral("floriansk")}, {QStringLiteral("ł")},
        {QStringLiteral("lodz")}, {QStringLiteral("strasse")}, {QStringLiteral("straße")}, {QStringLiteral("ss")},
        {QStringLiteral("istanbul")}, {QStringLiteral("i̇stanbul")}, {QStringLiteral("agaoglu")},
        {QStringLiteral("jose"), QStringLiteral("muller")}, {QStringLiteral("jose"), QStringLiteral("kraków")},
        {QStringLiteral("😀")}, {QStringLiteral("𝔘")}, {QStringLiteral("unicode")}, {QStringLiteral("fi")},
        {QStringLiteral("ﬁ")}, {QStringLiteral("ecole")}, {QStringLiteral("école")}, {QStringLiteral("ǆ")},
        {QStringLiteral("σ")}, {QStringLiteral("ς")}, {QStringLiteral("σισυφος")}, {QStringLiteral("οδυσσευς")},
        {QStringLiteral("cd")}, {QStringLiteral("c")}, {QStringLiteral("bc")}, {QStringLiteral("de")},
        {QStringLiteral("kowalski")}, {QStringLiteral("kowalsk")}, {QStringLiteral("Kowal")}, {QStringLiteral("i")},
        {QStringLiteral("sixteen bytes, ending in kowalski")}, {QStringLiteral("an ascii text longer than two blocks")},
        {QStringLiteral("@example.")}, {QStringLiteral("xii")}, {QStringLiteral("ff")}, {QStringLiteral("å")},
        {QStringLiteral("a")}, {QStringLiteral("ω")}, {QStringLiteral("k")}, {QStringLiteral("1/2")},
        {QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("o")},
        {QStringLiteral("a longer word than any value holds, longer than every one of them")},
    };
    const FoldedTexts texts = textsOf(rows);
    ASSERT_EQ(texts.size(), qsizetype(rows.size()));
    std::vector<FoldedTexts::Row> candidates = allRows(texts);
    for (const QStringList& words : queries) {
        std::vector<FoldedTexts::Row> expected;
        for (FoldedTexts::Row r : candidates)
            if (plainMatch(rows[r], words))
                expected.push_back(r);
        // The result can be empty in two ways: no answer at all, which fails the next check, or an
        // answer listing no rows, which is right for some queries.
        const auto found = texts.rowsContaining(candidates, words);
        ASSERT_TRUE(found) << words.join(u'|').toStdString();
        EXPECT_EQ(*found, expected) << words.join(u'|').toStdString();
    }
    // Candidates in another order come back in that order.
    std::reverse(candidates.begin(), candidates.end());
    const auto reversed = texts.rowsContaining(candidates, {QStringLiteral("k")});
    ASSERT_TRUE(reversed);
    // Read backwards, the rows must rise, because the candidates were passed in falling order.
    EXPECT_TRUE(std::is_sorted(reversed->rbegin(), reversed->rend()));
    // Row 2 has ID 2 * 3 + 1 = 7 and row 3 has 10, so 8 lies between two IDs and belongs to no
    // row.
    EXPECT_EQ(texts.id(2), 7);
    EXPECT_EQ(texts.rowOf(7), FoldedTexts::Row(2));
    EXPECT_FALSE(texts.rowOf(8));
}

TEST(FoldedTexts, LeaveToTheStoreWordsTheyCannotSearch)
{
    // The stored value equals the second word, so an answer listing no rows would be wrong. Giving
    // no result at all lets the caller tell "cannot say" from "not found".
    const FoldedTexts texts = textsOf({{QStringLiteral("line\nbreak")}});
    // Nothing left once folded, and a line break, which the texts use between values.
    for (const QString& word : {QStringLiteral("\u0301"), QStringLiteral("line\nbreak")})
        EXPECT_FALSE(texts.rowsContaining(allRows(texts), {word})) << word.toStdString();
}

TEST(FoldedTexts, RefuseIDsOutOfOrder)
{
    // IDs must rise strictly: both a repeat and a lower one are refused, and the texts can still
    // be finished afterwards.
    FoldedTexts texts;
    EXPECT_TRUE(texts.beginRow(5));
    EXPECT_FALSE(texts.beginRow(5));
    EXPECT_FALSE(texts.beginRow(4));
    ASSERT_TRUE(texts.finish());
    // Its ID 2 is below the 5 already held, so joining it at the end would break the rising order,
    // although the part itself is finished.
    FoldedTexts earlier;
    ASSERT_TRUE(earlier.beginRow(2));
    ASSERT_TRUE(earlier.finish());
    EXPECT_FALSE(texts.append(std::move(earlier)));
    EXPECT_FALSE(texts.append(FoldedTexts())) << "unfinished";
}

TEST(FoldedTexts, ReadInPartsAnswerAsReadInOne)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({QStringLiteral("Row %1").arg(i), i % 3 ? QStringLiteral("Kraków") : QStringLiteral("Łódź")});
    const FoldedTexts whole = textsOf(rows);
    // Parts of every size, an empty one among them.
    FoldedTexts parts = textsOf(rows, 0, 7);
    // Each range starts where the one before ended, which keeps the IDs rising across the joins.
    // The range from 7 to 7 is finished but holds no rows, and it must be accepted.
    for (const auto& [from, to] : std::vector<std::pair<size_t, size_t>>{{7, 7}, {7, 8}, {8, 30}, {30, 40}})
        ASSERT_TRUE(parts.append(textsOf(rows, from, to))) << from;
    ASSERT_EQ(parts.size(), whole.size());
    for (FoldedTexts::Row r = 0; r < FoldedTexts::Row(whole.size()); ++r) {
        EXPECT_EQ(parts.text(r), whole.text(r)) << r;
        EXPECT_EQ(parts.id(r), whole.id(r)) << r;
        // The lookup by ID has to count the rows of earlier parts too, not just the position
        // inside the appended one.
        EXPECT_EQ(parts.rowOf(whole.id(r)), r);
    }
    std::vector<FoldedTexts::Row> candidates = allRows(whole);
    std::reverse(candidates.begin(), candidates.end());
    for (const QStringList& words : {QStringList{QStringLiteral("krakow")}, QStringList{QStringLiteral("row 3")},
                                     QStringList{QStringLiteral("łodz"), QStringLiteral("1")}})
        EXPECT_EQ(parts.rowsContaining(candidates, words), whole.rowsContaining(candidates, words)) << words.join(u' ').toStdString();
}

TEST(FoldedTexts, ScanInSlicesAsInOne)
{
    // Enough rows for several threads; each slice's matches join in the candidates' order.
    std::vector<QStringList> rows;
    // Every seventh row holds the name, and the digits come from the row number alone.
    for (int i = 0; i < 300000; ++i)
        rows.push_back({QStringLiteral("row %1 %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("Kraków") : QStringLiteral("x"))});
    const FoldedTexts texts = textsOf(rows);
    std::vector<FoldedTexts::Row> candidates = allRows(texts);
    std::reverse(candidates.begin(), candidates.end());
    const auto found = texts.rowsContaining(candidates, {QStringLiteral("KRAKOW"), QStringLiteral("9")});
    ASSERT_TRUE(found);
    std::vector<FoldedTexts::Row> expected;
    // Worked out from the row number instead of the slow matcher: row 49 is a multiple of 7 and
    // contains a 9, row 7 lacks the 9, and row 9 lacks the name.
    for (FoldedTexts::Row r : candidates)
        if (r % 7 == 0 && QString::number(r).contains(u'9'))
            expected.push_back(r);
    EXPECT_EQ(*found, expected);
}

// The literal is split before "dz" because a hex escape would otherwise take the d as a further
// digit. The long run of a's gives many partial matches that fail late.
TEST(ContainsBytes, FindsWhatAPlainSearchFindsAtEveryLengthAndPosition)
{
    // Needles from one to fifty bytes cut at every position of the text, and the same with their
    // last byte changed, against texts of every length up to the text's whole size.
    const std::string text = "aab aba abba kowalski kowalska KOWAL ka ko k\xc5\x82\xc3\xb3" "dz aaaaaaaaaaaaaaaaaaab end";
    for (size_t length = 0; length <= text.size(); ++length) {
        // The view ends inside a longer string, so the bytes behind it are real text. With length
        // 2 the view is "aa" and the needle "aab" must not be found, though the b follows directly
        // in memory.
        const std::string_view hay(text.data(), length);
        for (size_t at = 0; at < text.size(); ++at)
            for (size_t k = 1; k <= 50 && at + k <= text.size(); ++k) {
                // A needle cut from the text may lie wholly, partly or not at all within the view,
                // so hits, cut-off hits and misses all occur.
                std::string needle = text.substr(at, k);
                for (int changed = 0; changed < 2; ++changed) {
                    // Everything but the last byte still agrees, which catches a search that stops
                    // comparing too early. The changed needle can occur elsewhere, as "a" becomes
                    // "b", so the expected answer comes from find and is not assumed to be a miss.
                    if (changed)
                        needle.back() = char(needle.back() + 1);
                    // Fatal, so the first mismatch ends the test instead of repeating through the
                    // nested loops.
                    ASSERT_EQ(containsBytes(QByteArrayView(hay.data(), qsizetype(hay.size())), QByteArrayView(needle.data(), qsizetype(k))),
                              hay.find(needle) != std::string_view::npos)
                        << "text of " << length << " bytes, needle \"" << needle << "\"";
                }
            }
    }
    // The loops start with needles of one byte, so the empty needle, which is found in any text,
    // is checked only here.
    EXPECT_TRUE(containsBytes("abc", ""));
    EXPECT_FALSE(containsBytes("", "a"));
}
