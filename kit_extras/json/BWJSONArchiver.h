#pragma once
// Writes an object graph as JSON: every object under a key tagged with its kind ("_str_title",
// "_dict_root", "_Note_root"), scalars under their plain keys.

#include "kit_extras/json/BWJSONCoding.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <optional>

class BWJSONArchiver {
public:
    // Containers nested deeper than this are refused (a reader would refuse them too).
    static constexpr int kMaximumDepth = 512;

    BWJSONArchiver();

    // The compact JSON of the graph under the key "root", or none when it cannot be written
    // (a value of no storable kind, a bad class name, a non-finite number, nesting too deep).
    static std::optional<QByteArray> archivedDataWithRootObject(const QVariant& object);

    void encodeObject(const QVariant& object, const QString& key);
    void encodeBool(bool value, const QString& key);
    void encodeInt(int value, const QString& key);
    void encodeInt32(qint32 value, const QString& key);
    void encodeInt64(qint64 value, const QString& key);
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);

    // The tag for a value ("str", "num", "dict", "arr", "set" or the class name); empty when
    // the value is of no storable kind.
    static QString classKeyNameForObject(const QVariant& object);
    static QString classKeyNameForObject(const QVariant& object, const QString& key);

    QJsonObject rootDictionary() const { return m_dictionaryStack.isEmpty() ? QJsonObject() : m_dictionaryStack.front(); }
    bool failed() const { return m_failed; }

private:
    void encodeContainer(const QString& taggedKey, const std::function<void()>& encodeEntries);
    void storeNumber(const QJsonValue& value, const QString& key);

    QList<QJsonObject> m_dictionaryStack; // the last one receives the next entry
    bool m_failed = false;
};
