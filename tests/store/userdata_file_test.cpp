/*
 * Tests the text form of the user data, which is a version line, a line with the SHA-256 of the
 * body in hex, and a body of tagged JSON. Samples go through encode and back through decode, while
 * handmade files go through decode alone. The handmade ones get a matching checksum from
 * fileWithBody, so what rejects them is their version or content and not the hash. The expected
 * bytes of encode are built a second way here, with only dateToText borrowed from the code under
 * test, and that function is checked against literal texts.
 */
#include "store/userdata/UserDataFile.h"

#include <gtest/gtest.h>

#include "tests/support/store/UserDataSamples.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <limits>

using namespace qv::userdata;

namespace {

// The hash covers the body alone, not the two lines before it. A file made with version "2"
// therefore still has a right checksum and can be refused for its version only.
QByteArray fileWithBody(const QByteArray& body, const QByteArray& version = "1")
{
    return "QuorvelUserData " + version + "\nsha256 " +
           QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

// Puts one record under the ID TX1 beside a valid newest date. The text goes in as it is, so it
// must bring its own tag, as in {"dictionary": {...}}; the four closing braces end the ID map, its
// tag, the root's entries and the root.
QByteArray recordsBody(const QByteArray& recordJson)
{
    return R"({"dictionary": {"dateOfNewestInformation": {"date": "2024-01-02T03:04:05.000006Z"},
              "transactionDicts": {"dictionary": {"TX1": )" +
           recordJson + "}}}}";
}

// Three records: one with all four fields, one with none, and one whose note has no html.
UserData sample()
{
    UserData data;
    data.dateOfNewestInformation = 1714564800000010; // 2024-05-01T12:00:00.000010Z
    Record full;
    // Holds characters that JSON has to escape (quote and newline), one outside ASCII and one that
    // takes two UTF-16 units.
    full.note = QVAttributedText{QStringLiteral("Ship \"fast\" \u00e4\n\U0001F600"), QStringLiteral("<b>Ship</b>")};
    full.noteChangeDate = 1714564800000010;
    full.stage = QStringLiteral("packed");
    full.stageChangeDate = -1; // one microsecond before 1970
    data.transactionDicts.insert(QStringLiteral("8AB12345CD678901E"), full);
    // A record without fields is not the same as no record, so its ID has to survive the round
    // trip.
    data.transactionDicts.insert(QStringLiteral("EMPTY"), Record());
    Record plain;
    plain.note = QVAttributedText{QStringLiteral("plain"), QString()};
    data.transactionDicts.insert(QStringLiteral("PLAIN"), plain);
    return data;
}

// The file as the writer made it before it inserted records in key order: every record into one
// JSON object in the hash's order, the document written indented.
QByteArray encodedRecordByRecord(const UserData& data)
{
    // Each value is an object with a single key that names its kind, so a stage becomes {"string":
    // "packed"}.
    const auto tagged = [](const char* kind, const QJsonValue& value) { return QJsonObject{{QLatin1String(kind), value}}; };
    const auto date = [&](std::int64_t micros) { return tagged("date", dateToText(micros)); };
    QJsonObject records;
    // The hash's order does not reach the bytes, because QJsonObject keeps its keys sorted.
    for (auto it = data.transactionDicts.begin(); it != data.transactionDicts.end(); ++it) {
        const Record& record = it.value();
        QJsonObject entries;
        // An unset field gets no key at all, not a null; an empty record is {"dictionary": {}}.
        if (record.note) {
            QJsonObject text{{QStringLiteral("string"), record.note->string}};
            // Empty html is left out too, so the reader has to take a missing key as empty html.
            if (!record.note->html.isEmpty())
                text.insert(QStringLiteral("html"), record.note->html);
            entries.insert(QStringLiteral("note"), tagged("attributedText", text));
        }
        if (record.noteChangeDate)
            entries.insert(QStringLiteral("noteChangeDate"), date(*record.noteChangeDate));
        if (record.stage)
            entries.insert(QStringLiteral("stage"), tagged("string", *record.stage));
        if (record.stageChangeDate)
            entries.insert(QStringLiteral("stageChangeDate"), date(*record.stageChangeDate));
        records.insert(it.key(), tagged("dictionary", entries));
    }
    const QJsonObject root = tagged("dictionary", QJsonObject{{QStringLiteral("dateOfNewestInformation"),
                                                               date(data.dateOfNewestInformation)},
                                                              {QStringLiteral("transactionDicts"), tagged("dictionary", records)}});
    const QByteArray body = QJsonDocument(root).toJson(QJsonDocument::Indented);
    return "QuorvelUserData 1\nsha256 " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

} // namespace

// The same data give the same bytes as ever, whatever the IDs (also ones outside ASCII, whose order
// as UTF-16 differs from their order as code points).
TEST(UserDataFile, WritesTheSameBytesAsRecordByRecord)
{
    UserData odd = sample();
    // U+1F600 is stored as D83D DE00 and so sorts before U+FF21 in UTF-16, though its code point
    // is higher. The explicit length 3 keeps the NUL inside the third-last but one kind of ID, a,
    // NUL, b, which would otherwise end after the a.
    const QString ids[] = {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("\xF0\x9F\x98\x80"),
                           QString::fromUtf8("\xEF\xBC\xA1"), QString(), QString::fromUtf8("a\0b", 3),
                           QStringLiteral("Z"), QString(QChar(0x7F))};
    for (const QString& id : ids) {
        Record record;
        // Tab, quote, backslash, a control character, slash and U+2028 are where JSON writers tend
        // to differ in escaping. The ID in front makes each stage different, so a value stored
        // under the wrong ID shows.
        record.stage = id + QString::fromUtf8("\t\"\\\x01/\xE2\x80\xA8");
        odd.transactionDicts.insert(id, record);
    }
    const UserData cases[] = {UserData(), sample(), odd, testsupport::sampleUserData(3000)};
    for (const UserData& data : cases) {
        const QByteArray bytes = encode(data);
        EXPECT_EQ(bytes, encodedRecordByRecord(data)) << data.transactionDicts.size() << " records";
        // Compares the optional itself, so a failed decode counts as unequal and nothing empty is
        // dereferenced.
        EXPECT_EQ(decode(bytes).data, data);
    }
}

TEST(UserDataFile, RoundTripsEveryValueKind)
{
    const UserData data = sample();
    const DecodeResult decoded = decode(encode(data));
    ASSERT_TRUE(decoded.data) << decoded.error.toStdString();
    EXPECT_EQ(*decoded.data, data);
    // Data never filled in carry kDistantPast, which has to come back as that same value.
    EXPECT_EQ(decode(encode(UserData())).data->dateOfNewestInformation, kDistantPast);
}

TEST(UserDataFile, DatesKeepMicrosecondsOverTheWholeRange)
{
    // Each row is checked in both directions. Before 1970 the split into seconds has to round
    // down: -1 is second -1 plus 999999 microseconds, hence 23:59:59.999999 and not a negative
    // fraction.
    const struct {
        std::int64_t microseconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000000Z"},
        {1714564800000010, "2024-05-01T12:00:00.000010Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {kDistantPast, "0001-01-01T00:00:00.000000Z"},
        {253402300799999999, "9999-12-31T23:59:59.999999Z"},
        // Outside the years 1 to 9999: the exact count.
        {kDistantPast - 1, "@-62135596800000001"},
        {253402300800000000, "@253402300800000000"},
        {std::numeric_limits<std::int64_t>::min(), "@-9223372036854775808"},
        {std::numeric_limits<std::int64_t>::max(), "@9223372036854775807"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateToText(c.microseconds), QString::fromLatin1(c.text));
        EXPECT_EQ(dateFromText(QString::fromLatin1(c.text)), c.microseconds) << c.text;
    }
    // There is one accepted spelling for each date: six fraction digits, a T, a real day, hours up
    // to 23, years from 1, and after @ a plain integer without plus sign, space or leading zero.
    // The last text has too many digits for 64 bits.
    for (const char* bad : {"2024-05-01T12:00:00Z", "2024-02-30T00:00:00.000000Z", "2024-05-01T24:00:00.000000Z",
                            "2024-05-01 12:00:00.000000Z", "0000-01-01T00:00:00.000000Z", "", "@", "@+5",
                            "@ 5", "@1.5", "@05", "@99999999999999999999"})
        EXPECT_EQ(dateFromText(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(UserDataFile, ADateOutsideTheCalendarRangeNeverMakesTheFileUnreadable)
{
    UserData data = sample();
    Record odd;
    odd.note = QVAttributedText{QStringLiteral("from a clock gone wrong"), QString()};
    odd.noteChangeDate = 253402300800000000LL * 2; // year 20000
    odd.stage = QStringLiteral("Paid");
    // One day in microseconds before the first calendar date, so the value falls below the range
    // while the note's date lies above it.
    odd.stageChangeDate = kDistantPast - 86400LL * 1000000LL; // year 0
    data.transactionDicts.insert(QStringLiteral("ODD"), odd);
    // The root's date takes the same path as the dates in records, so it gets an out-of-range
    // value too.
    data.dateOfNewestInformation = *odd.noteChangeDate;
    const DecodeResult decoded = decode(encode(data));
    ASSERT_TRUE(decoded.data) << decoded.error.toStdString();
    EXPECT_EQ(*decoded.data, data);
}

// Absent keys are not damage: they leave the defaults, unlike a known key with a wrong kind.
TEST(UserDataFile, MissingRootKeysStartEmpty)
{
    const DecodeResult decoded = decode(fileWithBody(R"({"dictionary": {}})"));
    ASSERT_TRUE(decoded.data) << decoded.error.toStdString();
    EXPECT_EQ(decoded.data->dateOfNewestInformation, kDistantPast);
    EXPECT_TRUE(decoded.data->transactionDicts.isEmpty());
}

// Any damage, any kind outside dictionary, string, date and attributed text, and any wrong kind under
// a known key rejects the whole file.
TEST(UserDataFile, RejectsDamagedAndWronglyTypedFilesWhole)
{
    const QByteArray good = encode(sample());
    QByteArray flipped = good;
    // The tenth byte from the end lies in the body, so the stored hash no longer fits it.
    flipped[flipped.size() - 10] = flipped[flipped.size() - 10] ^ 0x01;
    QByteArray badChecksum = good;
    // The first line takes 18 bytes and "sha256 " another 7, so the digest starts at offset 25 and
    // this is its sixth digit. It stays a valid hex digit, so only the comparison can fail.
    badChecksum[30] = badChecksum[30] == 'a' ? 'b' : 'a';

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"one bit flipped", flipped},
        {"checksum changed", badChecksum},
        {"other magic", "QuorvelUserDatum 1\n" + good.mid(good.indexOf('\n') + 1)},
        {"newer version", fileWithBody(R"({"dictionary": {}})", "2")},
        {"keyed archive", QByteArray("bplist00\xd4\x01\x02\x03", 12)},
        {"broken json, right checksum", fileWithBody(R"({"dictionary": {)")},
        {"root not tagged", fileWithBody(R"({"dateOfNewestInformation": 1, "x": 2})")},
        {"root a string", fileWithBody(R"({"string": "x"})")},
        {"number kind", fileWithBody(recordsBody(R"({"dictionary": {"count": {"number": 3}}})"))},
        {"array kind", fileWithBody(recordsBody(R"({"dictionary": {"stage": {"array": []}}})"))},
        {"data kind, unused key", fileWithBody(recordsBody(R"({"dictionary": {"extra": {"data": "AA=="}}})"))},
        {"nested bad kind", fileWithBody(recordsBody(R"({"dictionary": {"x": {"dictionary": {"y": {"number": 1}}}}})"))},
        {"note as string", fileWithBody(recordsBody(R"({"dictionary": {"note": {"string": "n"}}})"))},
        {"stage as date", fileWithBody(recordsBody(R"({"dictionary": {"stage": {"date": "2024-01-02T03:04:05.000006Z"}}})"))},
        {"bad date", fileWithBody(recordsBody(R"({"dictionary": {"noteChangeDate": {"date": "yesterday"}}})"))},
        {"record a string", fileWithBody(recordsBody(R"({"string": "n"})"))},
        {"two tags", fileWithBody(recordsBody(R"({"dictionary": {}, "string": "x"})"))},
        {"text kind mismatch", fileWithBody(recordsBody(R"({"string": 5})"))},
        {"attributed text without string",
         fileWithBody(recordsBody(R"({"dictionary": {"note": {"attributedText": {"html": "x"}}}})"))},
        {"newest date a string",
         fileWithBody(R"({"dictionary": {"dateOfNewestInformation": {"string": "2024"}}})")},
    };
    // A refusal has to give both signs, no data and a message.
    for (const auto& c : cases) {
        const DecodeResult decoded = decode(c.bytes);
        EXPECT_FALSE(decoded.data.has_value()) << c.what;
        EXPECT_FALSE(decoded.error.isEmpty()) << c.what;
    }
    // The counterpart to the table: a well-formed record in the same wrapping is accepted, so the
    // wrapping is not what rejects the others.
    EXPECT_TRUE(decode(fileWithBody(recordsBody(R"({"dictionary": {"stage": {"string": "s"}}})"))).data);
}
