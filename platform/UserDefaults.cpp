/*
 * Keeps the program's settings in a binary property list file and answers typed lookups by key.
 * QSettings holds the values and decides when to read or write, calling back into readSettings and
 * writeSettings, which convert between its map and the property list. A second map of registered
 * defaults lives in memory only and answers for keys that have no stored value. The typed getters
 * fetch through objectForKey and then convert leniently, falling back to false, zero or an empty
 * result. One mutex guards both the QSettings object and the registered map.
 */
#include "platform/UserDefaults.h"

#include "platform/PrivateFiles.h"

#include "platform/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFileDevice>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QMutexLocker>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

#include <cmath>

namespace platform {

namespace {

// Stored values keep their types (dates, numbers, data, nested collections) because the settings
// file is itself a property list; binary, so that dates keep their milliseconds.
bool readSettings(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    // A new or blank file means no settings yet and counts as success; readPropertyListData would
    // report empty data as an error.
    if (bytes.trimmed().isEmpty())
        return true;
    QString error;
    const QVariant root = readPropertyListData(bytes, &error);
    // The root must be a dictionary, since QSettings needs keys. An empty error here means the
    // data parsed but its root was something else, such as an array.
    if (root.typeId() != QMetaType::QVariantMap) {
        logError(QStringLiteral("Ignoring unreadable settings file: %1")
                     .arg(error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        return false;
    }
    map = root.toMap();
    return true;
}

// Every write comes here, whether from synchronize(), QSettings' own deferred sync or its
// destructor: QSettings makes the folder with the umask's modes and writes through a temporary file
// of its own, so the folder and that file are made owner-only before a byte is written.
bool writeSettings(QIODevice& device, const QSettings::SettingsMap& map)
{
    // Narrowing comes before the write below, and a failure gives up with nothing written, so
    // settings never reach a file that others may read.
    if (auto* file = qobject_cast<QFileDevice*>(&device)) {
        QString error;
        if (!makePrivateFolder(QFileInfo(file->fileName()).absolutePath(), &error) ||
            !makeOpenFilePrivate(*file, &error)) {
            logError(error);
            return false;
        }
    }
    // An empty map still becomes a dictionary with some bytes, so an empty result means the
    // conversion failed, and a short write counts as failure too.
    const QByteArray bytes = writeBinaryPropertyList(QVariantMap(map));
    return !bytes.isEmpty() && device.write(bytes) == bytes.size();
}

QSettings::Format plistFormat()
{
    // Registered once, on first use: each registerFormat call takes another of QSettings' few
    // custom format slots.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("plist"), readSettings, writeSettings, Qt::CaseSensitive);
    return format;
}

QString defaultSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvel/Quorvel.plist");
}

// Booleans count as numbers, so a stored true reads as 1 through the integer and double getters.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults instance;
    return instance;
}

void UserDefaults::useFileForTests(const QString& iniPath)
{
    UserDefaults& defaults = standardUserDefaults();
    QMutexLocker locker(&defaults.m_mutex);
    // The new QSettings is built before the old one is destroyed, and the old one writes its
    // pending changes to its own file as it goes. Registered defaults are cleared so that none
    // carry over.
    defaults.m_settings = std::make_unique<QSettings>(iniPath, plistFormat());
    defaults.m_registered.clear();
}

UserDefaults::UserDefaults(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath.isEmpty() ? defaultSettingsPath() : iniPath, plistFormat()))
{
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker locker(&m_mutex);
    // A key registered again takes the newer value; stored settings are untouched.
    m_registered.insert(defaults);
}

// Returns an empty string on success, otherwise the reason as text; on failure the defaults
// registered earlier stay as they were.
QString UserDefaults::registerDefaultsFromFile(const QString& plistPath)
{
    const QString fileName = QFileInfo(plistPath).fileName();
    if (plistPath.isEmpty() || !QFileInfo(plistPath).isFile())
        return QStringLiteral("couldn't find %1 (looked for %2)")
            .arg(fileName.isEmpty() ? QStringLiteral("defaults.plist") : fileName,
                 plistPath.isEmpty() ? QStringLiteral("an empty path") : plistPath);
    QString error;
    const QVariant root = readPropertyList(plistPath, &error);
    if (!error.isEmpty())
        return QStringLiteral("couldn't read %1: %2").arg(fileName, error);
    if (root.typeId() != QMetaType::QVariantMap)
        return QStringLiteral("couldn't read %1: %2: the property list is no dictionary").arg(fileName, plistPath);
    registerDefaults(root.toMap());
    return {};
}

// A stored value wins over a registered default, and a key with neither gives an invalid QVariant.
// The typed getters rely on the lock taken here and take none themselves.
QVariant UserDefaults::objectForKey(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QVariant stored = m_settings->value(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // Floating values are compared as doubles because a conversion to integer would turn 0.2 into
    // 0, and so into false.
    if (isNumber(value))
        return isFloating(value) ? value.toDouble() != 0.0 : value.toLongLong() != 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        // Other text is true only when it is a nonzero number: "2" gives true, "0.0" and "on" give
        // false.
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && number != 0.0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // The cast cuts the fraction off, so 2.7 gives 2, where QVariant's own toLongLong would round
    // to 3.
    if (isNumber(value))
        return isFloating(value) ? qint64(value.toDouble()) : value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        // QString's conversions ignore the locale, as stored numbers must.
        bool ok = false;
        // Tried as an integer first because a double is exact only up to 2^53: "9007199254740993"
        // would lose its last digit. "12.9" fails here and becomes 12 through the double below.
        const qint64 integer = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return integer;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? qint64(number) : 0;
    }
    return 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? number : 0.0;
    }
    return 0.0;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // 17 significant digits let the text read back as the same double, at the price of 0.1
    // appearing as "0.10000000000000001".
    if (isFloating(value))
        return QString::number(value.toDouble(), 'g', 17);
    if (isNumber(value))
        return QString::number(value.toLongLong());
    return {};
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // A list set in this process may still be a QStringList, while one read from the file arrives
    // as a QVariantList, so both are accepted.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList strings;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return {}; // an array with anything but strings is no string array
        strings.append(element.toString());
    }
    return strings;
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    QMutexLocker locker(&m_mutex);
    // An invalid value removes the stored entry, after which objectForKey answers with the
    // registered default again, if there is one.
    if (value.isValid())
        m_settings->setValue(key, value);
    else
        m_settings->remove(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    QMutexLocker locker(&m_mutex);
    m_settings->remove(key);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker locker(&m_mutex);
    // Starts from the defaults and inserts the stored values over them, giving the same precedence
    // as objectForKey.
    QVariantMap all = m_registered;
    const QStringList keys = m_settings->allKeys();
    for (const QString& key : keys)
        all.insert(key, m_settings->value(key));
    return all;
}

QStringList UserDefaults::storedKeys() const
{
    QMutexLocker locker(&m_mutex);
    return m_settings->allKeys();
}

void UserDefaults::synchronize()
{
    QMutexLocker locker(&m_mutex);
    const QString path = m_settings->fileName();
    QString error;
    // Repeats the narrowing in writeSettings because sync() may have nothing to write and then
    // never calls it. A failure is logged, and the sync is still tried.
    if (!makePrivateFolder(QFileInfo(path).absolutePath(), &error))
        logError(error);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        logError(QStringLiteral("Could not write the settings file %1").arg(path));
    // QSettings keeps the mode of the file it replaces, so narrowed once it stays owner-only.
    else if (!narrowFileToPrivate(path, &error))
        logError(error);
}

} // namespace platform
