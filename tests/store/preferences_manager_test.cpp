/*
 * Checks which value a preferences object answers with and what it leaves in its settings file.
 * Most tests write through the manager or directly into the defaults beneath it, then read back
 * through the manager, the defaults, or a new UserDefaults on the same file, which shows only what
 * has reached the disk. The fixture gives each test its own temporary folder, so no stored value
 * carries over. The last two tests work without it and change process-wide state, such as the time
 * zone and the assertion handler, which would outlast them if not put back.
 */
#include "store/preferences/QVPreferencesManager.h"

#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

class PreferencesManager : public ::testing::Test {
protected:
    QString settingsPath() const { return m_folder.filePath(QStringLiteral("settings.plist")); }
    // What another process would read from the settings file now.
    QVariant storedOnDisk(const QString& key) const { return platform::UserDefaults(settingsPath()).objectForKey(key); }

    // The order of these three members matters: the defaults need the folder's path and the
    // manager needs the address of the defaults. Destruction runs in reverse, so the folder
    // outlives both.
    QTemporaryDir m_folder;
    platform::UserDefaults m_defaults{settingsPath()};
    QVPreferencesManager prefs{&m_defaults};
};

// The time is built in UTC, so expected values do not depend on the machine's zone. Milliseconds
// are multiplied by 1000: 1970-01-01 at hour 1 is 3,600,000 ms and gives 3,600,000,000.
store::Timestamp microseconds(int year, int month, int day, int hour = 0)
{
    return store::Timestamp{QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC).toMSecsSinceEpoch() * 1000};
}

// "key ascending|descending" per descriptor; "nothing" for none.
QStringList described(const std::optional<QVSortDescriptors>& descriptors)
{
    // A missing order and an empty one stay distinct: the first gives the line "nothing", the
    // second gives no lines.
    if (!descriptors)
        return {QStringLiteral("nothing")};
    QStringList lines;
    for (const store::SortDescriptor& d : *descriptors)
        lines << d.keyPath + (d.ascending ? QStringLiteral(" ascending") : QStringLiteral(" descending"));
    return lines;
}

const QStringList kFallbackOrder{QStringLiteral("paymentDate descending")};

} // namespace

TEST_F(PreferencesManager, AnswersTheFallbacksWhenNothingIsSetOrRegistered)
{
    EXPECT_FALSE(prefs.debugModeEnabled());
    EXPECT_FALSE(prefs.doGetTransactionsAtStartup());
    EXPECT_FALSE(prefs.didAlreadyRun());
    // isNull is stricter than isEmpty: an unset string must come back as a null QString, and an
    // empty but non-null one would fail.
    EXPECT_TRUE(prefs.csvExportFilename().isNull());
    EXPECT_TRUE(prefs.csvExportDirectory().isNull());
    EXPECT_FALSE(prefs.doUpdateForSelectedAccountOnly());
    EXPECT_EQ(described(prefs.mainTableViewSortDescriptors()), kFallbackOrder);
    EXPECT_TRUE(prefs.selectedTransactionIDs().isEmpty());
    EXPECT_FALSE(prefs.updateStartDate());
    EXPECT_FALSE(prefs.updateEndDate());
    EXPECT_FALSE(prefs.lastDownloadDateForAccountID(QStringLiteral("A")));
    EXPECT_FALSE(prefs.lastDownloadDateForAccountID(QString()));
}

TEST_F(PreferencesManager, RegisteredDefaultsComeBeforeTheFallbacksAndStoredValuesBeforeBoth)
{
    // Both fallbacks are false, so registering true shows which source wins. The stored false
    // below must then beat the registered true, which fails if a stored false is mistaken for a
    // missing value.
    m_defaults.registerDefaults({{QStringLiteral("debug"), true}, {QStringLiteral("doGetTransactionsAtStartup"), true}});
    EXPECT_TRUE(prefs.debugModeEnabled());
    EXPECT_TRUE(prefs.doGetTransactionsAtStartup());
    m_defaults.setBool(QStringLiteral("doGetTransactionsAtStartup"), false);
    EXPECT_FALSE(prefs.doGetTransactionsAtStartup());
}

TEST_F(PreferencesManager, KeepsWhatIsSetUnderTheKeysOfTheTable)
{
    prefs.setDidAlreadyRun(true);
    prefs.setCsvExportFilename(QStringLiteral("export.csv"));
    prefs.setCsvExportDirectory(QStringLiteral("/home/u/Documents"));
    prefs.setSelectedTransactionIDs({QStringLiteral("1AB"), QStringLiteral("2CD")});
    prefs.setUpdateStartDate(microseconds(2024, 1, 2, 3));
    prefs.setUpdateEndDate(microseconds(2024, 2, 3, 4));
    prefs.setMainTableViewSortDescriptors(QVSortDescriptors{{QStringLiteral("payer.payerName.lastName"), true},
                                                            {QStringLiteral("grossAmount"), false}});
    // The checks below open the file afresh, so everything set above has to be written out first.
    prefs.synchronize();

    // The key names are spelled out because they are the storage format: under a renamed key,
    // values saved earlier would no longer be found. The end date's key is updateEndDateTag, which
    // does not match its setter's name.
    const struct {
        const char* key;
        QVariant value;
    } stored[] = {
        {"didAlreadyRun", true},
        {"csvExportFilename", QStringLiteral("export.csv")},
        {"csvExportDirectory", QStringLiteral("/home/u/Documents")},
        {"selectedTransactionIDs", QStringList{QStringLiteral("1AB"), QStringLiteral("2CD")}},
        {"updateStartDate", QDateTime(QDate(2024, 1, 2), QTime(3, 0), Qt::UTC)},
        {"updateEndDateTag", QDateTime(QDate(2024, 2, 3), QTime(4, 0), Qt::UTC)},
    };
    for (const auto& entry : stored) {
        const QVariant onDisk = storedOnDisk(QString::fromLatin1(entry.key));
        // Converting both sides to string lists keeps the check independent of the list type the
        // file reader returns.
        if (entry.value.typeId() == QMetaType::QStringList)
            EXPECT_EQ(onDisk.toStringList(), entry.value.toStringList()) << entry.key;
        else
            EXPECT_EQ(onDisk, entry.value) << entry.key;
    }

    // A second manager shares only the defaults with the first, so its answers cannot come from
    // values remembered inside prefs.
    QVPreferencesManager again(&m_defaults);
    EXPECT_TRUE(again.didAlreadyRun());
    EXPECT_EQ(again.updateStartDate(), microseconds(2024, 1, 2, 3));
    EXPECT_EQ(again.updateEndDate(), microseconds(2024, 2, 3, 4));
    EXPECT_EQ(described(again.mainTableViewSortDescriptors()),
              (QStringList{QStringLiteral("payer.payerName.lastName ascending"),
                           QStringLiteral("grossAmount descending")}));
    // The sort order is stored as one block of bytes, not as a plain list in the settings file.
    EXPECT_EQ(storedOnDisk(QStringLiteral("MainTableViewSortDescriptors333")).typeId(), QMetaType::QByteArray);

    // Setting a null string removes the key instead of storing an empty value, and clearing the
    // sort order brings back the fallback order.
    prefs.setCsvExportFilename(QString());
    EXPECT_FALSE(m_defaults.objectForKey(QStringLiteral("csvExportFilename")).isValid());
    prefs.setMainTableViewSortDescriptors(std::nullopt);
    EXPECT_EQ(described(prefs.mainTableViewSortDescriptors()), kFallbackOrder);
}

TEST_F(PreferencesManager, SettingARangeDateToNothingRemovesTheKeyAndWritesAtOnce)
{
    // There is deliberately no synchronize() in this test: the setter itself must have written the
    // file by the time a new reader opens it, both when storing and when removing.
    prefs.setUpdateStartDate(microseconds(2024, 5, 1));
    EXPECT_TRUE(storedOnDisk(QStringLiteral("updateStartDate")).isValid());
    prefs.setUpdateStartDate(std::nullopt);
    EXPECT_FALSE(storedOnDisk(QStringLiteral("updateStartDate")).isValid());
    EXPECT_FALSE(prefs.updateStartDate());
}

TEST_F(PreferencesManager, ADateKeyHoldingAnythingButADateReadsAsNothing)
{
    // Values that could be converted, such as a date written as text or a plain number, must be
    // refused as well. They go in through m_defaults because the manager's setter takes only
    // timestamps.
    const QVariant notDates[] = {QStringLiteral("2024-01-01"), 1700000000, QByteArray("archive"), QVariantList{}};
    for (const QVariant& value : notDates) {
        m_defaults.setObject(QStringLiteral("updateStartDate"), value);
        EXPECT_FALSE(prefs.dateForKey(QStringLiteral("updateStartDate"))) << value.typeName();
    }
}

TEST_F(PreferencesManager, LastDownloadDatesAreKeptPerAccount)
{
    // All accounts share one map under a single key, with the account ID as the inner key, so
    // changing one entry must preserve the others.
    prefs.setLastDownloadDate(microseconds(2024, 3, 1), QStringLiteral("A"));
    prefs.setLastDownloadDate(microseconds(2024, 3, 2), QStringLiteral("B"));
    EXPECT_EQ(prefs.lastDownloadDateForAccountID(QStringLiteral("A")), microseconds(2024, 3, 1));

    // Nothing removes only that account's entry; without an ID nothing changes.
    prefs.setLastDownloadDate(std::nullopt, QStringLiteral("A"));
    prefs.setLastDownloadDate(microseconds(2030, 1, 1), QString());
    // Reading the raw map shows that A's entry is gone rather than blank, and that the call with
    // an empty ID added no entry of its own.
    const QVariantMap dates = m_defaults.objectForKey(QStringLiteral("lastTransactionDownloadDates")).toMap();
    EXPECT_EQ(dates.keys(), QStringList{QStringLiteral("B")});
    EXPECT_FALSE(prefs.lastDownloadDateForAccountID(QStringLiteral("A")));
    EXPECT_EQ(prefs.lastDownloadDateForAccountID(QStringLiteral("B")), microseconds(2024, 3, 2));

    // An entry that is no date reads as nothing.
    m_defaults.setObject(QStringLiteral("lastTransactionDownloadDates"),
                         QVariantMap{{QStringLiteral("C"), QStringLiteral("yesterday")}});
    EXPECT_FALSE(prefs.lastDownloadDateForAccountID(QStringLiteral("C")));
}

TEST_F(PreferencesManager, UnreadableSortDescriptorsAreLoggedAndGiveNoOrder)
{
    // Each value breaks at a different stage: bytes that are no property list, a map where a list
    // is needed, an entry whose key is not an acceptable key path, an entry that is not a map, and
    // text instead of bytes.
    const QVariant unreadable[] = {
        QByteArray("no property list"),
        platform::writeXmlPropertyList(QVariantMap{{QStringLiteral("key"), QStringLiteral("x")}}),
        platform::writeXmlPropertyList(QVariantList{QVariantMap{{QStringLiteral("key"), QStringLiteral("a; DROP")},
                                                                {QStringLiteral("ascending"), true}}}),
        platform::writeXmlPropertyList(QVariantList{QStringLiteral("paymentDate")}),
        QStringLiteral("paymentDate"),
    };
    for (const QVariant& value : unreadable) {
        m_defaults.setObject(QStringLiteral("MainTableViewSortDescriptors333"), value);
        // A new capture for each value keeps a message logged for one from satisfying the check
        // for the next.
        platform::LogCapture log;
        // Damaged data is treated differently from absent data: it gives no order at all, whereas
        // a missing key gives paymentDate descending.
        EXPECT_FALSE(prefs.mainTableViewSortDescriptors()) << value.toString().toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("error unarchiving sort descriptors: ")));
    }
}

TEST_F(PreferencesManager, TheRunTimeFlagsAreNeverStored)
{
    EXPECT_FALSE(prefs.usesExampleDatabase());
    EXPECT_FALSE(prefs.usesEncryptedDatabase());
    prefs.setUsesExampleDatabase(true);
    prefs.setUsesEncryptedDatabase(true);
    prefs.synchronize();
    EXPECT_TRUE(prefs.usesExampleDatabase());
    EXPECT_TRUE(prefs.usesEncryptedDatabase());
    // Even after synchronize() the defaults hold no keys, so both flags live only as long as the
    // manager that was told of them.
    EXPECT_TRUE(m_defaults.storedKeys().isEmpty());
}

TEST(PreferencesManagerClass, TheOldestSupportedDateIsTheSameInstantInEveryTimeZone)
{
    const QByteArray previous = qgetenv("TZ");
    // On this date Kiritimati is 14 hours ahead of UTC and Adak 10 hours behind, so a date built
    // from local midnight would differ by a full day between them.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "America/Adak"}) {
        qputenv("TZ", zone);
        EXPECT_EQ(QVPreferencesManager::oldestSupportedDate(), microseconds(1999, 12, 31)) << zone;
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(QVPreferencesManager::oldestSupportedDate().microseconds / 1000,
                                                  Qt::UTC)
                      .toString(Qt::ISODate),
                  QStringLiteral("1999-12-31T00:00:00Z"));
    }
    qputenv("TZ", previous);
}

TEST(PreferencesManagerClass, RegistersTheBundledDefaultsOrFailsTheAssertion)
{
    QTemporaryDir settings;
    // Redirects the standard defaults to a temporary file, so registering and reading here does
    // not touch the user's real settings.
    platform::UserDefaults::useFileForTests(settings.filePath(QStringLiteral("s.plist")));
    std::vector<platform::AssertionFailure> failures;
    // The handler collects failures so they can be examined. It holds a reference to the local
    // vector, so the previous handler must be back in place before this function ends.
    const auto previous = platform::setAssertionHandler(
        [&](const platform::AssertionFailure& failure) { failures.push_back(failure); });

    platform::Bundle::setResourceFolderForTests(QStringLiteral(QUORVEL_SOURCE_DIR "/resources"));
    EXPECT_TRUE(QVPreferencesManager::registerStandardDefaults());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("debug")).isValid());
    EXPECT_TRUE(failures.empty());

    // A folder without defaults.plist must give both signals: a false result and exactly one
    // reported assertion.
    QTemporaryDir empty;
    platform::Bundle::setResourceFolderForTests(empty.path());
    EXPECT_FALSE(QVPreferencesManager::registerStandardDefaults());
    // The count has to be asserted, since the next lines index the first element and would read
    // past the end of an empty vector.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, QStringLiteral("QVPreferencesManager"));
    EXPECT_EQ(failures[0].message, QStringLiteral("couldn't find defaults.plist"));

    platform::setAssertionHandler(previous);
    platform::Bundle::setResourceFolderForTests(QString());
}
