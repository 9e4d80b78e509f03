// User-data backups of earlier installations: keyed archives in binary property lists, built here
// with libplist the way the platform's archiver lays them out.
#include "store/userdata/KeyedArchive.h"
#include "store/userdata/QVUserDataBackup.h"

#include "tests/support/store/UserDataSamples.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <plist/plist.h>

using namespace qv::userdata;

namespace {

// 2024-05-01 12:00:00 UTC in seconds since 2001-01-01.
constexpr double kMay2024 = 736257600.0;
// The same instant counted from 1970: 736257600 + 978307200 seconds between the two epochs =
// 1714564800 seconds.
constexpr std::int64_t kMay2024Micros = 1714564800000000LL;

// Builds the flat object list of a keyed archive. Objects do not nest but name each other by UID,
// which is the position in the list, so a child has to be added before the parent that refers to
// it.
class ArchiveBuilder {
public:
    // Slot 0 is taken by the null marker, so real objects start at 1 and a UID of 0 is free to
    // mean that none was chosen.
    ArchiveBuilder() : m_objects(plist_new_array()) { plist_array_append_item(m_objects, plist_new_string("$null")); }
    // Appended nodes belong to the array, so this frees them all.
    ~ArchiveBuilder() { plist_free(m_objects); }

    // Takes ownership of the node, which must not be freed or put into another container
    // afterwards. The returned UID is the new last position.
    uint64_t add(plist_t node)
    {
        plist_array_append_item(m_objects, node);
        return plist_array_get_size(m_objects) - 1;
    }
    uint64_t string(const char* text) { return add(plist_new_string(text)); }
    // Describes a class by its name and its chain of ancestors, shortened here to the class itself
    // and NSObject. Each call adds a new entry, even for a name used before.
    uint64_t klass(const char* name)
    {
        plist_t c = plist_new_dict();
        plist_dict_set_item(c, "$classname", plist_new_string(name));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_dict_set_item(c, "$classes", chain);
        return add(c);
    }
    // The class entry is already in the list, but the returned object is not: the caller fills in
    // its fields and then passes it to add, which also hands over ownership.
    plist_t object(const char* className)
    {
        plist_t o = plist_new_dict();
        plist_dict_set_item(o, "$class", plist_new_uid(klass(className)));
        return o;
    }
    // The class name can be changed to get a date with the usual layout under a class the reader
    // does not allow.
    uint64_t date(double seconds, const char* className = "NSDate")
    {
        plist_t o = object(className);
        plist_dict_set_item(o, "NS.time", plist_new_real(seconds));
        return add(o);
    }
    // An object with a class and its text under NS.string, unlike string(), which adds a bare
    // string node. Stages use this form and dictionary keys the bare one.
    uint64_t mutableString(const char* text)
    {
        plist_t o = object("NSMutableString");
        plist_dict_set_item(o, "NS.string", plist_new_string(text));
        return add(o);
    }
    uint64_t attributedString(const char* text)
    {
        plist_t font = object("NSFont"); // decoded never: only the text is read
        plist_dict_set_item(font, "NSName", plist_new_uid(string("Helvetica")));
        const uint64_t fontUid = add(font);
        // An immutable dictionary is refused as the root, but does no harm here because the
        // attributes are not decoded.
        const uint64_t attributes = dictionary({{string("NSFont"), fontUid}}, "NSDictionary");
        plist_t o = object("NSMutableAttributedString");
        plist_dict_set_item(o, "NSString", plist_new_uid(string(text)));
        plist_dict_set_item(o, "NSAttributes", plist_new_uid(attributes));
        return add(o);
    }
    // Keys and values go into two parallel arrays matched by position: {{1, 5}, {2, 6}} gives
    // NS.keys [1, 2] and NS.objects [5, 6]. Duplicate keys are not filtered out.
    uint64_t dictionary(const std::vector<std::pair<uint64_t, uint64_t>>& entries,
                        const char* className = "NSMutableDictionary")
    {
        plist_t o = object(className);
        plist_t keys = plist_new_array();
        plist_t values = plist_new_array();
        for (const auto& [k, v] : entries) {
            plist_array_append_item(keys, plist_new_uid(k));
            plist_array_append_item(values, plist_new_uid(v));
        }
        plist_dict_set_item(o, "NS.keys", keys);
        plist_dict_set_item(o, "NS.objects", values);
        return add(o);
    }
    // Entries added later (for cycles): the dictionary's slot is replaced.
    void setDictionary(uint64_t uid, const std::vector<std::pair<uint64_t, uint64_t>>& entries)
    {
        // The new dictionary lands at the end of the list and a copy of it overwrites the old
        // slot, so UIDs handed out earlier now lead to the new entries. It has to be a copy, since
        // a node can belong to one container only; the one at the end stays behind unreferenced.
        const uint64_t fresh = dictionary(entries);
        plist_array_set_item(m_objects, plist_copy(plist_array_get_item(m_objects, uint32_t(fresh))), uint32_t(uid));
    }

    // Wraps the list in the archive's outer dictionary, where $top names the object to start
    // reading from. The builder is left unchanged and can go on being used.
    QByteArray archive(uint64_t rootUid)
    {
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "$version", plist_new_uint(100000));
        plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(rootUid));
        plist_dict_set_item(root, "$top", top);
        // Freeing the root below frees everything in it. Without the copy the list would go too,
        // and the destructor would free it a second time.
        plist_dict_set_item(root, "$objects", plist_copy(m_objects));
        char* bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bin, &length);
        // Copies the bytes, because libplist's buffer is released on the next line.
        QByteArray out(bin, qsizetype(length));
        plist_to_bin_free(bin);
        plist_free(root);
        return out;
    }

private:
    // Owned by the builder. Positions are UIDs already given out, so entries may be replaced but
    // not removed or moved.
    plist_t m_objects;
};

// The backup as an earlier installation wrote it; `tweak` may replace one value before writing.
QByteArray validArchive(const std::function<void(ArchiveBuilder&, uint64_t& note, uint64_t& stage, uint64_t& root)>&
                            tweak = {})
{
    // The tweak runs after the note and stage exist and before the record refers to them, so a UID
    // it replaces ends up in the record. If it sets a root of its own, the record built here stays
    // in the list but nothing leads to it.
    ArchiveBuilder b;
    uint64_t note = b.attributedString("Ship on Monday");
    uint64_t stage = b.mutableString("Paid");
    uint64_t root = 0;
    if (tweak)
        tweak(b, note, stage, root);
    // The half second on the stage's date checks that fractions survive: 0.5 has to arrive as
    // 500000 microseconds.
    const uint64_t record = b.dictionary({{b.string("note"), note},
                                          {b.string("noteChangeDate"), b.date(kMay2024)},
                                          {b.string("stage"), stage},
                                          {b.string("stageChangeDate"), b.date(kMay2024 + 0.5)}});
    const uint64_t records = b.dictionary({{b.string("8AB12345CD678901E"), record},
                                           {b.string("EMPTY"), b.dictionary({})}});
    // Still 0 means that the tweak chose no root.
    if (!root)
        root = b.dictionary({{b.string("dateOfNewestInformation"), b.date(kMay2024)},
                             {b.string("transactionDicts"), records}});
    return b.archive(root);
}

} // namespace

TEST(KeyedArchive, ReadsTheAllowedClassesOfAnEarlierInstallationsBackup)
{
    const DecodeResult decoded = decode(validArchive());
    ASSERT_TRUE(decoded.data) << decoded.error.toStdString();
    EXPECT_EQ(decoded.data->dateOfNewestInformation, kMay2024Micros);
    // The count matters for the last check below: value() returns a default Record for a missing
    // ID, so a lost EMPTY would look the same as one that was read.
    ASSERT_EQ(decoded.data->transactionDicts.size(), 2);
    const Record record = decoded.data->transactionDicts.value(QStringLiteral("8AB12345CD678901E"));
    EXPECT_EQ(record.note->string, QStringLiteral("Ship on Monday"));
    EXPECT_EQ(record.noteChangeDate, kMay2024Micros);
    EXPECT_EQ(record.stage, QStringLiteral("Paid"));
    EXPECT_EQ(record.stageChangeDate, kMay2024Micros + 500000);
    EXPECT_EQ(decoded.data->transactionDicts.value(QStringLiteral("EMPTY")), Record());
}

TEST(KeyedArchive, RejectsTheWholeFileForAnythingOutsideTheAllowedClasses)
{
    using Tweak = std::function<void(ArchiveBuilder&, uint64_t&, uint64_t&, uint64_t&)>;
    // Each tweak spoils one thing in an archive that is otherwise valid, either by a new UID for
    // the note or stage or by a root of its own.
    const struct {
        const char* name;
        Tweak tweak;
    } cases[] = {
        {"data object", [](ArchiveBuilder& b, uint64_t& note, uint64_t&, uint64_t&) {
             plist_t o = b.object("NSData");
             plist_dict_set_item(o, "NS.bytes", plist_new_data("abc", 3));
             note = b.add(o);
         }},
        {"arbitrary class", [](ArchiveBuilder& b, uint64_t&, uint64_t& stage, uint64_t&) {
             stage = b.add(b.object("NSTask"));
         }},
        {"immutable dictionary root", [](ArchiveBuilder& b, uint64_t&, uint64_t&, uint64_t& root) {
             root = b.dictionary({}, "NSDictionary");
         }},
        {"wrong kind under a key", [](ArchiveBuilder& b, uint64_t& note, uint64_t&, uint64_t&) {
             // Bare strings are allowed as such, since the dictionary keys are made of them; it is
             // the place under note that makes this one wrong.
             note = b.string("a plain string where an attributed text belongs");
         }},
        {"reference out of range", [](ArchiveBuilder&, uint64_t& note, uint64_t&, uint64_t&) { note = 100000; }},
        {"date of another class", [](ArchiveBuilder& b, uint64_t&, uint64_t& stage, uint64_t&) {
             stage = b.date(1.0, "NSCalendarDate");
         }},
        {"cycle", [](ArchiveBuilder& b, uint64_t&, uint64_t&, uint64_t& root) {
             // The root is first made empty to learn its UID, then its slot is replaced by a
             // dictionary that holds that same UID. A reader that followed references blindly
             // would never return.
             root = b.dictionary({});
             b.setDictionary(root, {{b.string("transactionDicts"), root}});
         }},
    };
    for (const auto& c : cases) {
        const DecodeResult decoded = decode(validArchive(c.tweak));
        EXPECT_FALSE(decoded.data) << c.name;
        EXPECT_FALSE(decoded.error.isEmpty()) << c.name;
    }
    const QByteArray valid = validArchive();
    // Eight bytes leave just the "bplist00" header, and the last cut takes a single byte off the
    // trailer at the end of the file.
    for (qsizetype cut : {qsizetype(8), valid.size() / 2, valid.size() - 1})
        EXPECT_FALSE(decode(valid.left(cut)).data) << "truncated at " << cut;
}

TEST(KeyedArchive, ASharedObjectIsDecodedOnceAndAFileThatWouldExpandBeyondReasonIsRefused)
{
    // One date object under both dates of the record, as an archiver writes one object used twice.
    const DecodeResult shared = decode(validArchive([](ArchiveBuilder& b, uint64_t&, uint64_t&, uint64_t& root) {
        // One UID, used three times: for both dates of the record and for the newest date.
        const uint64_t date = b.date(kMay2024);
        const uint64_t record = b.dictionary({{b.string("noteChangeDate"), date}, {b.string("stageChangeDate"), date}});
        root = b.dictionary({{b.string("dateOfNewestInformation"), date},
                             {b.string("transactionDicts"), b.dictionary({{b.string("TX"), record}})}});
    }));
    ASSERT_TRUE(shared.data) << shared.error.toStdString();
    EXPECT_EQ(shared.data->transactionDicts.value(QStringLiteral("TX")).stageChangeDate, kMay2024Micros);

    // 33 dictionaries, each holding the next one twice: 2^33 objects if every reference were copied.
    ArchiveBuilder b;
    // This innermost dictionary and 32 turns of the loop make the 33. It can be reached by 2^32
    // paths, yet the file stays small, as each turn adds only four objects: two key strings, a
    // class and the dictionary.
    uint64_t deeper = b.dictionary({});
    for (int level = 1; level < 33; ++level)
        deeper = b.dictionary({{b.string("a"), deeper}, {b.string("b"), deeper}});
    const DecodeResult expanding = decode(b.archive(deeper));
    EXPECT_FALSE(expanding.data);
    // Checks the wording as well, so that a refusal for some other reason does not pass for the
    // limit on expansion.
    EXPECT_TRUE(expanding.error.contains(QStringLiteral("expand"))) << expanding.error.toStdString();
}

TEST(KeyedArchive, AStringKeepsItsU0000)
{
    // libplist builds no such string, so the file comes from the fuzz corpus that keeps it.
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/fuzz/corpus/fuzz_userdata_file/keyed_archive_nul_in_utf16_string"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DecodeResult decoded = decode(file.readAll());
    ASSERT_TRUE(decoded.data) << decoded.error.toStdString();
    // The length 11 counts bytes: 7 for Bezahlt, 2 for the umlaut, 1 for the NUL and 1 for the
    // exclamation mark. Without it the expected text would end at the NUL, and a reader that cut
    // the string there would pass.
    EXPECT_EQ(decoded.data->transactionDicts.value(QStringLiteral("8AB12345CD678901E")).stage,
              QString::fromUtf8("Bezahlt\xC3\xA4\0!", 11));
}

TEST(KeyedArchive, TheBackupReadsAnOldFileAndWritesItInItsOwnFormThatReadsBackTheSame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QuorvelUserData.data"));
    {
        // The inner scope closes the file, so that its bytes are on disk before the backup reads
        // them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(validArchive());
    }
    // The backup gets a function that returns the path, not the path itself. The old archive has
    // to be readable without any separate loading call.
    QVUserDataBackup backup([path] { return path; });
    EXPECT_TRUE(backup.readError().isEmpty()) << backup.readError().toStdString();
    ASSERT_TRUE(backup.transactionDictForTransactionID(QStringLiteral("8AB12345CD678901E")).has_value());
    ASSERT_TRUE(backup.save());
    // Saving went to the same path, so a second backup object reads the new file from disk instead
    // of showing what the first one still holds in memory.
    QVUserDataBackup reread([path] { return path; });
    EXPECT_EQ(reread.userData(), backup.userData());
}

// Thousands of records laid out as the platform's archiver writes them (classes, keys and stages
// shared by every record), read in the order of the file and whole.
TEST(KeyedArchive, ALargeBackupOfAnEarlierInstallationReadsWhole)
{
    // With one record nothing is shared between records; with 2000 the shared classes, keys and
    // stages are referred to again and again, which must not be mistaken for runaway expansion.
    for (int records : {1, 2000}) {
        UserData data = testsupport::sampleUserData(records);
        const DecodeResult decoded = decode(testsupport::keyedArchiveOf(data));
        ASSERT_TRUE(decoded.data) << decoded.error.toStdString();
        // The archive keeps a note's plain text only.
        for (Record& record : data.transactionDicts)
            if (record.note)
                record.note->html.clear();
        // Compares the whole data, so a lost record or a shared value attached to the wrong record
        // fails as well.
        EXPECT_EQ(*decoded.data, data) << records << " records";
    }
}
