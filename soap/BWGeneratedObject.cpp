/*
 * Turns the declared fields of each type into a descriptor table, and stores the values of each
 * object in slots that index this table. A table starts with the supertype's descriptors, so an
 * inherited field has the same slot in the type and in its subtypes. The name and type queries
 * scan the table, which is built on first use and then left unchanged. Objects guard their slots
 * with a mutex of their own, and the text readers at the end turn document text into the number
 * kinds.
 */
#include "soap/BWGeneratedObject.h"

#include "platform/Assert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <cstring>

namespace {

QString lessRef(const QString& name)
{
    // The size check leaves a field called just "Ref" as it is, while "itemCountRef" becomes
    // "itemCount".
    if (name.size() >= 4 && name.endsWith(QLatin1String("Ref")))
        return name.left(name.size() - 3);
    return name;
}

QString kindName(BWFieldKind kind)
{
    switch (kind) {
    case BWFieldKind::Text:
        return QStringLiteral("text");
    case BWFieldKind::Date:
        return QStringLiteral("date");
    case BWFieldKind::Double:
    case BWFieldKind::Bool:
    case BWFieldKind::Int64:
        return QStringLiteral("number");
    case BWFieldKind::ObjectList:
    case BWFieldKind::TextList:
        return QStringLiteral("list");
    // Gives a null string; buildTable uses the nested type's own name for this kind.
    case BWFieldKind::Object:
        break;
    }
    return {};
}

// The result points into the map, so the map must outlive it unchanged.
const QString* lookup(const QList<std::pair<QString, QString>>& map, const QString& key)
{
    for (const auto& [k, v] : map)
        if (k == key)
            return &v;
    return nullptr;
}

} // namespace

// ---- BWTypeInfo ---------------------------------------------------------------------------------

BWTypeInfo::BWTypeInfo(const Declaration& declaration) : m_decl(declaration) {}

bool BWTypeInfo::isSubtypeOf(const BWTypeInfo& other) const
{
    // Types are compared by address, which works because each staticType() returns one static
    // instance. A type counts as a subtype of itself.
    for (const BWTypeInfo* t = this; t; t = t->supertype())
        if (t == &other)
            return true;
    return false;
}

// Keys have lost their "Ref", because buildTable looks them up by descriptor name.
QList<std::pair<QString, QString>> BWTypeInfo::specialXMLNames() const
{
    QList<std::pair<QString, QString>> map;
    for (const BWFieldDeclaration& f : m_decl.fields)
        if (f.specialName)
            map.append({lessRef(QString::fromLatin1(f.name)), QString::fromLatin1(f.specialName)});
    if (const BWTypeInfo* super = supertype())
        for (const auto& entry : super->specialXMLNames()) {
            map.removeIf([&entry](const auto& own) { return own.first == entry.first; }); // the supertype wins
            map.append(entry);
        }
    return map;
}

// Keyed by document name, unlike specialXMLNames, so buildTable can query it only once a
// descriptor's xmlName is settled. On equal keys the supertype's entry replaces the own one.
QList<std::pair<QString, QString>> BWTypeInfo::preparsedMultiElementTypes() const
{
    QList<std::pair<QString, QString>> map;
    for (const BWFieldDeclaration& f : m_decl.fields)
        if ((f.kind == BWFieldKind::ObjectList || f.kind == BWFieldKind::TextList) && f.specialName && f.itemTypeName)
            map.append({QString::fromLatin1(f.specialName), QString::fromLatin1(f.itemTypeName)});
    if (const BWTypeInfo* super = supertype())
        for (const auto& entry : super->preparsedMultiElementTypes()) {
            map.removeIf([&entry](const auto& own) { return own.first == entry.first; });
            map.append(entry);
        }
    return map;
}

QStringList BWTypeInfo::attributeNames() const
{
    QStringList names;
    for (const BWFieldDeclaration& f : m_decl.fields)
        if (f.attribute)
            names.append(lessRef(QString::fromLatin1(f.name)));
    if (const BWTypeInfo* super = supertype())
        names += super->attributeNames();
    return names;
}

const BWDescriptorTable& BWTypeInfo::parsedProperties() const
{
    if (!m_decl.supertype) {
        // The root type has no schema of its own.
        platform::handleAssertionFailure(__FILE__, __LINE__, "subclass", QStringLiteral("implement in subclasses"));
        return m_table;
    }
    // Threads that arrive during the first build wait for it. Building calls the supertype's
    // parsedProperties, which uses that type's own flag, so the nested call cannot block on this
    // one.
    std::call_once(m_once, [this] { buildTable(); });
    return m_table;
}

void BWTypeInfo::buildTable() const
{
    BWDescriptorTable table;
    const BWTypeInfo* super = supertype();
    // The root is left out because asking it for a table is an assertion failure; its direct
    // subtypes start from an empty table.
    if (super && super->m_decl.supertype)
        table = super->parsedProperties();

    const auto special = specialXMLNames();
    const auto itemTypes = preparsedMultiElementTypes();
    const QStringList attributes = attributeNames();

    for (const BWFieldDeclaration& f : m_decl.fields) {
        BWPropertyDescriptor d;
        d.kind = f.kind;
        d.multi = f.kind == BWFieldKind::ObjectList || f.kind == BWFieldKind::TextList;
        d.type = f.kind == BWFieldKind::Object ? QString::fromLatin1(f.type().nameLatin1()) : kindName(f.kind);
        d.name = lessRef(QString::fromLatin1(f.name));
        if (const QString* s = lookup(special, d.name)) {
            d.xmlName = *s;
        } else {
            // The naming rule for fields without a special name: with uppercaseFirstCharacter set,
            // "itemCountRef" has the name "itemCount" and the element "ItemCount".
            d.xmlName = d.name;
            if (m_decl.uppercaseFirstCharacter && !d.xmlName.isEmpty())
                d.xmlName[0] = d.xmlName[0].toUpper();
            if (d.multi && d.xmlName.endsWith(QLatin1Char('s')))
                d.xmlName.chop(1);
        }
        if (d.multi) {
            const QString* item = lookup(itemTypes, d.xmlName);
            // A list without item type is a broken declaration; its table cannot be built.
            if (!QV_ASSERT(item != nullptr))
                continue;
            d.multiType = *item;
        }
        d.attribute = attributes.contains(d.name);
        if (f.kind == BWFieldKind::Object || f.kind == BWFieldKind::ObjectList)
            d.objectType = &f.type();
        // Continues the supertype's numbering: after two inherited fields the first own field gets
        // slot 2. This must equal the f_ constant that QV_GENERATED_TYPE gives the field, since
        // the accessors use that constant and the generic code uses the slot.
        d.slot = int(table.size());
        d.nameUtf8 = d.name.toUtf8();
        d.xmlNameUtf8 = d.xmlName.toUtf8();
        table.push_back(std::move(d));
    }
    for (const BWFieldDeclaration& f : m_decl.fields) {
        if (f.kind != BWFieldKind::Bool)
            continue;
        const QString view = lessRef(QString::fromLatin1(f.name));
        // Matching is by name over the whole table, so an inherited descriptor of the same name is
        // marked too.
        for (BWPropertyDescriptor& d : table)
            if (d.name == view)
                d.isBool = true;
    }
    // Objects size their values by fieldCount, so a table of another length would no longer line
    // up with the slots.
    QV_ASSERT(int(table.size()) == m_decl.fieldCount);
    m_table = std::move(table);
}

// The value's field comes first and the key's second. An unknown field name reads as a null
// string, so an unknown keyKey would fold all matches into one entry.
QHash<QString, QString> BWTypeInfo::propertiesDictionary(const QString& objectKey, const QString& keyKey,
                                                         bool multiOnly, bool attributesOnly) const
{
    auto field = [](const BWPropertyDescriptor& d, const QString& key) -> QString {
        if (key == QLatin1String("name"))
            return d.name;
        if (key == QLatin1String("xmlName"))
            return d.xmlName;
        if (key == QLatin1String("type"))
            return d.type;
        if (key == QLatin1String("multiType"))
            return d.multiType;
        return {};
    };
    QHash<QString, QString> map;
    // Both flags must match exactly: false selects single elements or non-attributes, it does not
    // turn the filter off.
    for (const BWPropertyDescriptor& d : parsedProperties())
        if (d.multi == multiOnly && d.attribute == attributesOnly)
            map.insert(field(d, keyKey), field(d, objectKey));
    return map;
}

QHash<QString, QString> BWTypeInfo::elements() const
{
    return propertiesDictionary(QStringLiteral("name"), QStringLiteral("xmlName"), false, false);
}
QHash<QString, QString> BWTypeInfo::elementTypes() const
{
    return propertiesDictionary(QStringLiteral("type"), QStringLiteral("xmlName"), false, false);
}
QHash<QString, QString> BWTypeInfo::multiElements() const
{
    return propertiesDictionary(QStringLiteral("name"), QStringLiteral("xmlName"), true, false);
}
QHash<QString, QString> BWTypeInfo::multiElementsTypes() const
{
    return propertiesDictionary(QStringLiteral("multiType"), QStringLiteral("xmlName"), true, false);
}
QHash<QString, QString> BWTypeInfo::attributeKeys() const
{
    return propertiesDictionary(QStringLiteral("xmlName"), QStringLiteral("name"), false, true);
}
QHash<QString, QString> BWTypeInfo::attributeTypes() const
{
    return propertiesDictionary(QStringLiteral("type"), QStringLiteral("xmlName"), false, true);
}

QStringList BWTypeInfo::booleanElements() const
{
    QStringList names;
    for (const BWPropertyDescriptor& d : parsedProperties())
        if (d.isBool)
            names.append(d.xmlName);
    return names;
}

bool BWTypeInfo::isBooleanElement(const QString& xmlName) const
{
    for (const BWPropertyDescriptor& d : parsedProperties())
        if (d.xmlName == xmlName && d.isBool)
            return true;
    return false;
}

// The first match wins, so an inherited descriptor goes before an own one with the same document
// name. In the maps from propertiesDictionary the last one wins instead.
QString BWTypeInfo::keyForElement(const QString& xmlName) const
{
    for (const BWPropertyDescriptor& d : parsedProperties())
        if (d.xmlName == xmlName)
            return d.name;
    return {};
}

// For a list this is the item type, not the word "list" that the descriptor's type holds.
QString BWTypeInfo::classnameForElement(const QString& xmlName) const
{
    for (const BWPropertyDescriptor& d : parsedProperties())
        if (d.xmlName == xmlName)
            return d.multi && !d.multiType.isEmpty() ? d.multiType : d.type;
    return {};
}

// False also for an undeclared name, so it cannot be used to tell whether an element exists.
bool BWTypeInfo::elementIsMulti(const QString& xmlName) const
{
    for (const BWPropertyDescriptor& d : parsedProperties())
        if (d.xmlName == xmlName)
            return d.multi;
    return false;
}

// Needs a non-null, zero-terminated UTF-8 name. Lengths are compared first, so "Item" does not
// match "ItemCount". The pointer stays valid as long as the type, because a built table is not
// changed.
const BWPropertyDescriptor* BWTypeInfo::descriptorForElement(const char* xmlName) const
{
    const size_t length = std::strlen(xmlName);
    for (const BWPropertyDescriptor& d : parsedProperties())
        if (size_t(d.xmlNameUtf8.size()) == length && std::memcmp(d.xmlNameUtf8.constData(), xmlName, length) == 0)
            return &d;
    return nullptr;
}

// ---- BWGeneratedObject --------------------------------------------------------------------------

const BWTypeInfo& BWGeneratedObject::staticType()
{
    // The null supertype is what ends the walks up the hierarchy in isSubtypeOf and the name
    // hooks.
    static const BWTypeInfo info(BWTypeInfo::Declaration{"BWGeneratedObject", nullptr, {}, 0, "", nullptr, true,
                                                         false, []() -> BWObjectPtr { return nullptr; }});
    return info;
}

// The most derived type is passed up through the constructors, so there is room for its own fields
// as well. All slots start as monostate, meaning unset.
BWGeneratedObject::BWGeneratedObject(const BWTypeInfo& type) : m_type(&type), m_values(size_t(type.fieldCount()))
{
}

BWFieldValue BWGeneratedObject::fieldValue(int slot) const
{
    std::lock_guard lock(m_mutex);
    return m_values[size_t(slot)];
}

void BWGeneratedObject::setFieldValue(int slot, BWFieldValue value)
{
    std::lock_guard lock(m_mutex);
    // The old value moves into the parameter, which is destroyed after the lock is released, so
    // freeing a large nested tree does not happen under the mutex.
    m_values[size_t(slot)].swap(value);
}

bool BWGeneratedObject::isFieldSet(int slot) const
{
    std::lock_guard lock(m_mutex);
    return !std::holds_alternative<std::monostate>(m_values[size_t(slot)]);
}

void BWGeneratedObject::appendObject(int slot, BWObjectPtr item)
{
    std::lock_guard lock(m_mutex);
    BWFieldValue& v = m_values[size_t(slot)];
    // An unset slot, or one holding another kind, is replaced by an empty list, so the std::get
    // below cannot throw.
    if (!std::holds_alternative<BWObjectList>(v))
        v = BWObjectList();
    std::get<BWObjectList>(v).append(std::move(item));
}

void BWGeneratedObject::appendText(int slot, const QString& item)
{
    std::lock_guard lock(m_mutex);
    BWFieldValue& v = m_values[size_t(slot)];
    if (!std::holds_alternative<QStringList>(v))
        v = QStringList();
    std::get<QStringList>(v).append(item);
}

void BWGeneratedObject::setNumberFromText(int slot, QStringView text)
{
    // Each reader returns exactly the C++ type of its kind. The typed accessors look for that
    // alternative only, so an Int64 field stored as a double would read as unset. No lock is taken
    // here because setFieldValue takes the non-recursive mutex itself.
    switch (parsedProperties()[size_t(slot)].kind) {
    case BWFieldKind::Double:
        setFieldValue(slot, doubleFromText(text));
        break;
    case BWFieldKind::Bool:
        setFieldValue(slot, boolFromText(text));
        break;
    case BWFieldKind::Int64:
        setFieldValue(slot, integerFromText(text));
        break;
    default:
        break;
    }
}

BWObjectPtr BWGeneratedObject::shallowCopy() const
{
    BWObjectPtr copy = m_type->create();
    // Only the source needs locking, as no other thread can know the new object yet.
    std::lock_guard lock(m_mutex);
    copy->m_values = m_values;
    return copy;
}

QString BWGeneratedObject::textAt(int slot) const
{
    std::lock_guard lock(m_mutex);
    // An unset slot and one holding another kind both give a null string; isFieldSet tells unset
    // from empty text.
    if (const QString* v = std::get_if<QString>(&m_values[size_t(slot)]))
        return *v;
    return {};
}

std::optional<BWDate> BWGeneratedObject::dateAt(int slot) const
{
    std::lock_guard lock(m_mutex);
    if (const BWDate* v = std::get_if<BWDate>(&m_values[size_t(slot)]))
        return *v;
    return std::nullopt;
}

QStringList BWGeneratedObject::textListAt(int slot) const
{
    std::lock_guard lock(m_mutex);
    if (const QStringList* v = std::get_if<QStringList>(&m_values[size_t(slot)]))
        return *v;
    return {};
}

namespace {

qsizetype skipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

} // namespace

std::optional<double> BWGeneratedObject::doubleFromTextInRange(QStringView text)
{
    // The longest prefix that reads as a decimal number, like a C library's strtod in the C locale.
    qsizetype i = skipBlanks(text);
    // std::from_chars needs plain chars. The copy stops at the first non-ASCII character, which
    // could not be part of a number anyway.
    QByteArray latin;
    latin.reserve(text.size() - i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f)
            break;
        latin.append(char(c));
    }
    qsizetype pos = 0;
    // The sign is handled here because std::from_chars does not accept a leading plus.
    const bool negative = pos < latin.size() && latin[pos] == '-';
    if (pos < latin.size() && (latin[pos] == '-' || latin[pos] == '+'))
        ++pos;
    qsizetype end = pos;
    bool digits = false;
    // Decimal magnitude of the mantissa: digits before the point, less leading zeros after it.
    qint64 magnitude = 0;
    bool nonZero = false;
    while (end < latin.size() && latin[end] >= '0' && latin[end] <= '9') {
        nonZero = nonZero || latin[end] != '0';
        if (nonZero)
            ++magnitude;
        ++end;
        digits = true;
    }
    if (end < latin.size() && latin[end] == '.') {
        ++end;
        while (end < latin.size() && latin[end] >= '0' && latin[end] <= '9') {
            if (!nonZero && latin[end] == '0')
                --magnitude;
            nonZero = nonZero || latin[end] != '0';
            ++end;
            digits = true;
        }
    }
    // Text without digits reads as 0, not as out of range. This also keeps "inf" and "nan", which
    // std::from_chars would accept, from getting through.
    if (!digits)
        return 0.0;
    if (end < latin.size() && (latin[end] == 'e' || latin[end] == 'E')) {
        qsizetype e = end + 1;
        bool negativeExponent = false;
        if (e < latin.size() && (latin[e] == '-' || latin[e] == '+'))
            negativeExponent = latin[e++] == '-';
        // An exponent counts only if a digit follows, so "2e+" reads as 2.
        if (e < latin.size() && latin[e] >= '0' && latin[e] <= '9') {
            qint64 exponent = 0;
            while (e < latin.size() && latin[e] >= '0' && latin[e] <= '9') {
                // The cap stops a very long exponent from overflowing, yet stays far beyond what a
                // double can hold.
                exponent = std::min<qint64>(exponent * 10 + (latin[e] - '0'), qint64(1) << 40);
                ++e;
            }
            magnitude += negativeExponent ? -exponent : exponent;
            end = e;
        }
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(latin.constData() + pos, latin.constData() + end, value);
    Q_UNUSED(ptr);
    // The error code does not say which end of the range was passed, so the magnitude decides:
    // "1e400" gives 401 and returns nothing, "1e-400" gives -399 and becomes zero.
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large does not fit.
        if (nonZero && magnitude > 0)
            return std::nullopt;
        value = 0;
    }
    return negative ? -value : value;
}

double BWGeneratedObject::doubleFromText(QStringView text)
{
    return doubleFromTextInRange(text).value_or(0.0);
}

std::optional<qint64> BWGeneratedObject::integerFromTextInRange(QStringView text)
{
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    quint64 value = 0;
    // The negative range reaches one further than the positive one.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const quint64 digit = quint64(text[i].unicode() - '0');
        // Tested before multiplying, so value cannot wrap. With 922337203685477580 read and digit
        // 8 next, the positive bound is 922337203685477579 and the number is refused; after a
        // minus sign it is 922337203685477580 and the number fits.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // Negating as unsigned also works for the smallest qint64, whose magnitude has no positive
    // signed form. Text without digits gives 0.
    return negative ? qint64(0 - value) : qint64(value);
}

qint64 BWGeneratedObject::integerFromText(QStringView text)
{
    if (const auto value = integerFromTextInRange(text))
        return *value;
    // Reached only when the number is too large, so the sign alone picks the end to saturate at.
    const qsizetype i = skipBlanks(text);
    const bool negative = i < text.size() && text[i] == QLatin1Char('-');
    return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

bool BWGeneratedObject::boolFromText(QStringView text)
{
    const qsizetype i = skipBlanks(text);
    if (i >= text.size())
        return false;
    const char16_t c = text[i].unicode();
    // Only the first character after blanks counts: "true", "Yes" and "1" are true, "false", "no"
    // and "0" are not. A sign is not skipped, so "-1" is false.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}
