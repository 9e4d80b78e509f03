// The JSON unarchiver over untrusted bytes: never a crash, a result or an error but not both,
// and whatever it reads archives again and reads back the same.
#include "kit_extras/json/BWJSONArchiver.h"
#include "kit_extras/json/BWJSONUnarchiver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Item : public BWCoding {
public:
    QString name;
    qint64 count = 0;
    QVariant child;

    QString codingClassName() const override { return QStringLiteral("Item"); }
    void encodeWithCoder(BWJSONArchiver& coder) const override
    {
        coder.encodeObject(name, QStringLiteral("name"));
        coder.encodeInt64(count, QStringLiteral("count"));
        coder.encodeObject(child, QStringLiteral("child"));
    }
};

const BWJSONClassRegistry& registry()
{
    static const BWJSONClassRegistry instance = [] {
        BWJSONClassRegistry r;
        r.registerClass(QStringLiteral("Item"), [](BWJSONUnarchiver& coder) -> BWCodingPtr {
            auto item = std::make_shared<Item>();
            item->name = coder.decodeObjectForKey(QStringLiteral("name")).toString();
            item->count = coder.decodeInt64ForKey(QStringLiteral("count"));
            coder.decodeInt32ForKey(QStringLiteral("small"));
            coder.decodeFloatForKey(QStringLiteral("ratio"));
            coder.decodeBoolForKey(QStringLiteral("flag"));
            item->child = coder.decodeObjectForKey(QStringLiteral("child"));
            return item;
        });
        return r;
    }();
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const BWJSONUnarchiver::Result result = BWJSONUnarchiver::unarchiveObjectWithData(input, registry(), 1 << 20);
    if (result.error && result.object.isValid())
        std::abort();
    if (result.error || !result.object.isValid())
        return 0;
    const std::optional<QByteArray> again = BWJSONArchiver::archivedDataWithRootObject(result.object);
    if (!again)
        return 0; // e.g. a number the archiver will not write
    const BWJSONUnarchiver::Result back = BWJSONUnarchiver::unarchiveObjectWithData(*again, registry());
    if (back.error)
        std::abort();
    // Objects compare by identity, so compare what the two archive to.
    if (BWJSONArchiver::archivedDataWithRootObject(back.object) != again)
        std::abort();
    return 0;
}
