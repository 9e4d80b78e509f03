#pragma once
// The base of every PayPal API type: a plain data object whose declared fields are its XML schema.
// Each type declares its fields once (see QV_GENERATED_TYPE below); the runtime derives from that
// declaration, once per type, the descriptor table that the writer and the parser work from.

#include "soap/BWDate.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

class BWGeneratedObject;
class BWTypeInfo;

using BWObjectPtr = std::shared_ptr<BWGeneratedObject>;
using BWObjectList = QList<BWObjectPtr>;

// What a field holds. Double, Bool and Int64 are the three number fields (a "Ref" field with its view).
enum class BWFieldKind : quint8 { Text, Date, Double, Bool, Int64, Object, ObjectList, TextList };

// One field's value; monostate means unset.
using BWFieldValue =
    std::variant<std::monostate, QString, BWDate, double, bool, qint64, BWObjectPtr, BWObjectList, QStringList>;

// One declared field, in declaration order; written by the QV_ macros below.
struct BWFieldDeclaration {
    const char* name;                  // as declared, e.g. "itemCountRef"
    BWFieldKind kind;
    const BWTypeInfo& (*type)();       // Object, ObjectList: the nested or item type; else null
    const char* itemTypeName;          // lists: the item type's name
    const char* specialName;           // the document name when it is an exception to the naming rule
    bool attribute;                    // carried as an attribute of the element
};

// One entry of a type's descriptor table (the keyed record "name", "xmlName", "type", "multi",
// "multiType", "attribute", "bool"), plus what the writer and the parser need resolved.
struct BWPropertyDescriptor {
    QString name;      // the field's name less a trailing "Ref"
    QString xmlName;   // the element's name in the document
    QString type;      // "text", "date", "number", "list" or the generated type's name
    bool multi = false;
    QString multiType; // lists: the item type's name
    bool attribute = false;
    bool isBool = false;

    int slot = 0;                          // index of the value in the object
    BWFieldKind kind = BWFieldKind::Text;
    const BWTypeInfo* objectType = nullptr; // the nested type or the list's generated item type
    QByteArray nameUtf8, xmlNameUtf8;       // for comparing with parser events without conversion
};

using BWDescriptorTable = std::vector<BWPropertyDescriptor>;

// A generated type: its declaration, its hooks and its descriptor table (built once, on first use).
class BWTypeInfo {
public:
    struct Declaration {
        const char* name;                   // "PayPalBasicAmountType"
        const BWTypeInfo& (*supertype)();   // null only for BWGeneratedObject itself
        std::span<const BWFieldDeclaration> fields;
        int fieldCount;                     // the supertype's fields plus these
        const char* xmlNamespace;
        const char* elementName;            // root element of requests and responses, else null
        bool uppercaseFirstCharacter;
        bool hasSimpleContent;
        BWObjectPtr (*create)();
    };

    explicit BWTypeInfo(const Declaration& declaration);
    BWTypeInfo(const BWTypeInfo&) = delete;
    BWTypeInfo& operator=(const BWTypeInfo&) = delete;

    QString name() const { return QString::fromLatin1(m_decl.name); }
    const char* nameLatin1() const { return m_decl.name; }
    const BWTypeInfo* supertype() const { return m_decl.supertype ? &m_decl.supertype() : nullptr; }
    int fieldCount() const { return m_decl.fieldCount; }
    QString xmlNamespace() const { return QString::fromLatin1(m_decl.xmlNamespace); }
    QString elementName() const { return QString::fromLatin1(m_decl.elementName); }
    bool uppercaseFirstCharacter() const { return m_decl.uppercaseFirstCharacter; }
    bool hasSimpleContent() const { return m_decl.hasSimpleContent; }
    std::span<const BWFieldDeclaration> ownFields() const { return m_decl.fields; }
    bool isSubtypeOf(const BWTypeInfo& other) const;
    BWObjectPtr create() const { return m_decl.create(); }

    // Type-level hooks, derived from the field marks: own entries first, then the supertype's.
    QList<std::pair<QString, QString>> specialXMLNames() const;            // descriptor name -> document name
    QList<std::pair<QString, QString>> preparsedMultiElementTypes() const; // list document name -> item type
    QStringList attributeNames() const;                                   // descriptor names

    // The descriptor table: the supertype's first, then the own fields. Built once, thread-safe.
    const BWDescriptorTable& parsedProperties() const;

    // Views over the table (maps keyed as named; a later descriptor with the same key wins).
    QHash<QString, QString> propertiesDictionary(const QString& objectKey, const QString& keyKey, bool multiOnly,
                                                 bool attributesOnly) const;
    QHash<QString, QString> elements() const;           // single child: document name -> descriptor name
    QHash<QString, QString> elementTypes() const;       // single child: document name -> type
    QHash<QString, QString> multiElements() const;      // list: document name -> descriptor name
    QHash<QString, QString> multiElementsTypes() const; // list: document name -> item type
    QHash<QString, QString> attributeKeys() const;      // attribute: descriptor name -> document name
    QHash<QString, QString> attributeTypes() const;     // attribute: document name -> type
    QStringList booleanElements() const;
    bool isBooleanElement(const QString& xmlName) const;
    QString keyForElement(const QString& xmlName) const;       // null when undeclared
    QString classnameForElement(const QString& xmlName) const; // null when undeclared
    bool elementIsMulti(const QString& xmlName) const;
    // Fast path of the parser: the first descriptor with this document name, or null.
    const BWPropertyDescriptor* descriptorForElement(const char* xmlName) const;

private:
    void buildTable() const;

    Declaration m_decl;
    mutable std::once_flag m_once;
    mutable BWDescriptorTable m_table;
};

class BWGeneratedObject {
public:
    static constexpr int kFieldCount = 0;
    static const BWTypeInfo& staticType();

    explicit BWGeneratedObject(const BWTypeInfo& type);
    virtual ~BWGeneratedObject() = default;
    BWGeneratedObject(const BWGeneratedObject&) = delete;
    BWGeneratedObject& operator=(const BWGeneratedObject&) = delete;

    const BWTypeInfo& typeInfo() const { return *m_type; }
    const BWDescriptorTable& parsedProperties() const { return m_type->parsedProperties(); }
    QString elementName() const { return m_type->elementName(); }
    QString xmlNamespace() const { return m_type->xmlNamespace(); }
    bool hasSimpleContent() const { return m_type->hasSimpleContent(); }

    // Generic access by slot (the descriptor's index); each call is atomic.
    BWFieldValue fieldValue(int slot) const;
    void setFieldValue(int slot, BWFieldValue value);
    bool isFieldSet(int slot) const;
    void appendObject(int slot, BWObjectPtr item);
    void appendText(int slot, const QString& item);
    // Stores a number field from text: a decimal number, or a boolean by its leading character.
    void setNumberFromText(int slot, QStringView text);
    // A new object of the same type holding the same values (nested objects shared).
    BWObjectPtr shallowCopy() const;

    // The scalar reading of text as the number views do it (leading blanks skipped; 0 / false on none).
    static double doubleFromText(QStringView text);
    static qint64 integerFromText(QStringView text);
    static bool boolFromText(QStringView text);
    // The same readings, but nothing when the number is too large for the type (the views above
    // give 0 for such a double and saturate such an integer).
    static std::optional<double> doubleFromTextInRange(QStringView text);
    static std::optional<qint64> integerFromTextInRange(QStringView text);

protected:
    QString textAt(int slot) const;
    std::optional<BWDate> dateAt(int slot) const;
    template <class T> std::optional<T> numberAt(int slot) const
    {
        std::lock_guard lock(m_mutex);
        if (const T* v = std::get_if<T>(&m_values[size_t(slot)]))
            return *v;
        return std::nullopt;
    }
    template <class T> void setOptional(int slot, const std::optional<T>& v)
    {
        setFieldValue(slot, v ? BWFieldValue(*v) : BWFieldValue());
    }
    template <class T> std::shared_ptr<T> objectAt(int slot) const
    {
        std::lock_guard lock(m_mutex);
        if (const BWObjectPtr* v = std::get_if<BWObjectPtr>(&m_values[size_t(slot)]))
            return std::static_pointer_cast<T>(*v);
        return {};
    }
    template <class T> QList<std::shared_ptr<T>> objectListAt(int slot) const
    {
        QList<std::shared_ptr<T>> out;
        std::lock_guard lock(m_mutex);
        if (const BWObjectList* v = std::get_if<BWObjectList>(&m_values[size_t(slot)])) {
            out.reserve(v->size());
            for (const BWObjectPtr& o : *v)
                out.append(std::static_pointer_cast<T>(o));
        }
        return out;
    }
    template <class T> void setObjectList(int slot, const QList<std::shared_ptr<T>>& list)
    {
        BWObjectList items(list.begin(), list.end());
        setFieldValue(slot, std::move(items));
    }
    QStringList textListAt(int slot) const;

private:
    const BWTypeInfo* m_type;
    mutable std::mutex m_mutex;
    std::vector<BWFieldValue> m_values;
};

// ---- The declaration form of a generated type --------------------------------------------------
//
// A type lists its own fields in order, one X(KIND, ...) entry each:
//   X(TEXT, name, Name)                     text           X(DATE, name, Name)            date
//   X(TEXT_SPECIAL, name, Name, "Doc")      text, special document name
//   X(TEXT_ATTR, name, Name)                attribute      X(TEXT_ATTR_SPECIAL, name, Name, "doc")
//   X(OBJECT, name, Name, Type)             nested generated type
//   X(DOUBLE | BOOL | INT64, nameRef, NameRef, view, View)   number with its scalar view
//   X(LIST, name, Name, ItemType, Doc)      repeated element of a generated type; add##Doc appends
//   X(TEXT_LIST, name, Name, "ItemTypeName", Doc)            repeated text element
// and is declared with QV_GENERATED_TYPE in a header and defined with QV_DEFINE_GENERATED_TYPE.

#define QV_FIELD_ENUM(kind, name, ...) f_##name,
#define QV_FIELD_ACCESSORS(kind, ...) QV_ACC_##kind(__VA_ARGS__)
#define QV_FIELD_DECL(kind, ...) QV_DECL_##kind(__VA_ARGS__)

#define QV_ACC_TEXT(name, Name)                                                                      \
    QString name() const { return textAt(f_##name); }                                                \
    void set##Name(const QString& v) { setFieldValue(f_##name, v); }
#define QV_ACC_TEXT_SPECIAL(name, Name, doc) QV_ACC_TEXT(name, Name)
#define QV_ACC_TEXT_ATTR(name, Name) QV_ACC_TEXT(name, Name)
#define QV_ACC_TEXT_ATTR_SPECIAL(name, Name, doc) QV_ACC_TEXT(name, Name)
#define QV_ACC_DATE(name, Name)                                                                      \
    std::optional<BWDate> name() const { return dateAt(f_##name); }                                  \
    void set##Name(std::optional<BWDate> v) { setOptional(f_##name, v); }
#define QV_ACC_OBJECT(name, Name, Type)                                                              \
    std::shared_ptr<Type> name() const { return objectAt<Type>(f_##name); }                          \
    void set##Name(std::shared_ptr<Type> v)                                                          \
    {                                                                                                \
        setFieldValue(f_##name, v ? BWFieldValue(BWObjectPtr(std::move(v))) : BWFieldValue());      \
    }
#define QV_ACC_NUMBER_(T, name, Name, view, View)                                                    \
    std::optional<T> name() const { return numberAt<T>(f_##name); }                                  \
    void set##Name(std::optional<T> v) { setOptional(f_##name, v); }                                 \
    T view() const { return numberAt<T>(f_##name).value_or(T{}); }                                   \
    void set##View(T v) { setFieldValue(f_##name, v); }
#define QV_ACC_DOUBLE(name, Name, view, View) QV_ACC_NUMBER_(double, name, Name, view, View)
#define QV_ACC_BOOL(name, Name, view, View) QV_ACC_NUMBER_(bool, name, Name, view, View)
#define QV_ACC_INT64(name, Name, view, View) QV_ACC_NUMBER_(qint64, name, Name, view, View)
#define QV_ACC_LIST(name, Name, Type, Doc)                                                           \
    QList<std::shared_ptr<Type>> name() const { return objectListAt<Type>(f_##name); }               \
    void set##Name(const QList<std::shared_ptr<Type>>& v) { setObjectList(f_##name, v); }            \
    void add##Doc(std::shared_ptr<Type> item) { appendObject(f_##name, std::move(item)); }
#define QV_ACC_TEXT_LIST(name, Name, itemType, Doc)                                                  \
    QStringList name() const { return textListAt(f_##name); }                                        \
    void set##Name(const QStringList& v) { setFieldValue(f_##name, v); }                             \
    void add##Doc(const QString& item) { appendText(f_##name, item); }

#define QV_DECL_(name, kind, type, item, special, attr) {#name, BWFieldKind::kind, type, item, special, attr},
#define QV_DECL_TEXT(name, Name) QV_DECL_(name, Text, nullptr, nullptr, nullptr, false)
#define QV_DECL_TEXT_SPECIAL(name, Name, doc) QV_DECL_(name, Text, nullptr, nullptr, doc, false)
#define QV_DECL_TEXT_ATTR(name, Name) QV_DECL_(name, Text, nullptr, nullptr, nullptr, true)
#define QV_DECL_TEXT_ATTR_SPECIAL(name, Name, doc) QV_DECL_(name, Text, nullptr, nullptr, doc, true)
#define QV_DECL_DATE(name, Name) QV_DECL_(name, Date, nullptr, nullptr, nullptr, false)
#define QV_DECL_OBJECT(name, Name, Type) QV_DECL_(name, Object, &Type::staticType, nullptr, nullptr, false)
#define QV_DECL_DOUBLE(name, Name, view, View) QV_DECL_(name, Double, nullptr, nullptr, nullptr, false)
#define QV_DECL_BOOL(name, Name, view, View) QV_DECL_(name, Bool, nullptr, nullptr, nullptr, false)
#define QV_DECL_INT64(name, Name, view, View) QV_DECL_(name, Int64, nullptr, nullptr, nullptr, false)
#define QV_DECL_LIST(name, Name, Type, Doc) QV_DECL_(name, ObjectList, &Type::staticType, #Type, #Doc, false)
#define QV_DECL_TEXT_LIST(name, Name, itemType, Doc) QV_DECL_(name, TextList, nullptr, itemType, #Doc, false)

// In a header: the class T derived from Base, with the fields listed by FIELDS(X).
#define QV_GENERATED_TYPE(T, Base, factory, FIELDS)                                                  \
    class T : public Base {                                                                          \
    public:                                                                                          \
        enum : int { kFirstField_ = Base::kFieldCount - 1, FIELDS(QV_FIELD_ENUM) kEndField_ };      \
        static constexpr int kFieldCount = kEndField_;                                               \
        static const BWTypeInfo& staticType();                                                       \
        explicit T(const BWTypeInfo& type = staticType()) : Base(type) {}                            \
        static std::shared_ptr<T> create() { return std::make_shared<T>(); }                         \
        static std::shared_ptr<T> factory() { return create(); }                                     \
        FIELDS(QV_FIELD_ACCESSORS)                                                                   \
    };

// In one source file: the type's declaration record. elementName may be nullptr.
#define QV_DEFINE_GENERATED_TYPE(T, Base, FIELDS, ns, elementName, uppercase, simpleContent)         \
    const BWTypeInfo& T::staticType()                                                                \
    {                                                                                                \
        static const BWFieldDeclaration fields[] = {FIELDS(QV_FIELD_DECL){nullptr, BWFieldKind::Text, \
                                                                          nullptr, nullptr, nullptr, \
                                                                          false}};                   \
        static const BWTypeInfo info(BWTypeInfo::Declaration{                                        \
            #T, &Base::staticType, std::span<const BWFieldDeclaration>(fields, std::size(fields) - 1), \
            T::kFieldCount, ns, elementName, uppercase, simpleContent,                               \
            []() -> BWObjectPtr { return std::make_shared<T>(); }});                                 \
        return info;                                                                                 \
    }
