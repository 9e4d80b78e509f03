/*
 * Makes sample user data and writes such data as a keyed archive in binary property list form.
 * keyedArchiveOf walks the records and hands them to an Archiver, which gives each archived object
 * a number and has its BinaryListWriter append the bytes. Two kinds of number run side by side:
 * 32-bit values are positions in the list's offset table, 64-bit ones are places in "$objects",
 * and the second become references only through uid(). Containers get their number early through
 * reserve() and their content later through fill(); archive() comes last and uses the writer up.
 */
#include "tests/support/store/UserDataSamples.h"

#include <QtCore/QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace testsupport {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the archive's reference date.
constexpr double kReferenceDateOffset = 978307200.0;

// Writes a binary property list object by object, children before the collections that hold them,
// with equal strings and UIDs written once as the platform's writer does. libplist's own writer takes
// minutes for a list of millions of objects.
class BinaryListWriter {
public:
    // The header is in the buffer from the start because offsets count from the beginning of the
    // file; the first object lies at offset 8.
    BinaryListWriter() : m_out("bplist00") {}

    std::uint32_t string(const QString& text)
    {
        if (auto it = m_strings.constFind(text); it != m_strings.cend())
            return *it;
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // The count is in characters for ASCII and in UTF-16 units otherwise, so text.size() suits
        // both; a character outside the basic plane counts as two.
        const std::uint32_t index = begin(ascii ? 0x5 : 0x6, std::uint64_t(text.size()));
        if (ascii) {
            m_out += text.toLatin1();
        } else {
            for (QChar c : text) {
                m_out += char(c.unicode() >> 8);
                m_out += char(c.unicode() & 0xFF);
            }
        }
        m_strings.insert(text, index);
        return index;
    }
    std::uint32_t real(double value)
    {
        const std::uint32_t index = next();
        // The low half of the marker is the power of two of the length: 3 stands for 2^3 = 8
        // bytes, here and in integer().
        m_out += char(0x23);
        bigEndian(std::bit_cast<std::uint64_t>(value), 8);
        return index;
    }
    std::uint32_t integer(std::uint64_t value)
    {
        const std::uint32_t index = next();
        m_out += char(0x13);
        bigEndian(value, 8);
        return index;
    }
    std::uint32_t uid(std::uint64_t value)
    {
        if (auto it = m_uids.constFind(value); it != m_uids.cend())
            return *it;
        const std::uint32_t index = next();
        // For a UID the low half is the length less one, so 3 announces the four bytes that
        // follow. Numbers must therefore fit in 32 bits.
        m_out += char(0x83);
        bigEndian(value, 4);
        m_uids.insert(value, index);
        return index;
    }
    std::uint32_t array(const std::vector<std::uint32_t>& items)
    {
        const std::uint32_t index = begin(0xA, items.size());
        // References are four bytes wide here and in dictionary(), which must agree with the
        // reference size finish() puts in the trailer.
        for (std::uint32_t item : items)
            bigEndian(item, 4);
        return index;
    }
    std::uint32_t dictionary(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
    {
        const std::uint32_t index = begin(0xD, entries.size());
        // The format wants all key references first, then all values in the same order; the count
        // in the marker is that of the pairs.
        for (const auto& entry : entries)
            bigEndian(entry.first, 4);
        for (const auto& entry : entries)
            bigEndian(entry.second, 4);
        return index;
    }

    QByteArray finish(std::uint32_t top)
    {
        // The table's offset is taken before the table itself is appended. The trailer is 32
        // bytes: 6 unused, 2 sizes, then three eight-byte numbers for the object count, the top
        // object and the table. The buffer is moved out, so this is the writer's last call.
        const std::uint64_t table = std::uint64_t(m_out.size());
        for (std::uint64_t offset : m_offsets)
            bigEndian(offset, 8);
        m_out += QByteArray(6, '\0');
        m_out += char(8); // offset size
        m_out += char(4); // reference size
        bigEndian(m_offsets.size(), 8);
        bigEndian(top, 8);
        bigEndian(table, 8);
        return std::move(m_out);
    }

private:
    std::uint32_t next()
    {
        // Records the current end of the buffer as the object's start, so it must run before the
        // first byte of the object and after its children are complete.
        m_offsets.push_back(std::uint64_t(m_out.size()));
        return std::uint32_t(m_offsets.size() - 1);
    }
    std::uint32_t begin(int kind, std::uint64_t count)
    {
        const std::uint32_t index = next();
        // Counts up to 14 fit in the marker: a 3-character ASCII string starts with 0x53. A count
        // of 20 becomes 0x5F, 0x13 and eight bytes ending in 0x14.
        if (count < 15) {
            m_out += char(kind << 4 | int(count));
        } else {
            m_out += char(kind << 4 | 0xF);
            m_out += char(0x13);
            bigEndian(count, 8);
        }
        return index;
    }
    void bigEndian(std::uint64_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            m_out += char((value >> (8 * i)) & 0xFF);
    }

    QByteArray m_out;
    std::vector<std::uint64_t> m_offsets;
    QHash<QString, std::uint32_t> m_strings;
    QHash<std::uint64_t, std::uint32_t> m_uids;
};

// Lays out objects as the platform's keyed archiver does: "$objects" numbered from 1 ("$null" is 0),
// each class once, each object referred to by its number.
class Archiver {
public:
    // "$null" takes number 0 in "$objects" and is also object 0 of the list. Added objects are
    // thus numbered from 1, which leaves 0 free to mean "not made yet" in m_attributes.
    Archiver() { m_objects.push_back(m_list.string(QStringLiteral("$null"))); }

    std::uint64_t add(std::uint32_t item)
    {
        m_objects.push_back(item);
        return m_objects.size() - 1;
    }
    // Strings met again (keys, stages) are archived once.
    std::uint64_t sharedString(const QString& text)
    {
        if (auto it = m_shared.constFind(text); it != m_shared.cend())
            return *it;
        const std::uint64_t uid = add(m_list.string(text));
        m_shared.insert(text, uid);
        return uid;
    }
    // Gives a new number each time, even for equal texts, though the list still holds their
    // characters once.
    std::uint64_t string(const QString& text) { return add(m_list.string(text)); }
    std::uint64_t date(std::int64_t microseconds)
    {
        // Archived dates are seconds from the reference date as a double: 1714564800000000
        // microseconds become 1714564800 - 978307200 = 736257600.
        return add(object("NSDate", {{key("NS.time"), m_list.real(double(microseconds) / 1e6 - kReferenceDateOffset)}}));
    }
    std::uint64_t attributedString(const QString& text)
    {
        // One font and one attribute dictionary are made at the first text and shared by those
        // that follow.
        if (!m_attributes) {
            const std::uint64_t font = add(object("NSFont", {{key("NSName"), m_list.uid(sharedString(QStringLiteral("Helvetica")))},
                                                             {key("NSSize"), m_list.real(13.0)}}));
            m_attributes = dictionary({{sharedString(QStringLiteral("NSFont")), font}}, "NSDictionary");
        }
        return add(object("NSMutableAttributedString", {{key("NSString"), m_list.uid(string(text))},
                                                        {key("NSAttributes"), m_list.uid(m_attributes)}}));
    }
    std::uint64_t dictionary(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries,
                             const char* className = "NSMutableDictionary")
    {
        return add(dictionaryObject(entries, className));
    }
    // A slot numbered before what it holds, as the archiver numbers a container first.
    std::uint64_t reserve() { return add(0); }
    void fill(std::uint64_t uid, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries)
    {
        // Building the dictionary may append a class to m_objects and move its storage. Assignment
        // evaluates the right side first since C++17, so the slot is looked up only afterwards.
        m_objects[uid] = dictionaryObject(entries, "NSMutableDictionary");
    }

    QByteArray archive(std::uint64_t rootUid)
    {
        // Writes m_objects as it stands, so every reserved slot must be filled by now; one left at
        // its placeholder 0 would read as "$null".
        const std::uint32_t objects = m_list.array(m_objects);
        const std::uint32_t top = m_list.dictionary({{key("root"), m_list.uid(rootUid)}});
        const std::uint32_t root = m_list.dictionary({{key("$version"), m_list.integer(100000)},
                                                      {key("$archiver"), m_list.string(QStringLiteral("NSKeyedArchiver"))},
                                                      {key("$top"), top},
                                                      {key("$objects"), objects}});
        return m_list.finish(root);
    }

private:
    std::uint32_t key(const char* text) { return m_list.string(QString::fromLatin1(text)); }
    std::uint32_t object(const char* className, std::vector<std::pair<std::uint32_t, std::uint32_t>> entries)
    {
        // klass() may add the class to "$objects" on its first use, so a call here can take up a
        // number besides the object's own.
        entries.insert(entries.begin(), {key("$class"), m_list.uid(klass(className))});
        return m_list.dictionary(entries);
    }
    std::uint32_t dictionaryObject(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries, const char* className)
    {
        std::vector<std::uint32_t> keys;
        std::vector<std::uint32_t> values;
        // Keys and values go into two parallel arrays; an entry's place is what ties them
        // together.
        for (const auto& [k, v] : entries) {
            keys.push_back(m_list.uid(k));
            values.push_back(m_list.uid(v));
        }
        return object(className, {{key("NS.keys"), m_list.array(keys)}, {key("NS.objects"), m_list.array(values)}});
    }
    std::uint64_t klass(const char* name)
    {
        if (auto it = m_classes.constFind(QLatin1String(name)); it != m_classes.cend())
            return *it;
        // The class chain is the name followed by NSObject, whichever class it is.
        const std::uint32_t chain = m_list.array({m_list.string(QLatin1String(name)), m_list.string(QStringLiteral("NSObject"))});
        const std::uint64_t uid = add(m_list.dictionary({{key("$classname"), m_list.string(QLatin1String(name))},
                                                         {key("$classes"), chain}}));
        m_classes.insert(QLatin1String(name), uid);
        return uid;
    }

    BinaryListWriter m_list;
    std::vector<std::uint32_t> m_objects; // list object of each archived object, by number
    std::uint64_t m_attributes = 0;
    // Both maps give places in "$objects", not positions in the list.
    QHash<QString, std::uint64_t> m_shared;
    QHash<QString, std::uint64_t> m_classes;
};

} // namespace

qv::userdata::UserData sampleUserData(int records)
{
    static const QString stages[] = {QStringLiteral("Paid"), QStringLiteral("Packed"), QStringLiteral("Shipped"),
                                     QStringLiteral("Returned")};
    qv::userdata::UserData data;
    data.transactionDicts.reserve(records);
    const std::int64_t start = 1714564800000000LL; // 2024-05-01
    // The first half of the ID is i times a large odd constant, wrapped to 32 bits and cut to
    // eight digits; the second half is i itself, which keeps IDs distinct. i = 1 gives
    // "54435761X00000001".
    for (int i = 0; i < records; ++i) {
        // 17 characters like PayPal's IDs, in no particular order.
        const QString id = QStringLiteral("%1X%2")
                               .arg(std::uint32_t(i) * 2654435761u % 100000000u, 8, 10, QLatin1Char('0'))
                               .arg(i, 8, 10, QLatin1Char('0'));
        qv::userdata::Record record;
        // Records lie 61.000123 seconds apart, so their times have a microsecond part that a
        // reader working in whole seconds would lose.
        const std::int64_t when = start + std::int64_t(i) * 61'000'123;
        // Three of four records have a note, and every eighth an HTML form as well; those with i %
        // 4 == 3 have only the stage "Returned".
        if (i % 4 != 3) {
            record.note = QVAttributedText{QStringLiteral("Order %1: ship by courier, invoice sent \u2714").arg(i),
                                           i % 8 == 0 ? QStringLiteral("<b>Order %1</b>").arg(i) : QString()};
            record.noteChangeDate = when;
        }
        record.stage = stages[i % 4];
        record.stageChangeDate = when + 5'000'000;
        // The stage date is the later of a record's two dates, so it alone decides the newest.
        // With no records the field keeps its default.
        data.dateOfNewestInformation = std::max(data.dateOfNewestInformation, when + 5'000'000);
        data.transactionDicts.insert(id, record);
    }
    return data;
}

QByteArray keyedArchiveOf(const qv::userdata::UserData& data)
{
    Archiver a;
    // Root and the record dictionary take numbers 1 and 2 and the first record 3, ahead of their
    // contents.
    const std::uint64_t root = a.reserve();
    const std::uint64_t records = a.reserve();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> recordEntries;
    recordEntries.reserve(std::size_t(data.transactionDicts.size()));
    for (auto it = data.transactionDicts.cbegin(); it != data.transactionDicts.cend(); ++it) {
        const qv::userdata::Record& r = it.value();
        const std::uint64_t record = a.reserve();
        std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
        // A field that is not set gets no entry at all. Only the note's plain string is archived,
        // not its HTML form.
        if (r.note)
            entries.emplace_back(a.sharedString(QStringLiteral("note")), a.attributedString(r.note->string));
        if (r.noteChangeDate)
            entries.emplace_back(a.sharedString(QStringLiteral("noteChangeDate")), a.date(*r.noteChangeDate));
        if (r.stage)
            entries.emplace_back(a.sharedString(QStringLiteral("stage")), a.sharedString(*r.stage));
        if (r.stageChangeDate)
            entries.emplace_back(a.sharedString(QStringLiteral("stageChangeDate")), a.date(*r.stageChangeDate));
        a.fill(record, entries);
        // Transaction IDs differ from one another, so they skip the lookup for shared strings.
        recordEntries.emplace_back(a.string(it.key()), record);
    }
    // The outer dictionaries are filled last, once the numbers of what they hold are known.
    a.fill(records, recordEntries);
    a.fill(root, {{a.sharedString(QStringLiteral("dateOfNewestInformation")), a.date(data.dateOfNewestInformation)},
                  {a.sharedString(QStringLiteral("transactionDicts")), records}});
    return a.archive(root);
}

} // namespace testsupport
