#pragma once
// Reads what the archiver wrote back into values, building only classes registered in advance.
// Any fault (malformed JSON, an unknown tag, a value of the wrong type, nesting too deep, input
// over the size cap) makes the whole result none with an error.

#include "kit/BWError.h"
#include "kit_extras/json/BWJSONCoding.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <optional>

class BWJSONUnarchiver {
public:
    static constexpr int kMaximumDepth = 512;
    static constexpr qsizetype kDefaultMaximumBytes = 64 * 1024 * 1024;

    struct Result {
        QVariant object; // invalid when there is none
        std::optional<BWError> error;
    };

    explicit BWJSONUnarchiver(const BWJSONClassRegistry& registry);

    static Result unarchiveObjectWithData(const QByteArray& data, const BWJSONClassRegistry& registry,
                                          qsizetype maximumBytes = kDefaultMaximumBytes);
    static Result unarchiveObjectWithDictionary(const QJsonObject& top, const BWJSONClassRegistry& registry);

    // For a registered class reading its own entries. A missing entry reads as none, zero or false;
    // an entry of the wrong type reads the same and fails the whole decoding.
    QVariant decodeObjectForKey(const QString& key);
    bool decodeBoolForKey(const QString& key);
    int decodeIntForKey(const QString& key);
    qint32 decodeInt32ForKey(const QString& key);
    qint64 decodeInt64ForKey(const QString& key);
    float decodeFloatForKey(const QString& key);
    double decodeDoubleForKey(const QString& key);

    // Splits "_tag_key" into the class name ("NSString" for "str" and so on) and the plain key,
    // which may itself hold underscores; none when the stored key has no such form.
    static std::optional<QString> classNameForDictKey(const QString& storedKey, QString* plainKey);

    // The first fault met, if any.
    const std::optional<BWError>& error() const { return m_error; }
    void fail(const QString& message);

private:
    QVariant decodeValue(const QString& className, const QJsonValue& value);
    QVariant decodeObjectWithClassname(const QString& className);
    std::optional<QVariantMap> decodeDictionary();
    std::optional<double> numberForKey(const QString& key);

    const BWJSONClassRegistry& m_registry;
    QList<QJsonObject> m_dictionaryStack; // the last one is being read
    std::optional<BWError> m_error;
};
