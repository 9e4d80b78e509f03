/*
 * Decides whether a binary property list can be read and expanded within given limits, and returns
 * the reason when it cannot, or an empty string. The trailer is validated first, because its field
 * widths and object count govern the later reads. Then the collections are walked depth first from
 * the top object on an explicit stack, which checks bounds, cycles and depth while summing what
 * copying shared objects would cost. A finished collection's cost is kept and reused at later
 * references, and the totals are held against the limits at the end. Objects that the top does not
 * reach are not examined.
 */
#include "platform/BinaryPropertyListCheck.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr std::uint64_t kHeaderLength = 8;
constexpr std::uint64_t kTrailerLength = 32;

// Object kinds, the high nibble of an object's marker byte.
enum Kind : std::uint8_t {
    kSimple = 0x0, // null, false, true, fill
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAsciiString = 0x5,
    kUtf16String = 0x6,
    kUid = 0x8,
    kArray = 0xA,
    kDictionary = 0xD,
};

// For scalars of fixed form, count is just the marker's low nibble. content is the file offset
// just past the marker and any separate length.
struct Object {
    std::uint8_t kind = 0;
    std::uint64_t count = 0; // elements, bytes or characters, by kind
    std::uint64_t content = 0;
};

class Walker {
public:
    Walker(const QByteArray& bytes, const BinaryPropertyListLimits& limits)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())), m_size(std::uint64_t(bytes.size())),
          m_limits(limits)
    {
    }

    QString run()
    {
        if (!readTrailer())
            return m_why;
        // readTrailer() has bounded the object count by the room in the offset table, so these
        // tables stay in proportion to the file.
        m_state.assign(m_objectCount, State::Unseen);
        m_keyChecked.assign(m_objectCount, false);
        m_done.assign(m_objectCount, Expansion{});
        const std::optional<Expansion> top = expandTop();
        if (!top)
            return m_why;
        // Written without shared collections, a list builds one object per reference and its top
        // object; a shared collection is copied at every reference. A small multiple of that, and
        // never more than the program can afford.
        const std::uint64_t spelledOut = m_references + 1;
        // Dividing first keeps the product from wrapping. With a factor of 4, 10 references and an
        // allowance of 100, the budget is 4 * 11 + 100 = 144 objects, or maxObjects if that is
        // less.
        const std::uint64_t multiple = m_limits.expansionFactor > kCap / spelledOut ? kCap : m_limits.expansionFactor * spelledOut;
        const std::uint64_t budget =
            std::min(m_limits.maxObjects, saturated(multiple + std::min(m_limits.expansionAllowance, kCap)));
        if (top->objects > budget) {
            fail(QStringLiteral("its shared objects expand to more than %1 objects").arg(budget));
            return m_why;
        }
        if (top->contentBytes > m_limits.maxContentBytes) {
            fail(QStringLiteral("its shared strings and data expand to more than %1 bytes").arg(m_limits.maxContentBytes));
            return m_why;
        }
        return {};
    }

private:
    // What an object costs once libplist has copied every shared object in it at each reference.
    struct Expansion {
        std::uint64_t objects = 0;
        std::uint64_t contentBytes = 0; // of strings and data, as libplist holds them
        int height = 0;                 // collections nested in it, itself included
    };
    enum class State : std::uint8_t { Unseen, Open, Done };

    // A collection being walked. references is the file offset of its first reference, count its
    // items or dictionary entries, and next the one to visit next. sum starts at one object, the
    // collection itself.
    struct Frame {
        std::uint64_t index;
        std::uint64_t references;
        std::uint64_t count;
        std::uint64_t next;
        bool dictionary;
        Expansion sum;
    };

    // Counts stop far above any limit, so that sums of copies never wrap.
    static constexpr std::uint64_t kCap = std::uint64_t(1) << 62;
    // Two capped values add up to at most 2^63, which still fits in 64 bits, so add() can cap
    // after adding.
    static std::uint64_t saturated(std::uint64_t value) { return std::min(value, kCap); }
    static void add(Expansion& sum, const Expansion& more)
    {
        sum.objects = saturated(sum.objects + more.objects);
        sum.contentBytes = saturated(sum.contentBytes + more.contentBytes);
        sum.height = std::max(sum.height, more.height);
    }

    // Every collection is walked once; one referred to again adds what it was found to cost. Linear
    // in the size of the file, whatever the sharing.
    std::optional<Expansion> expandTop()
    {
        // A scalar top object is summed by reach() at once and leaves the stack empty, so the loop
        // does not run. For an array that refers twice to one array of 3 integers, the inner costs
        // 1 + 3 = 4 objects and the outer 1 + 4 + 4 = 9.
        Expansion top;
        if (!reach(m_top, top))
            return std::nullopt;
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            if (frame.next == frame.count) {
                // A copy, because pop_back() destroys the frame while its total is still owed to
                // the parent, or to top for the outermost collection.
                Expansion done = frame.sum;
                done.height += 1;
                m_done[frame.index] = done;
                m_state[frame.index] = State::Done;
                m_stack.pop_back();
                add(m_stack.empty() ? top : m_stack.back().sum, done);
                continue;
            }
            // Advanced before the value is reached, so the walk resumes at the following item once
            // a nested collection is finished.
            const std::uint64_t i = frame.next++;
            std::optional<std::uint64_t> value;
            if (frame.dictionary) {
                const auto key = reference(frame.references + i * m_refSize);
                if (!key || !checkKey(*key, frame.sum))
                    return std::nullopt;
                value = reference(frame.references + (frame.count + i) * m_refSize);
            } else {
                value = reference(frame.references + i * m_refSize);
            }
            // frame is not used past here: reaching may grow the stack.
            if (!value || !reach(*value, m_stack.back().sum))
                return std::nullopt;
        }
        return top;
    }

    // Adds a scalar, or a collection walked before, to the sum at once; starts walking a new collection.
    bool reach(std::uint64_t index, Expansion& sum)
    {
        // Open objects are the ones on the stack, so meeting one again closes a cycle that would
        // expand without end.
        if (m_state[index] == State::Open)
            return fail(QStringLiteral("an object contains itself"));
        if (m_state[index] == State::Done) {
            // A collection that fitted at its first reference may be too deep at another. With
            // maxDepth 5 and 3 open collections, a height of 2 passes and a height of 3 fails.
            if (m_stack.size() + std::size_t(m_done[index].height) > std::size_t(m_limits.maxDepth))
                return fail(QStringLiteral("the objects are nested too deeply"));
            add(sum, m_done[index]);
            return true;
        }
        const auto found = object(index);
        if (!found)
            return false;
        // Scalars stay Unseen and are decoded again at each reference; with no children they need
        // no frame.
        if (found->kind != kArray && found->kind != kDictionary) {
            add(sum, Expansion{1, contentBytes(*found), 0});
            return true;
        }
        if (m_stack.size() >= std::size_t(m_limits.maxDepth))
            return fail(QStringLiteral("the objects are nested too deeply"));
        m_state[index] = State::Open;
        // Runs once per collection, however often it is shared. Doubling cannot wrap, because
        // object() has refused larger dictionary counts.
        m_references = saturated(m_references + (found->kind == kDictionary ? 2 * found->count : found->count));
        // sum may refer into the stack, which this push can move, so it must not be touched
        // afterwards. The parent receives the new collection's cost when its frame closes.
        m_stack.push_back(Frame{index, found->content, found->count, 0, found->kind == kDictionary, Expansion{1, 0, 0}});
        return true;
    }

    static std::uint64_t contentBytes(const Object& object)
    {
        switch (object.kind) {
        case kData:
        case kAsciiString:
            return object.count;
        case kUtf16String:
            // An upper bound: one unit needs at most 3 bytes, and a surrogate pair needs 4 for its
            // two units.
            return saturated(3 * object.count); // as UTF-8
        default:
            return 0;
        }
    }

    // Returns false so that a bool caller can report and stop in one statement; callers returning
    // an optional call it and then return nullopt.
    bool fail(const QString& why)
    {
        m_why = QStringLiteral("damaged binary property list: %1").arg(why);
        return false;
    }

    std::uint64_t readUInt(std::uint64_t at, std::uint64_t length) const
    {
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < length; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    bool readTrailer()
    {
        // Room for the header, the trailer and at least one byte between them; it also keeps the
        // subtraction below from wrapping.
        if (m_size < kHeaderLength + kTrailerLength + 1)
            return fail(QStringLiteral("too short"));
        const std::uint64_t trailer = m_size - kTrailerLength;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        m_objectCount = readUInt(trailer + 8, 8);
        m_top = readUInt(trailer + 16, 8);
        m_tableStart = readUInt(trailer + 24, 8);
        // Must come before the table check, which divides by m_offsetSize. Widths above 8 would
        // not fit the 64-bit results of readUInt().
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail(QStringLiteral("the sizes of offsets or references are out of range"));
        if (m_objectCount == 0 || m_top >= m_objectCount)
            return fail(QStringLiteral("the top object is out of range"));
        // The start is compared with the trailer before subtracting. With the table at 100, the
        // trailer at 160 and 2-byte offsets, at most 30 objects fit.
        if (m_tableStart < kHeaderLength + 1 || m_tableStart > trailer ||
            m_objectCount > (trailer - m_tableStart) / m_offsetSize)
            return fail(QStringLiteral("the offset table is out of range"));
        return true;
    }

    std::optional<std::uint64_t> reference(std::uint64_t at)
    {
        // The read itself needs no bounds check: object() has already confirmed that the
        // collection's whole run of references ends before the offset table.
        const std::uint64_t index = readUInt(at, m_refSize);
        if (index >= m_objectCount) {
            fail(QStringLiteral("an object reference is out of range"));
            return std::nullopt;
        }
        return index;
    }

    // The object's marker, and that its content lies between the header and the offset table.
    std::optional<Object> object(std::uint64_t index)
    {
        // Needs an index below m_objectCount, which readTrailer() ensures for the top object and
        // reference() for the others.
        const std::uint64_t offset = readUInt(m_tableStart + index * m_offsetSize, m_offsetSize);
        if (offset < kHeaderLength || offset >= m_tableStart) {
            fail(QStringLiteral("an object offset is out of range"));
            return std::nullopt;
        }
        const std::uint8_t marker = m_data[offset];
        Object out{std::uint8_t(marker >> 4), std::uint64_t(marker & 0x0F), offset + 1};
        // content never passes m_tableStart, so the subtraction cannot wrap, and dividing avoids
        // an overflowing product. With 10 bytes left, 5 UTF-16 units fit and 6 do not. out is
        // captured by reference, so later calls see content moved past a separate length.
        const auto outside = [&](std::uint64_t units, std::uint64_t unitLength) {
            return units > (m_tableStart - out.content) / unitLength;
        };
        const bool counted = out.kind == kData || out.kind == kAsciiString || out.kind == kUtf16String ||
                             out.kind == kArray || out.kind == kDictionary;
        if (counted && out.count == 0x0F) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (outside(1, 1) || (m_data[out.content] & 0xF0) != 0x10 || (m_data[out.content] & 0x0F) > 3) {
                fail(QStringLiteral("an object's length is unreadable"));
                return std::nullopt;
            }
            const std::uint64_t length = std::uint64_t(1) << (m_data[out.content] & 0x0F);
            // The length's own bytes must fit before they are read; content moves past them only
            // afterwards.
            if (outside(1 + length, 1)) {
                fail(QStringLiteral("an object's length is unreadable"));
                return std::nullopt;
            }
            out.count = readUInt(out.content + 1, length);
            out.content += 1 + length;
        }
        bool fits = true;
        switch (out.kind) {
        case kSimple:
            fits = out.count == 0x0 || out.count == 0x8 || out.count == 0x9 || out.count == 0xF;
            break;
        case kInteger:
            // The nibble is a power of two, so 4 allows integers of 16 bytes.
            fits = out.count <= 4 && !outside(std::uint64_t(1) << out.count, 1);
            break;
        case kReal:
            fits = (out.count == 2 || out.count == 3) && !outside(std::uint64_t(1) << out.count, 1);
            break;
        case kDate:
            fits = out.count == 3 && !outside(8, 1);
            break;
        case kData:
        case kAsciiString:
            fits = !outside(out.count, 1);
            break;
        case kUtf16String:
            fits = !outside(out.count, 2);
            break;
        case kUid:
            fits = !outside(out.count + 1, 1);
            break;
        case kArray:
            fits = !outside(out.count, m_refSize);
            break;
        case kDictionary:
            // The first test keeps 2 * count from wrapping to a small number that would seem to
            // fit. Each entry takes two references, key and value.
            fits = out.count <= std::uint64_t(-1) / 2 && !outside(2 * out.count, m_refSize);
            break;
        default:
            fail(QStringLiteral("an object of unknown kind"));
            return std::nullopt;
        }
        if (!fits) {
            fail(QStringLiteral("an object does not fit in the file"));
            return std::nullopt;
        }
        return out;
    }

    // libplist asserts on a key with U+0000 in it, and offers no getter that takes a key's length.
    bool checkKey(std::uint64_t index, Expansion& sum)
    {
        const auto key = object(index);
        if (!key)
            return false;
        // Added before the early return, since a shared key costs a copy at each use although its
        // characters are scanned only once.
        add(sum, Expansion{1, contentBytes(*key), 0});
        if (m_keyChecked[index])
            return true;
        m_keyChecked[index] = true;
        if (key->kind == kAsciiString) {
            if (std::find(m_data + key->content, m_data + key->content + key->count, 0) != m_data + key->content + key->count)
                return fail(QStringLiteral("a dictionary key holds U+0000"));
            return true;
        }
        if (key->kind == kUtf16String) {
            for (std::uint64_t i = 0; i < key->count; ++i)
                if (readUInt(key->content + 2 * i, 2) == 0)
                    return fail(QStringLiteral("a dictionary key holds U+0000"));
            return true;
        }
        return fail(QStringLiteral("a dictionary key is not a string"));
    }

    // Borrowed from the caller's byte array, which must outlive the walker.
    const unsigned char* m_data;
    std::uint64_t m_size;
    BinaryPropertyListLimits m_limits;
    std::uint64_t m_offsetSize = 0;
    std::uint64_t m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_tableStart = 0;
    std::uint64_t m_references = 0; // in the collections reached
    // This table and the next two are indexed by object number; an m_done entry means something
    // only once the state is Done.
    std::vector<State> m_state;
    std::vector<Expansion> m_done;
    std::vector<bool> m_keyChecked;
    std::vector<Frame> m_stack;
    QString m_why;
};

} // namespace

QString binaryPropertyListDamage(const QByteArray& bytes, const BinaryPropertyListLimits& limits)
{
    // A new Walker for each call, because run() does not reset the reference count or the stack.
    return Walker(bytes, limits).run();
}

} // namespace platform
