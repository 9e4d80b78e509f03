// Property lists (XML and binary) to and from Qt values, through libplist.
#include "platform/UserDefaults.h"

#include "platform/BinaryPropertyListCheck.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>
#include <QtCore/QXmlStreamReader>

#include <plist/plist.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace platform {

namespace {

// libplist counts dates in seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;
// Deeper nesting than this is no property list we write or read on purpose.
constexpr int kMaxDepth = 256;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter {
    void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, MallocDeleter>;

bool toVariant(plist_t node, int depth, QVariant* out, QString* error)
{
    if (depth > kMaxDepth) {
        *error = QStringLiteral("the property list is nested too deeply");
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        *out = bool(value);
        return true;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Negative integers are kept in two's complement.
        *out = qint64(value);
        return true;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        *out = value;
        return true;
    }
    case PLIST_STRING: {
        // By length: libplist's copying getter aborts on a string with a NUL byte inside.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        *out = QString::fromUtf8(text ? text : "", text ? qsizetype(length) : 0);
        return true;
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        CString value(raw);
        *out = QByteArray(value.get(), qsizetype(length));
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Binary dates are doubles, so the microseconds may come back as ...999: round to the millisecond.
        const qint64 ms = (kReferenceDateUnixSeconds + sec) * 1000 + qRound64(usec / 1000.0);
        *out = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        return true;
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        *out = quint64(value);
        return true;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        // By iterator: an array read from a binary list is a linked list, which an index walks from
        // its start at every item.
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        for (;;) {
            plist_t element = nullptr;
            plist_array_next_item(node, iter, &element);
            if (!element)
                break;
            QVariant item;
            if (!toVariant(element, depth + 1, &item, error)) {
                std::free(iter);
                return false;
            }
            list.append(std::move(item));
        }
        std::free(iter);
        *out = std::move(list);
        return true;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &value);
            CString key(rawKey);
            if (!value)
                break;
            QVariant item;
            if (!toVariant(value, depth + 1, &item, error)) {
                std::free(iter);
                return false;
            }
            map.insert(QString::fromUtf8(key ? key.get() : ""), item);
        }
        std::free(iter);
        *out = map;
        return true;
    }
    default:
        *error = QStringLiteral("the property list holds a value of unknown type");
        return false;
    }
}

// Null for values a property list cannot hold (invalid, null): such entries are left out.
plist_t fromVariant(const QVariant& value, int depth)
{
    if (depth > kMaxDepth || !value.isValid() || value.typeId() == QMetaType::Nullptr)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime date = value.typeId() == QMetaType::QDate
            ? value.toDate().startOfDay(QTimeZone::utc())
            : value.toDateTime();
        if (!date.isValid())
            return nullptr;
        const qint64 ms = date.toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000;
        qint64 sec = ms / 1000;
        qint64 msRest = ms % 1000;
        if (msRest < 0) {
            sec -= 1;
            msRest += 1000;
        }
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(sec), int32_t(msRest * 1000));
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.typeId() == QMetaType::QVariantMap ? value.toMap() : [&] {
            QVariantMap m;
            const QVariantHash hash = value.toHash();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        }();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (plist_t item = fromVariant(it.value(), depth + 1))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), item);
        }
        return dict;
    }
    default:
        break;
    }
    if (value.canConvert<QVariantList>()) {
        plist_t array = plist_new_array();
        const QVariantList list = value.toList();
        for (const QVariant& element : list) {
            if (plist_t item = fromVariant(element, depth + 1))
                plist_array_append_item(array, item);
        }
        return array;
    }
    if (value.canConvert<QString>())
        return plist_new_string(value.toString().toUtf8().constData());
    return nullptr;
}

// libplist reads the text of <real> with atof, so under a locale whose decimal separator is a comma
// "0.02" would read as 0: XML lists are read in the C locale, on this thread only.
class CNumericLocaleScope {
public:
    CNumericLocaleScope()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (c)
            m_previous = uselocale(c);
    }
    ~CNumericLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

bool isPlainReal(QStringView text)
{
    QByteArray latin = text.trimmed().toLatin1();
    if (latin.startsWith('+') && !latin.startsWith("+-"))
        latin.remove(0, 1); // from_chars takes no plus sign
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    if (begin == end)
        return false;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ptr == end && (ec == std::errc() || ec == std::errc::result_out_of_range);
}

// libplist takes whatever leads a <real> that reads as a number and 0 for the rest, so "0,02" or
// "n/a" would come back as a number: such a list is refused instead. The scan stops where the
// document stops being XML to Qt; libplist judges the rest.
QString xmlRealDamage(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"real")
            continue;
        const qint64 line = xml.lineNumber();
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (xml.hasError())
            break;
        if (!isPlainReal(text))
            return QStringLiteral("line %1: the real \"%2\" is no number").arg(line).arg(text.left(40));
    }
    return {};
}

} // namespace

QVariant readPropertyListData(const QByteArray& bytes, QString* error)
{
    QString ignored;
    QString& message = error ? *error : ignored;
    message.clear();
    if (bytes.isEmpty()) {
        message = QStringLiteral("the data is empty, not a property list");
        return {};
    }
    if (bytes.size() > std::numeric_limits<int32_t>::max()) {
        message = QStringLiteral("the data is too large for a property list");
        return {};
    }
    if (bytes.startsWith("bplist00")) {
        // Keys are read without their length (libplist has no such getter for them), so a key
        // with a NUL inside is refused here, as is a file that would expand beyond reason.
        message = binaryPropertyListDamage(bytes);
        if (!message.isEmpty())
            return {};
    } else {
        message = xmlRealDamage(bytes);
        if (!message.isEmpty())
            return {};
    }
    plist_t raw = nullptr;
    {
        const CNumericLocaleScope cLocale;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &raw);
    }
    PlistPtr root(raw);
    if (!root) {
        message = QStringLiteral("the data is no property list (neither XML nor binary)");
        return {};
    }
    QVariant value;
    if (!toVariant(root.get(), 0, &value, &message))
        return {};
    return value;
}

QVariant readPropertyList(const QString& path, QString* error)
{
    QString ignored;
    QString& message = error ? *error : ignored;
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        message = QStringLiteral("%1: no such file").arg(path);
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    QVariant value = readPropertyListData(bytes, &message);
    if (!message.isEmpty())
        message = QStringLiteral("%1: %2").arg(path, message);
    return value;
}

QByteArray writeXmlPropertyList(const QVariant& value)
{
    PlistPtr root(fromVariant(value, 0));
    if (!root)
        return {};
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray result(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return result;
}

} // namespace platform

namespace platform {

QByteArray writeBinaryPropertyList(const QVariant& value)
{
    PlistPtr root(fromVariant(value, 0));
    if (!root)
        return {};
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    QByteArray result(bin, qsizetype(length));
    plist_to_bin_free(bin);
    return result;
}

} // namespace platform
