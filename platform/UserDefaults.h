#pragma once
// User defaults: values the user changed, stored with QSettings in the XDG config folder (as a binary
// property list, so values keep their types), over the defaults registered from the bundle resource
// "defaults.plist".

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <memory>

class QSettings;

namespace platform {

class UserDefaults {
public:
    // The process-wide instance (QSettings at the default location). Tests call useFileForTests().
    static UserDefaults& standardUserDefaults();
    // Points the standard instance at a settings file of its own and clears registered defaults.
    static void useFileForTests(const QString& iniPath);

    explicit UserDefaults(const QString& iniPath = {});
    ~UserDefaults();

    void registerDefaults(const QVariantMap& defaults);
    // Reads a property list (XML or binary) whose root is a dictionary and registers it.
    // Returns an error message, empty on success.
    QString registerDefaultsFromFile(const QString& plistPath);

    QVariant objectForKey(const QString& key) const; // stored value, else registered, else invalid
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value); // an invalid value removes the key
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void removeObjectForKey(const QString& key);

    // Stored keys merged over registered ones.
    QVariantMap dictionaryRepresentation() const;
    QStringList storedKeys() const;
    void synchronize();

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};

// Reads a property list file (XML or binary) into Qt values: dict -> QVariantMap, array -> QVariantList,
// string, integer, real, bool, date (QDateTime UTC), data (QByteArray). Empty QVariant and a message on failure.
QVariant readPropertyList(const QString& path, QString* error = nullptr);
QVariant readPropertyListData(const QByteArray& bytes, QString* error = nullptr);
// XML keeps dates to whole seconds; the binary form keeps their milliseconds.
QByteArray writeXmlPropertyList(const QVariant& value);
QByteArray writeBinaryPropertyList(const QVariant& value);

} // namespace platform
