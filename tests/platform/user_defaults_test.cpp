/*
 * Tests reading and writing property lists, and the settings store built on them. The first part
 * feeds hand-built binary and XML lists to the reader: good ones must come back with their types,
 * damaged or hugely expanding ones must give an invalid value and a message. The second part opens
 * UserDefaults on files in a temporary folder and checks how stored values cover registered ones,
 * survive reopening and convert between types. Scopes matter there: closing one instance before
 * the next opens is what sends the values through the file.
 */
#include "platform/UserDefaults.h"

#include "platform/Log.h"
#include "tests/support/platform/ScopedLocale.h"
#include "tests/support/platform/WideBinaryList.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>
#include <sys/stat.h>

using namespace platform;

namespace {

// The file is closed on return, so its bytes are on disk when the caller uses the path. An
// existing file of that name is replaced. The open is checked with EXPECT because ASSERT can't be
// used in a function that returns a value.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A binary property list of the given objects (each its marker and content, references one byte
// wide), the first one on top.
QByteArray binaryList(const QList<QByteArray>& objects)
{
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray& object : objects) {
        // Offsets are one byte wide, so header and objects together must stay below 256 bytes. The
        // first object follows the 8-byte header and gets offset 8.
        table += char(out.size());
        out += object;
    }
    const qsizetype tableOffset = out.size();
    out += table;
    // The last three trailer fields are 8-byte big-endian numbers, of which just the low byte is
    // set where needed. Bytes 16 to 23 stay zero and make object 0 the top one. For the single
    // object "\xA1\x00" the count is 1 and the table offset 8 + 2 = 10.
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = char(objects.size());
    trailer[31] = char(tableOffset);
    return out + trailer;
}

// Arrays that each hold the next one twice: a file of a few bytes per level that a reader which
// copies shared objects expands to 2^levels arrays.
QByteArray sharedArrays(int levels)
{
    QList<QByteArray> objects;
    // "\xA2" marks an array of two, and both references name the next object. With 2 levels the
    // file holds 3 objects, but copying them gives 1 + 2 + 4 = 7 arrays.
    for (int i = 0; i < levels; ++i)
        objects.append(QByteArray{"\xA2"} + char(i + 1) + char(i + 1));
    // The chain ends in an empty array at index levels, the one the last pair refers to.
    objects.append("\xA0");
    return binaryList(objects);
}

using testsupport::bplist::arrayOf;
using testsupport::bplist::bigEndian;
using testsupport::bplist::integer;
using testsupport::bplist::marker;
using testsupport::bplist::wideBinaryList;

// An array on top that refers `references` times to one shared array of three integers.
QByteArray sharedReferences(std::uint32_t references)
{
    // Five objects in the file, but each reference to object 1 stands for an array and its three
    // integers. Copied out, 200,000 references make 1 + 200,000 * 4 = 800,001 objects.
    return wideBinaryList({arrayOf(std::vector<std::uint32_t>(references, 1)), arrayOf({2, 3, 4}), integer(1),
                           integer(2), integer(3)});
}

// Two chains of nested arrays, the second ending in the first: each within the depth allowed, the two
// together beyond it.
QByteArray chainsSharedAtDepth(std::uint32_t length)
{
    // For length 3 the top refers to objects 1 and 4. The first chain is 1, 2, 3, with 3 empty;
    // the second is 4, 5, 6, and 6 refers back to 1, which makes that path six arrays deep.
    QList<QByteArray> objects{arrayOf({1, length + 1})};
    for (std::uint32_t i = 1; i < length; ++i)
        objects.append(arrayOf({i + 1}));
    objects.append(arrayOf({}));
    for (std::uint32_t i = length + 1; i < 2 * length; ++i)
        objects.append(arrayOf({i + 1}));
    // This link joins the chains. A reader that met the first chain earlier must still add its
    // depth here, not just note that it was already checked.
    objects.append(arrayOf({1}));
    return wideBinaryList(objects);
}

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The settings folder is not created here, so the first write has to make it.
    QString settingsPath() const { return dir.filePath("settings/Quorvel.plist"); }
};

} // namespace

TEST(PropertyList, RoundTripsEveryValueType)
{
    // XML dates hold whole seconds, binary ones milliseconds too.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    const QDateTime preciseDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    // Binary lists count dates in seconds from the start of 2001, so this one is stored as a
    // negative number.
    const QDateTime beforeReferenceDate = QDateTime(QDate(1999, 12, 31), QTime(0, 0), QTimeZone::utc());
    const QVariantMap value{
        {"bool", true},
        {"int", qint64(-42)},
        {"big", qint64(1) << 40},
        {"real", 2.5},
        {"string", QString::fromUtf8("Grüße <&>")},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"date", date},
        {"oldDate", beforeReferenceDate},
        {"list", QVariantList{1, "two", QVariantMap{{"three", 3.0}}}},
        {"strings", QStringList{"a", "b"}},
        {"empty", QVariantMap()},
    };
    QString error;
    const QVariant back = readPropertyListData(writeXmlPropertyList(value), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QVariantMap map = back.toMap();
    // The type is checked, not just the value, since a number would convert to true as well.
    EXPECT_EQ(map.value("bool").typeId(), QMetaType::Bool);
    EXPECT_EQ(map.value("int").toLongLong(), -42);
    EXPECT_EQ(map.value("big").toLongLong(), qint64(1) << 40);
    EXPECT_EQ(map.value("real").typeId(), QMetaType::Double);
    EXPECT_EQ(map.value("real").toDouble(), 2.5);
    EXPECT_EQ(map.value("string").toString(), QString::fromUtf8("Grüße <&>"));
    // The explicit length keeps the leading zero byte, at which a plain C string would end.
    EXPECT_EQ(map.value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(map.value("date").toDateTime(), date);
    EXPECT_EQ(map.value("oldDate").toDateTime(), beforeReferenceDate);
    EXPECT_EQ(map.value("list").toList().value(1).toString(), "two");
    EXPECT_EQ(map.value("list").toList().value(2).toMap().value("three").toDouble(), 3.0);
    // Property lists know one kind of array, so a QStringList comes back as a QVariantList.
    EXPECT_EQ(map.value("strings").toList(), (QVariantList{"a", "b"}));
    EXPECT_EQ(map.value("empty").typeId(), QMetaType::QVariantMap);
    // Only the binary form is given the date with milliseconds; in XML the 123 ms would be lost
    // and the comparison would fail.
    QVariantMap precise = value;
    precise.insert("date", preciseDate);
    const QVariantMap binary = readPropertyListData(writeBinaryPropertyList(precise)).toMap();
    EXPECT_EQ(binary.value("date").toDateTime(), preciseDate);
    EXPECT_EQ(binary.value("oldDate").toDateTime(), beforeReferenceDate);
    EXPECT_EQ(binary.value("int").toLongLong(), -42);
    EXPECT_EQ(binary.value("list").toList().value(1).toString(), "two");
}

TEST(PropertyList, DamagedBinaryListsAreRefusedBeforeTheyAreExpanded)
{
    // "\xD1\x01\x02" is a dictionary of one pair, with object 1 as key and object 2 as value.
    // Content with zero bytes needs an explicit length, or it would end at the first one. "\x53"
    // stands apart from "a\0b" because the hex escape would otherwise swallow the a.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"array shared at every level, 20 deep", sharedArrays(20)},
        {"array shared at every level, 24 deep", sharedArrays(24)},
        {"array shared at every level, 40 deep", sharedArrays(40)},
        {"array that contains itself", binaryList({"\xA1\x00"})},
        {"dictionary key with U+0000", binaryList({"\xD1\x01\x02", QByteArray("\x53" "a\0b", 4), "\x51x"})},
        {"UTF-16 key with U+0000", binaryList({"\xD1\x01\x02", QByteArray("\x62\0a\0\0", 5), "\x51x"})},
        {"key that is no string", binaryList({"\xD1\x01\x01", "\x10\x07"})},
        {"reference out of range", binaryList({"\xA1\x05"})},
        {"array longer than the file", binaryList({"\xAF\x10\x7F\x00"})},
        {"object of unknown kind", binaryList({"\x70"})},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(readPropertyListData(c.bytes, &error).isValid()) << c.name;
        EXPECT_TRUE(error.startsWith("damaged binary property list")) << c.name << ": " << error.toStdString();
    }
    // Sharing within reason reads, and a string keeps its U+0000 (libplist keeps it in UTF-16 ones).
    const QVariantList four = readPropertyListData(sharedArrays(4)).toList();
    // The same construction as in the refused cases, but 4 levels copy out to just 31 arrays.
    ASSERT_EQ(four.size(), 2);
    EXPECT_EQ(four[0], four[1]);
    const QVariantMap withNul =
        readPropertyListData(binaryList({"\xD1\x01\x02", "\x51k", QByteArray("\x63\0a\0\0\0b", 7)})).toMap();
    // Here U+0000 sits in a value, not in a key. The UTF-16 string of three units takes one marker
    // byte and six content bytes, hence the length 7.
    EXPECT_EQ(withNul.value("k").toString(), QString::fromUtf8("a\0b", 3));
}

// What libplist would build is bounded by what the file spells out (its top object and one object per
// reference) and a fixed ceiling, worked out once per collection however often it is shared.
TEST(PropertyList, ListsThatWouldExpandBeyondTheirSizeAreRefusedAndOthersRead)
{
    const QByteArray longText(64 * 1024, 'x');
    // About 1,000 objects is harmless, but the copies of the text would come to 1,000 * 65,536
    // bytes, roughly 65 MB. This case therefore reaches the limit on string bytes and not the one
    // on objects.
    QList<QByteArray> sharedText{arrayOf(std::vector<std::uint32_t>(1000, 1)), marker(0x5, longText.size()) + longText};
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why;
    } refused[] = {
        // 2.5 MB with one-byte references in the wild; libplist built ten million objects from it.
        {"2.5 million references to one shared array", sharedReferences(2'500'000), "expand to more than"},
        {"200,000 references to one shared array", sharedReferences(200'000), "expand to more than"},
        {"a 64 KB string referred to 1,000 times", wideBinaryList(sharedText), "strings and data expand"},
        {"chains nested too deeply only together", chainsSharedAtDepth(300), "nested too deeply"},
    };
    for (const auto& c : refused) {
        QString error;
        EXPECT_FALSE(readPropertyListData(c.bytes, &error).isValid()) << c.name;
        EXPECT_TRUE(error.startsWith("damaged binary property list")) << c.name << ": " << error.toStdString();
        // Each case must fail for its own reason; the common prefix alone would also be there if
        // another check had refused the list.
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << c.name << ": " << error.toStdString();
    }

    // Large lists without shared collections read whole and in order; so does sharing within reason.
    constexpr std::uint32_t kItems = 100'000;
    // Object 0 is a placeholder that keeps the top array's place, so the integer i lands at index
    // i + 1. It is filled in below, once the references are known.
    QList<QByteArray> numbers{QByteArray()};
    std::vector<std::uint32_t> references;
    for (std::uint32_t i = 0; i < kItems; ++i) {
        numbers.append(integer(i));
        references.push_back(i + 1);
    }
    numbers[0] = arrayOf(references);
    QString error;
    const QVariantList list = readPropertyListData(wideBinaryList(numbers), &error).toList();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(list.size(), qsizetype(kItems));
    // ASSERT stops at the first wrong item, where EXPECT could report up to 100,000 of them.
    for (std::uint32_t i = 0; i < kItems; ++i)
        ASSERT_EQ(list[i].toLongLong(), qint64(i)) << "item " << i;
    // The sharing that was refused at 200,000 references is accepted here, where it makes 1 + 1000
    // * 4 = 4001 objects.
    const QVariantList shared = readPropertyListData(sharedReferences(1000), &error).toList();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(shared.size(), 1000);
    EXPECT_EQ(shared.back(), (QVariantList{1, 2, 3}));
    // 100 arrays in the first chain and 200 along the joined path stay within the depth that 300
    // and 600 exceeded.
    EXPECT_TRUE(readPropertyListData(chainsSharedAtDepth(100), &error).isValid()) << error.toStdString();
}

// Arrays and dictionaries read from a binary list hold what the same list read as XML holds, in order.
TEST(PropertyList, BinaryAndXmlFormsReadTheSame)
{
    QVariantList items;
    for (int i = 0; i < 3000; ++i)
        items.append(QVariantMap{{QStringLiteral("n"), i}, {QStringLiteral("s"), QString::number(i * 7)},
                                 {QStringLiteral("l"), QVariantList{i, QString::number(i), i % 2 == 0}}});
    const QVariantMap value{{QStringLiteral("items"), items}, {QStringLiteral("empty"), QVariantList()}};
    QString error;
    const QVariant binary = readPropertyListData(writeBinaryPropertyList(value), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QVariant xml = readPropertyListData(writeXmlPropertyList(value), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The two forms go through different parsers, so equality covers order, nesting and value
    // types together.
    EXPECT_EQ(binary, xml);
    // Checks one known entry as well, as two equally wrong results would still be equal. The last
    // item has n = 2999, and 2999 * 7 = 20993.
    EXPECT_EQ(binary.toMap().value(QStringLiteral("items")).toList().value(2999).toMap().value(QStringLiteral("s")),
              QStringLiteral("20993"));
}

TEST(PropertyList, BadInputGivesAMessageAndNoValue)
{
    // The tags balance, so the nesting depth is what is wrong with this list, not its syntax.
    QByteArray deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<array>";
    for (int i = 0; i < 2000; ++i)
        deep += "</array>";
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a property list at all"),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), // truncated
        QByteArray("bplist00\x01\x02\x03", 11),                          // truncated binary
        QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\">") + deep + "</plist>",
    };
    for (const QByteArray& bytes : cases) {
        QString error;
        // The label is cut to 40 bytes because the nested case alone is some 30,000 bytes long.
        EXPECT_FALSE(readPropertyListData(bytes, &error).isValid()) << bytes.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty()) << bytes.left(40).toStdString();
    }
    QString error;
    EXPECT_FALSE(readPropertyList("/nonexistent/file.plist", &error).isValid());
    // Read by path, the message must say which file failed; the data reader above has no path to
    // name.
    EXPECT_TRUE(error.contains("/nonexistent/file.plist"));
}

TEST_F(UserDefaultsTest, StoredValuesOverRegisteredOnes)
{
    UserDefaults defaults(settingsPath());
    defaults.registerDefaults({{"a", 1}, {"b", "registered"}});
    defaults.registerDefaults({{"c", true}}); // registration adds to what is there
    EXPECT_EQ(defaults.integerForKey("a"), 1);
    EXPECT_TRUE(defaults.boolForKey("c"));
    EXPECT_FALSE(defaults.objectForKey("missing").isValid());

    defaults.setInteger("a", 5);
    defaults.setObject("d", "stored");
    EXPECT_EQ(defaults.integerForKey("a"), 5);
    // "b" and "c" are registered but not stored, so they are not listed here, while
    // dictionaryRepresentation() merges both layers and lets the stored "a" win.
    EXPECT_EQ(defaults.storedKeys(), QStringList({"a", "d"}));
    const QVariantMap all = defaults.dictionaryRepresentation();
    EXPECT_EQ(all.value("a").toInt(), 5);
    EXPECT_EQ(all.value("b").toString(), "registered");
    EXPECT_EQ(all.value("d").toString(), "stored");

    defaults.removeObjectForKey("a");
    EXPECT_EQ(defaults.integerForKey("a"), 1); // the registered value shows again
    defaults.setObject("d", QVariant());       // an invalid value removes the key
    EXPECT_FALSE(defaults.objectForKey("d").isValid());
}

TEST_F(UserDefaultsTest, StoredValuesKeepTheirTypesAcrossReopening)
{
    // The 456 ms check that the settings file keeps fractions of a second.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'600'000'000'456, QTimeZone::utc());
    // One value is a date and the other a string in the same dictionary, so types must be kept
    // value by value.
    const QVariantMap nested{{"acc-1", date}, {"acc-2", "not a date"}};
    {
        UserDefaults defaults(settingsPath());
        defaults.setBool("flag", true);
        defaults.setInteger("count", -7);
        defaults.setDouble("ratio", 0.25);
        defaults.setObject("when", date);
        defaults.setObject("blob", QByteArray("\x01\x02", 2));
        defaults.setObject("names", QStringList{"x"});
        defaults.setObject("dates", nested);
        defaults.synchronize();
    }
    // The first instance has written its values and is gone, so whatever is found here was read
    // from the file.
    UserDefaults reopened(settingsPath());
    EXPECT_EQ(reopened.objectForKey("flag").typeId(), QMetaType::Bool);
    EXPECT_EQ(reopened.integerForKey("count"), -7);
    EXPECT_EQ(reopened.doubleForKey("ratio"), 0.25);
    EXPECT_EQ(reopened.objectForKey("when").toDateTime(), date);
    EXPECT_EQ(reopened.objectForKey("blob").toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(reopened.stringArrayForKey("names"), QStringList{"x"}); // one element stays a list
    const QVariantMap dates = reopened.objectForKey("dates").toMap();
    // A date turned into text would still convert with toDateTime(), so the stored type itself is
    // checked.
    EXPECT_EQ(dates.value("acc-1").typeId(), QMetaType::QDateTime);
    EXPECT_EQ(dates.value("acc-2").typeId(), QMetaType::QString);
}

TEST_F(UserDefaultsTest, TypedAccessorsInterpretValues)
{
    struct Row {
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        QString asString;
    };
    // Each row gives one value and what the four typed accessors make of it. Numbers lose their
    // fraction as integers, so 2.75 gives 2. Words such as "YES" are true but count as 0, while
    // "12" is both true and 12. A list reads as false, 0 and empty text.
    const Row rows[] = {
        {true, true, 1, 1.0, "1"},
        {false, false, 0, 0.0, "0"},
        {qint64(3), true, 3, 3.0, "3"},
        {2.75, true, 2, 2.75, "2.75"},
        {"YES", true, 0, 0.0, "YES"},
        {"true", true, 0, 0.0, "true"},
        {"no", false, 0, 0.0, "no"},
        {"12", true, 12, 12.0, "12"},
        {"1.5", true, 1, 1.5, "1.5"},
        {"", false, 0, 0.0, ""},
        {QVariantList{"a"}, false, 0, 0.0, ""},
        {QVariant(), false, 0, 0.0, ""},
    };
    UserDefaults defaults(settingsPath());
    for (const Row& row : rows) {
        // The key is reused, so each row replaces the one before. The last row's invalid value
        // removes the key and thereby tests the accessors on a missing one.
        defaults.setObject("k", row.value);
        const char* type = row.value.typeName();
        // An invalid variant may have no type name, and a null pointer must not be added to a
        // std::string.
        const std::string label = row.value.toString().toStdString() + " (" + (type ? type : "invalid") + ")";
        EXPECT_EQ(defaults.boolForKey("k"), row.asBool) << label;
        EXPECT_EQ(defaults.integerForKey("k"), row.asInteger) << label;
        EXPECT_EQ(defaults.doubleForKey("k"), row.asDouble) << label;
        EXPECT_EQ(defaults.stringForKey("k"), row.asString) << label;
    }
    defaults.setObject("mixed", QVariantList{"a", 1});
    // One element that is no string makes the whole result empty; the list is not returned in
    // part.
    EXPECT_TRUE(defaults.stringArrayForKey("mixed").isEmpty());
    defaults.setObject("list", QVariantList{"a", "b"});
    EXPECT_EQ(defaults.stringArrayForKey("list"), QStringList({"a", "b"}));
}

TEST_F(UserDefaultsTest, RegistersDefaultsFromXmlAndBinaryFiles)
{
    const QVariantMap content{{"maxConcurrentOperations", 0}, {"debug", false}, {"name", "x"}};
    // Both passes write to the same path, so the second file replaces the first and only the
    // format differs.
    for (const auto& bytes : {writeXmlPropertyList(content), writeBinaryPropertyList(content)}) {
        UserDefaults defaults(settingsPath());
        const QString path = writeFile(dir, "defaults.plist", bytes);
        // An empty message means success.
        EXPECT_EQ(defaults.registerDefaultsFromFile(path), QString());
        EXPECT_EQ(defaults.stringForKey("name"), "x");
        EXPECT_EQ(defaults.objectForKey("maxConcurrentOperations").toInt(), 0);
        // Validity is checked, as a false from boolForKey() would look the same as a missing key.
        EXPECT_TRUE(defaults.objectForKey("debug").isValid());
        EXPECT_TRUE(defaults.storedKeys().isEmpty()); // registering stores nothing
    }
}

TEST_F(UserDefaultsTest, UnusableDefaultsFileGivesAClearMessageAndRegistersNothing)
{
    struct Case {
        QString path;
        QString expected;
    };
    // The files are written while this table is built, so they exist before the loop starts. The
    // array case is a well-formed list, refused because its top object is not a dictionary.
    const Case cases[] = {
        {dir.filePath("missing/defaults.plist"), "couldn't find defaults.plist"},
        {QString(), "couldn't find defaults.plist"},
        {writeFile(dir, "defaults.plist", "\x00\x01garbage"), "couldn't read defaults.plist"},
        {writeFile(dir, "array.plist", writeXmlPropertyList(QVariantList{1, 2})), "no dictionary"},
        {dir.path(), "couldn't find"}, // a folder is no file
    };
    for (const Case& c : cases) {
        UserDefaults defaults(settingsPath());
        const QString message = defaults.registerDefaultsFromFile(c.path);
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        // A failed file must leave nothing behind, not even a part of its entries.
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
    }
}

TEST_F(UserDefaultsTest, ADamagedSettingsFileLeavesTheDefaultsWithALoggedReason)
{
    const QByteArray damaged[] = {
        sharedArrays(24),
        binaryList({"\xD1\x01\x02", QByteArray("\x62\0a\0\0", 5), "\x51x"}), // key with U+0000
    };
    for (const QByteArray& bytes : damaged) {
        // QFile doesn't create folders, so the settings folder must exist before the damaged file
        // can be placed in it.
        QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // Set up before the store is opened, so that what opening logs is captured.
        platform::LogCapture log;
        UserDefaults defaults(settingsPath());
        defaults.registerDefaults({{"s", 7}});
        // The registered value has to show although the file was unusable: a damaged file counts
        // as holding no settings.
        EXPECT_EQ(defaults.integerForKey("s"), 7);
        EXPECT_TRUE(log.contains("Ignoring unreadable settings file: damaged binary property list"))
            << log.lines().join(u'\n').toStdString();
    }
}

TEST_F(UserDefaultsTest, StandardInstanceCanUseAFileOfItsOwn)
{
    UserDefaults::useFileForTests(settingsPath());
    UserDefaults& standard = UserDefaults::standardUserDefaults();
    standard.registerDefaults({{"r", 1}});
    standard.setObject("s", 2);
    standard.synchronize();
    EXPECT_TRUE(QFile::exists(settingsPath()));
    UserDefaults::useFileForTests(dir.filePath("other.plist"));
    // The reference was taken before the switch and is used again after it. Neither the registered
    // "r" nor the stored "s" may carry over to the other file.
    EXPECT_FALSE(standard.objectForKey("r").isValid()); // registrations were cleared
    EXPECT_FALSE(standard.objectForKey("s").isValid());
}

TEST_F(UserDefaultsTest, SettingsFileAndFolderAreOwnerOnlyWhicheverWayTheyAreWritten)
{
    // Under this umask a new file would normally get 0644 and a new folder 0755, so modes of 0600
    // and 0700 must come from the store itself.
    const mode_t oldMask = ::umask(022);
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    // QSettings writes on its own too: after the event loop runs, and when it is closed.
    const struct {
        const char* name;
        std::function<void(UserDefaults&)> write;
    } ways[] = {
        {"synchronize", [](UserDefaults& d) { d.synchronize(); }},
        {"deferred write", [](UserDefaults&) { QCoreApplication::processEvents(); }},
        {"write on closing", [](UserDefaults&) {}},
    };
    int value = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Starts each way without file or folder, so the first half tests creating them and the
        // second half narrowing them.
        QDir(dir.filePath("settings")).removeRecursively();
        {
            UserDefaults defaults(settingsPath());
            // A new number each time makes sure that there is a change to write.
            defaults.setObject("s", ++value);
            way.write(defaults);
        }
        EXPECT_EQ(modeOf(settingsPath()), 0600u);
        EXPECT_EQ(modeOf(dir.filePath("settings")), 0700u);
        // A file and folder made wider are narrowed at the next write.
        ASSERT_EQ(::chmod(QFile::encodeName(settingsPath()).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("settings")).constData(), 0755), 0);
        {
            UserDefaults defaults(settingsPath());
            defaults.setObject("s", ++value);
            way.write(defaults);
        }
        EXPECT_EQ(modeOf(settingsPath()), 0600u);
        EXPECT_EQ(modeOf(dir.filePath("settings")), 0700u);
        // Two writes per way leave 2, 4 and 6 in turn, so a skipped second write would show here
        // as the older number.
        EXPECT_EQ(UserDefaults(settingsPath()).integerForKey("s"), value);
    }
    ::umask(oldMask);
}

// Property lists are data: a real reads the same whatever locale the user's session runs in, and a
// real that is no number refuses the list rather than coming back as some other number.
TEST(PropertyList, RealsReadTheSameInEveryLocale)
{
    // The text goes in unchanged, so blanks and line ends around a number reach the reader.
    const auto xmlList = [](const QByteArray& real) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>percent</key><real>" + real
            + "</real><key>count</key><integer>3</integer></dict></plist>";
    };
    struct Real {
        QByteArray text;
        std::optional<double> value; // none: the list is refused
    };
    // Accepted are a sign, an exponent, a missing leading zero and blanks around the number.
    // Refused are decimal commas, trailing text, empty text and hexadecimal, which strtod() would
    // take. A lenient reader could turn "0,02" into 0 or "12 EUR" into 12.
    const Real reals[] = {
        {"0.02", 0.02},
        {"1.25", 1.25},
        {"-3.5", -3.5},
        {"120", 120.0},
        {" 0.85\n", 0.85},
        {"+7.5", 7.5},
        {"1e-3", 0.001},
        {"2.5E+2", 250.0},
        {".5", 0.5},
        {"0,02", std::nullopt},
        {"1.234,5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12 EUR", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
    };
    // German and French write a decimal comma, the other two a point. Under de_DE a reader built
    // on strtod() would stop at the point in "0.02" and return 0.
    for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
        SCOPED_TRACE(name);
        const testsupport::ScopedLocale locale{QString::fromLatin1(name)};
        // If the locale could not be set, the checks below would pass without having tested
        // anything.
        ASSERT_TRUE(locale.cLocaleSet()) << "the build compiles the test locales into test-locales/";
        for (const Real& r : reals) {
            SCOPED_TRACE(r.text.toStdString());
            QString error;
            const QVariant read = readPropertyListData(xmlList(r.text), &error);
            if (!r.value) {
                EXPECT_FALSE(read.isValid());
                EXPECT_TRUE(error.contains(QStringLiteral("is no number"))) << error.toStdString();
                continue;
            }
            ASSERT_EQ(read.typeId(), QMetaType::QVariantMap) << error.toStdString();
            // Compared exactly: the nearest double to the text is expected, the same one the
            // compiler picks for the literal.
            EXPECT_EQ(read.toMap().value(QStringLiteral("percent")).toDouble(), *r.value);
            EXPECT_EQ(read.toMap().value(QStringLiteral("count")).toLongLong(), 3);
        }
        // What the program writes, in either form, reads back the same in the locale it was written in.
        const QVariantMap written{{QStringLiteral("max"), 0.85}, {QStringLiteral("percent"), 1e-7}};
        EXPECT_EQ(readPropertyListData(writeXmlPropertyList(written)).toMap(), written);
        EXPECT_EQ(readPropertyListData(writeBinaryPropertyList(written)).toMap(), written);
    }
}
