/*
 * Translates between the typed values the application uses and the property-list values that user
 * defaults hold. Getters and setters go through defaults(), which tests can point at another
 * object, while registerStandardDefaults works on the standard object directly. Dates pass through
 * timestampOf and dateTimeOf, and the sort order passes through an encoded property list that is
 * validated again on reading. Among the setters only setDate and its two wrappers synchronize by
 * themselves; after the others, saving at once takes a call to synchronize().
 */
#include "store/preferences/QVPreferencesManager.h"

#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariantList>

namespace {

// Gives nothing for a missing value, another type or an invalid date, so callers need no checks of
// their own. Milliseconds become microseconds by a factor of 1000.
std::optional<store::Timestamp> timestampOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    return store::Timestamp{date.toMSecsSinceEpoch() * 1000};
}

QDateTime dateTimeOf(store::Timestamp timestamp)
{
    const qint64 microseconds = timestamp.microseconds;
    // Settings hold property-list dates (milliseconds); the division rounds toward the past before 1970 too.
    qint64 milliseconds = microseconds / 1000;
    // Integer division rounds toward zero, so negative values with a remainder need one step down:
    // -1500 gives -1 with remainder -500 and becomes -2, while -2000 has no remainder and stays
    // -2. A stored date is thus never later than the one given.
    if (microseconds % 1000 < 0)
        --milliseconds;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// The stored form of the sort order: an XML property list, an array of {key, ascending}.
QByteArray encodeSortDescriptors(const QVSortDescriptors& descriptors)
{
    QVariantList list;
    for (const store::SortDescriptor& descriptor : descriptors)
        list.append(QVariantMap{{QStringLiteral("key"), descriptor.keyPath},
                                {QStringLiteral("ascending"), descriptor.ascending}});
    return platform::writeXmlPropertyList(list);
}

// Only an array of well-formed descriptors is accepted.
std::optional<QVSortDescriptors> decodeSortDescriptors(const QByteArray& data, QString* error)
{
    // Accepts identifiers joined by single dots, such as "paymentDate" or "a.b"; an empty key,
    // "a..b" or "1a" is refused, so stored data cannot bring in a key path of another shape.
    static const QRegularExpression keyPath(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    const QVariant root = platform::readPropertyListData(data, error);
    if (root.typeId() != QMetaType::QVariantList) {
        // Keeps the parser's own message if there is one; the general text serves when the data
        // parsed but was no array. The caller must pass a valid pointer to an empty string.
        if (error->isEmpty())
            *error = QStringLiteral("the archive holds no array");
        return std::nullopt;
    }
    QVSortDescriptors descriptors;
    for (const QVariant& entry : root.toList()) {
        // An entry that is no dictionary converts to an empty map, so the lookups are harmless
        // before its type is checked below.
        const QVariantMap map = entry.toMap();
        const QVariant key = map.value(QStringLiteral("key"));
        const QVariant ascending = map.value(QStringLiteral("ascending"));
        // The types are compared exactly because toString() and toBool() would also convert other
        // values, such as numbers. One bad entry rejects the whole list rather than giving a
        // partial sort order.
        if (entry.typeId() != QMetaType::QVariantMap || key.typeId() != QMetaType::QString
            || ascending.typeId() != QMetaType::Bool || !keyPath.match(key.toString()).hasMatch()) {
            *error = QStringLiteral("the archive holds something other than sort descriptors");
            return std::nullopt;
        }
        descriptors.push_back({key.toString(), ascending.toBool()});
    }
    // An empty array gives an empty list, which differs from the nothing returned for unreadable
    // data.
    return descriptors;
}

} // namespace

QVPreferencesManager& QVPreferencesManager::sharedQVPreferencesManager()
{
    // Constructed at the first call, which C++ makes thread-safe, and bound to the standard
    // defaults until setDefaults changes that.
    static QVPreferencesManager instance;
    return instance;
}

// Null selects the standard defaults. The pointer is held without ownership, so an object passed
// in must outlive this manager or be replaced through setDefaults first.
QVPreferencesManager::QVPreferencesManager(platform::UserDefaults* defaults)
    : m_defaults(defaults ? defaults : &platform::UserDefaults::standardUserDefaults())
{
}

void QVPreferencesManager::setDefaults(platform::UserDefaults* defaults)
{
    // The pointer is atomic and loaded afresh at each access, so later calls use the new object;
    // references obtained earlier still refer to the old one.
    m_defaults = defaults ? defaults : &platform::UserDefaults::standardUserDefaults();
}

void QVPreferencesManager::synchronize()
{
    defaults().synchronize();
}

bool QVPreferencesManager::debugModeEnabled() const
{
    return defaults().boolForKey(kQVDebugKey);
}

bool QVPreferencesManager::doGetTransactionsAtStartup() const
{
    return defaults().boolForKey(kQVDoGetTransactionsAtStartupKey);
}

bool QVPreferencesManager::didAlreadyRun() const
{
    return defaults().boolForKey(kQVDidAlreadyRunKey);
}

void QVPreferencesManager::setDidAlreadyRun(bool value)
{
    defaults().setBool(kQVDidAlreadyRunKey, value);
}

QString QVPreferencesManager::csvExportFilename() const
{
    return defaults().stringForKey(kQVCsvExportFilenameKey);
}

void QVPreferencesManager::setCsvExportFilename(const QString& value)
{
    // Null and empty differ: a null string becomes an invalid QVariant, which removes the key,
    // while an empty string is stored as a value.
    defaults().setObject(kQVCsvExportFilenameKey, value.isNull() ? QVariant() : QVariant(value));
}

QString QVPreferencesManager::csvExportDirectory() const
{
    return defaults().stringForKey(kQVCsvExportDirectoryKey);
}

void QVPreferencesManager::setCsvExportDirectory(const QString& value)
{
    defaults().setObject(kQVCsvExportDirectoryKey, value.isNull() ? QVariant() : QVariant(value));
}

bool QVPreferencesManager::doUpdateForSelectedAccountOnly() const
{
    return defaults().boolForKey(kQVDoUpdateForSelectedAccountOnlyKey);
}

std::optional<QVSortDescriptors> QVPreferencesManager::mainTableViewSortDescriptors() const
{
    const QVariant value = defaults().objectForKey(kQVMainTableViewSortDescriptorsKey);
    // Only a missing value gets the default order, newest payment first. A value that is present
    // but unreadable gives nothing, so callers can tell the two apart.
    if (!value.isValid())
        return QVSortDescriptors{{QStringLiteral("paymentDate"), false}};
    QString error;
    std::optional<QVSortDescriptors> descriptors;
    // The stored form is the byte array made by encodeSortDescriptors; another type is reported
    // without an attempt to decode it.
    if (value.typeId() == QMetaType::QByteArray)
        descriptors = decodeSortDescriptors(value.toByteArray(), &error);
    else
        error = QStringLiteral("the stored value is no archive");
    if (!descriptors)
        platform::logError(QStringLiteral("error unarchiving sort descriptors: %1").arg(error));
    return descriptors;
}

void QVPreferencesManager::setMainTableViewSortDescriptors(const std::optional<QVSortDescriptors>& descriptors)
{
    // An empty list is stored as an empty array and read back as such, whereas nothing removes the
    // key and brings the default order back.
    if (!descriptors)
        defaults().removeObjectForKey(kQVMainTableViewSortDescriptorsKey);
    else
        defaults().setObject(kQVMainTableViewSortDescriptorsKey, encodeSortDescriptors(*descriptors));
}

QStringList QVPreferencesManager::selectedTransactionIDs() const
{
    return defaults().stringArrayForKey(kQVSelectedTransactionIDsKey);
}

void QVPreferencesManager::setSelectedTransactionIDs(const QStringList& transactionIDs)
{
    defaults().setObject(kQVSelectedTransactionIDsKey, transactionIDs);
}

std::optional<store::Timestamp> QVPreferencesManager::dateForKey(const QString& key) const
{
    // Archived dates of other platforms are not read: no installation here ever wrote one.
    return timestampOf(defaults().objectForKey(key));
}

void QVPreferencesManager::setDate(const std::optional<store::Timestamp>& date, const QString& key)
{
    if (date)
        defaults().setObject(key, dateTimeOf(*date));
    else
        defaults().removeObjectForKey(key);
    // Runs after a removal too, so both kinds of change are synchronized before the call returns.
    synchronize();
}

std::optional<store::Timestamp> QVPreferencesManager::updateStartDate() const
{
    return dateForKey(kQVUpdateStartDateKey);
}

void QVPreferencesManager::setUpdateStartDate(const std::optional<store::Timestamp>& date)
{
    setDate(date, kQVUpdateStartDateKey);
}

std::optional<store::Timestamp> QVPreferencesManager::updateEndDate() const
{
    return dateForKey(kQVUpdateEndDateKey);
}

void QVPreferencesManager::setUpdateEndDate(const std::optional<store::Timestamp>& date)
{
    setDate(date, kQVUpdateEndDateKey);
}

std::optional<store::Timestamp> QVPreferencesManager::lastDownloadDateForAccountID(const QString& accountID) const
{
    if (accountID.isEmpty())
        return std::nullopt;
    // All accounts share one dictionary from account ID to date. A missing dictionary converts to
    // an empty map, and an unknown account then gives nothing.
    const QVariantMap dates = defaults().objectForKey(kQVLastTransactionDownloadDatesKey).toMap();
    return timestampOf(dates.value(accountID));
}

void QVPreferencesManager::setLastDownloadDate(const std::optional<store::Timestamp>& date, const QString& accountID)
{
    if (accountID.isEmpty())
        return;
    // The dictionary is read, changed in one entry and written back whole, which keeps the dates
    // of the other accounts. Writing only the new entry would drop them.
    QVariantMap dates = defaults().objectForKey(kQVLastTransactionDownloadDatesKey).toMap();
    if (date)
        dates.insert(accountID, dateTimeOf(*date));
    else
        dates.remove(accountID);
    defaults().setObject(kQVLastTransactionDownloadDatesKey, dates);
}

// Seconds times 1000000 give microseconds, here 946598400000000. Q_INT64_C makes the
// multiplication 64-bit, as the product does not fit in 32 bits.
store::Timestamp QVPreferencesManager::oldestSupportedDate()
{
    // 1999-12-31 00:00:00 UTC.
    return store::Timestamp{Q_INT64_C(946598400) * 1000000};
}

bool QVPreferencesManager::registerStandardDefaults()
{
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("defaults"),
                                                                        QStringLiteral("plist"));
    // A missing file and a failed registration both end up as text in one variable, and an empty
    // text means success.
    const QString error = path.isEmpty()
        ? QStringLiteral("couldn't find defaults.plist")
        : platform::UserDefaults::standardUserDefaults().registerDefaultsFromFile(path);
    if (error.isEmpty())
        return true;
    // If the failure handler returns, the caller learns of the problem from the false result and
    // the fallback values cannot be relied on.
    platform::handleAssertionFailure(__FILE__, __LINE__, "defaults.plist", error);
    return false;
}
