/*
 * Checks the date, file, bundle and error helpers against real time zones, a real file system and
 * changed environment variables. Dates are built in UTC and compared as points in time counted in
 * microseconds, so a zone affects only where a day or month begins. File and bundle tests work
 * inside a temporary folder and steer path lookup through the environment, which a scope object
 * puts back afterwards. Messages and broken preconditions are captured, because for several
 * helpers the report is part of the expected behaviour.
 */
#include "kit_extras/datefile/BundleHelpers.h"
#include "kit_extras/datefile/DateHelpers.h"
#include "kit_extras/datefile/ErrorHelpers.h"
#include "kit_extras/datefile/FileHelpers.h"

#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/support/platform/RecordedAssertions.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <limits>

#include <sys/stat.h>

using namespace bw;

using testsupport::RecordedAssertions;

namespace {

// Dereferences the result unchecked, so pass only dates that exist in the calendar.
BWDate utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return *BWDate::fromUtc(year, month, day, hour, minute, second);
}

// Sets environment variables for the time of a test and restores them.
class ScopedEnvironment {
public:
    // Notes the old value before overwriting it. qgetenv gives an empty array both for an unset
    // and for an empty variable, so whether it was set is kept separately.
    void set(const char* name, const QByteArray& value)
    {
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    // Goes backwards so that a name set twice ends at its first value: after A, then B, then C,
    // the entries hold A and B, and A is written last.
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name has to outlive this object; string literals do.
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

// lstat does not follow links, so a link reports its own size and not that of its target. A
// failure gives -1.
qint64 ownSize(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

// A failing ASSERT returns from this helper only, and the calling test goes on. The file is
// flushed and closed when it goes out of scope, so its size is right once the call returns.
void writeFile(const QString& path, qsizetype size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

} // namespace

TEST(DateMonths, FirstMomentOfNextMonth)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    struct Case {
        BWDate date;
        QTimeZone zone;
        BWDate expected;
    };
    // The expected values are in UTC. Midnight on 1 March in Berlin is UTC+1, hence 23:00 on 29
    // February; midnight on 1 April is UTC+2, hence 22:00 on 31 March. The 1969 case has a
    // negative time, where rounding towards zero would go the wrong way.
    const Case cases[] = {
        {utc(2023, 12, 15), QTimeZone::utc(), utc(2024, 1, 1)},
        {utc(2024, 1, 31, 23, 59, 59), QTimeZone::utc(), utc(2024, 2, 1)},
        {utc(2024, 2, 29, 12), QTimeZone::utc(), utc(2024, 3, 1)},
        {utc(1969, 12, 31, 23, 59, 59), QTimeZone::utc(), utc(1970, 1, 1)},
        // 23:30 UTC on 31 January is already February in Berlin: next is 1 March, 00:00 Berlin.
        {utc(2024, 1, 31, 23, 30), berlin, utc(2024, 2, 29, 23)},
        {utc(2024, 3, 15), berlin, utc(2024, 3, 31, 22)}, // summer time has begun by 1 April
    };
    for (const auto& c : cases)
        EXPECT_EQ(date::firstMomentOfNextMonthForDate(c.date, c.zone).microseconds, c.expected.microseconds)
            << date::wireText(c.date).toStdString();
    EXPECT_EQ(date::firstMomentOfNextMonthInGMT(utc(2023, 12, 15, 8)), utc(2024, 1, 1));
    const BWDate next = date::firstMomentOfNextMonthInGMT();
    EXPECT_GT(next, date::now());
    // The next month is at most 31 days away, so 32 days leave a day of margin.
    EXPECT_LE(next.microseconds - date::now().microseconds, qint64(32) * 86400 * 1000000);
    // A missing date stands for the current moment and a missing zone for the system's.
    EXPECT_EQ(date::firstMomentOfNextMonthForDate(std::nullopt, std::nullopt), date::firstMomentOfNextMonthForDate(
                                                                                    date::now(), QTimeZone::systemTimeZone()));
    // Far ends of the range do not crash.
    (void)date::firstMomentOfNextMonthForDate(BWDate{std::numeric_limits<qint64>::max()}, QTimeZone::utc());
    (void)date::firstMomentOfNextMonthForDate(BWDate{std::numeric_limits<qint64>::min()}, QTimeZone::utc());
}

TEST(DateDays, BeginningEndAndBetween)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone saoPaulo("America/Sao_Paulo");
    ASSERT_TRUE(berlin.isValid());
    struct Case {
        BWDate date;
        QTimeZone zone;
        BWDate beginning, end;
    };
    // The fraction must vanish from both results: a day begins on a whole second and ends at
    // 23:59:59 exactly, not at the last microsecond.
    const BWDate withFraction{utc(2024, 5, 1, 10, 20, 30).microseconds + 123456};
    // A vector, since the São Paulo case is added only where that zone is known. There the day
    // starts at 01:00 local time, 03:00 UTC, and ends at 23:59:59, which is 01:59:59 UTC on the
    // next day. The date of -1 is one microsecond before 1970 and so belongs to 31 December 1969.
    std::vector<Case> cases = {
        {withFraction, QTimeZone::utc(), utc(2024, 5, 1), utc(2024, 5, 1, 23, 59, 59)},
        {utc(2024, 5, 1, 23, 30), berlin, utc(2024, 5, 1, 22), utc(2024, 5, 2, 21, 59, 59)},
        {utc(1969, 7, 20, 20, 17), QTimeZone::utc(), utc(1969, 7, 20), utc(1969, 7, 20, 23, 59, 59)},
        {BWDate{-1}, QTimeZone::utc(), utc(1969, 12, 31), utc(1969, 12, 31, 23, 59, 59)},
    };
    // Midnight did not exist there on 4 November 2018 (clocks went from 00:00 to 01:00, UTC-2).
    if (saoPaulo.isValid())
        cases.push_back({utc(2018, 11, 4, 15), saoPaulo, utc(2018, 11, 4, 3), utc(2018, 11, 5, 1, 59, 59)});
    for (const auto& c : cases) {
        EXPECT_EQ(date::beginningOfDay(c.date, c.zone), c.beginning) << date::wireText(c.date).toStdString();
        EXPECT_EQ(date::endOfDay(c.date, c.zone), c.end) << date::wireText(c.date).toStdString();
    }
    const BWDate local = date::now();
    EXPECT_LE(date::beginningOfDay(local), local);
    // The end of a day is a whole second, so during the last second of the day the current time
    // can be later than it by just under a second.
    EXPECT_GE(date::endOfDay(local).microseconds, local.microseconds - 1000000);

    struct Between {
        BWDate date, earlier, later;
        bool expected;
    };
    const BWDate a = utc(2024, 1, 1), b = utc(2024, 1, 2), c = utc(2024, 1, 3);
    // Both ends are excluded, so a date equal to either is not between them, while one microsecond
    // later is. Swapped ends give false and are not put in order.
    const Between between[] = {
        {b, a, c, true}, {a, a, c, false}, {c, a, c, false}, {b, c, a, false}, {b, b, b, false},
        {BWDate{a.microseconds + 1}, a, c, true},
    };
    for (const auto& x : between)
        EXPECT_EQ(date::isBetweenDate(x.date, x.earlier, x.later), x.expected);
}

TEST(DateText, LocalizedStylesAndThreadFormatters)
{
    const BWDate date = utc(2024, 3, 5, 14, 7, 9);
    using date::DateStyle;
    // Only pieces of the text are compared, so the separators and day-period marks between them
    // may differ with the locale data.
    struct Case {
        DateStyle dateStyle, timeStyle;
        QStringList contains;
    };
    const Case cases[] = {
        {DateStyle::Short, DateStyle::Short, {"3/5/24", "2:07"}},
        {DateStyle::Long, DateStyle::Medium, {"March 5, 2024", "2:07:09"}},
        {DateStyle::Full, DateStyle::None, {"Tuesday, March 5, 2024"}},
        {DateStyle::None, DateStyle::Medium, {"2:07:09"}},
        {DateStyle::Medium, DateStyle::None, {"Mar 5, 2024"}},
    };
    for (const auto& c : cases) {
        const QString text = date::localizedStringForDateStyle(date, c.dateStyle, c.timeStyle, "en_US", QTimeZone::utc());
        for (const QString& part : c.contains)
            EXPECT_TRUE(text.contains(part)) << text.toStdString() << " lacks " << part.toStdString();
    }
    EXPECT_EQ(date::localizedStringForDateStyle(date, DateStyle::None, DateStyle::None, "en_US", QTimeZone::utc()), "");
    EXPECT_TRUE(date::localizedStringForDateStyle(date, DateStyle::Medium, DateStyle::None, "de_DE", QTimeZone::utc())
                    .contains("2024"));
    // The zone is a fixed offset of one hour, which moves 14:07 UTC to 3:07 in the afternoon.
    EXPECT_TRUE(date::localizedStringForDateStyle(date, DateStyle::None, DateStyle::Short, "en_US", QTimeZone(3600))
                    .contains("3:07"));
    EXPECT_FALSE(date::localizedString(date).isEmpty());
    EXPECT_FALSE(date::shortLocalizedString(date).isEmpty());
    // The largest date may be beyond what can be formatted. An empty string would pass; a null one
    // would not.
    EXPECT_FALSE(date::localizedString(BWDate{std::numeric_limits<qint64>::max()}).isNull());

    // Formatters are kept per thread and key. The flag tells the caller that this one was just
    // made and must be configured; until then it formats to an empty string.
    bool isNew = false;
    auto& first = dateformatter::dateFormatterForCurrentThreadWithKey("csv", isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(first.stringFromDate(date), ""); // not configured yet
    first.setDateFormat("yyyy-MM-dd HH:mm:ss");
    first.setTimeZone(QTimeZone::utc());
    first.setLocale(QLocale::c());
    // The same key on the same thread returns the same object with its settings, so the caller
    // must not configure it again.
    auto& again = dateformatter::dateFormatterForCurrentThreadWithKey("csv", isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.stringFromDate(date), "2024-03-05 14:07:09");
    EXPECT_EQ(again.dateFromString("2024-03-05 14:07:09"), date);
    EXPECT_FALSE(again.dateFromString("5 March").has_value());
    dateformatter::dateFormatterForCurrentThreadWithKey("other", isNew);
    EXPECT_TRUE(isNew);

    // Only the address is kept for the comparison below; the formatter belongs to the other thread
    // and is not used through this pointer.
    const dateformatter::BWDateFormatter* otherThreads = nullptr;
    bool otherNew = false;
    QThread* thread = QThread::create([&] {
        otherThreads = &dateformatter::dateFormatterForCurrentThreadWithKey("csv", otherNew);
    });
    thread->start();
    // The lambda writes to local variables by reference, so the thread has to be finished before
    // they are read. QThread::create leaves deleting the object to the caller.
    thread->wait();
    delete thread;
    EXPECT_TRUE(otherNew);
    EXPECT_NE(otherThreads, &first);
}

TEST(FileFolders, CreateFindAndMeasure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    writeFile(base + "/plain", 3);
    struct Case {
        QString path;
        bool expected;
    };
    // The order matters: the repeated path finds the folder already there, which counts as
    // success. A plain file at the path, or in the middle of it, is a failure.
    const Case creations[] = {
        {base + "/a/b/c", true}, {base + "/a/b/c", true}, {base + "/plain", false},
        {base + "/plain/below", false}, {"", false},
    };
    for (const auto& c : creations)
        EXPECT_EQ(filemanager::createDirectoryRecursiveAtPath(c.path), c.expected) << c.path.toStdString();
    EXPECT_TRUE(QFileInfo(base + "/a/b/c").isDir());

    // Sizes: every item below, links with their own size, not followed.
    const QString tree = base + "/tree";
    ASSERT_TRUE(QDir().mkpath(tree + "/sub/deeper"));
    writeFile(tree + "/one", 10);
    writeFile(tree + "/sub/two", 20);
    writeFile(tree + "/sub/deeper/three", 30);
    writeFile(base + "/big", 100000);
    ASSERT_TRUE(QFile::link(base + "/big", tree + "/link"));
    // The link points to a folder above the tree, so following it would walk in circles.
    ASSERT_TRUE(QFile::link(base, tree + "/sub/loop"));
    // The files give 60 bytes. Folder and link sizes depend on the file system, so they are
    // measured. The top folder is not counted, and the link to the 100000-byte file adds only its
    // own size.
    const qint64 expected = 10 + 20 + 30 + ownSize(tree + "/sub") + ownSize(tree + "/sub/deeper") +
                            ownSize(tree + "/link") + ownSize(tree + "/sub/loop");
    EXPECT_EQ(filemanager::sizeOfFolderAtPath(tree), quint64(expected));
    // An empty folder gives 0, and so do a missing path, a plain file and an empty path; the
    // result alone cannot tell them apart.
    EXPECT_EQ(filemanager::sizeOfFolderAtPath(base + "/a/b/c"), 0u);
    EXPECT_EQ(filemanager::sizeOfFolderAtPath(base + "/missing"), 0u);
    EXPECT_EQ(filemanager::sizeOfFolderAtPath(base + "/plain"), 0u);
    EXPECT_EQ(filemanager::sizeOfFolderAtPath(""), 0u);

    // Search paths: the user's folder first, then the system's in order.
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", QFile::encodeName(base + "/user"));
    environment.set("XDG_DATA_DIRS", QFile::encodeName(base + "/sys1:" + base + "/sys2"));
    ASSERT_TRUE(QDir().mkpath(base + "/user") && QDir().mkpath(base + "/sys1") && QDir().mkpath(base + "/sys2"));
    // One file lies only in the last folder searched, the other in the user's folder and a system
    // one, so the first shows that the search goes on and the second which copy wins.
    writeFile(base + "/sys2/wanted.txt", 1);
    writeFile(base + "/sys1/both.txt", 1);
    writeFile(base + "/user/both.txt", 1);
    EXPECT_EQ(filemanager::pathToFile("wanted.txt", QStandardPaths::GenericDataLocation), base + "/sys2/wanted.txt");
    EXPECT_EQ(filemanager::pathToFile("both.txt", QStandardPaths::GenericDataLocation), base + "/user/both.txt");
    EXPECT_FALSE(filemanager::pathToFile("none.txt", QStandardPaths::GenericDataLocation).has_value());
    EXPECT_FALSE(filemanager::pathToFile("", QStandardPaths::GenericDataLocation).has_value());
    // Seen from the user folder this name leads to the plain file made above, which exists. It
    // must still not be found, because it leaves the searched folders.
    EXPECT_FALSE(filemanager::pathToFile("../plain", QStandardPaths::GenericDataLocation).has_value());
}

TEST(FileFolders, TemporaryFolderOfTheProcessIsFixedAndPrivate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    // Set before the first call, because the folder chosen then stays the same for the rest of the
    // process.
    environment.set("TMPDIR", QFile::encodeName(dir.path()));
    // A link in place of the named folder is refused (someone else could point it anywhere).
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.path() + "/Downloads"));
    {
        platform::LogCapture log;
        EXPECT_FALSE(filemanager::temporaryDirectoryWithName("Downloads").has_value());
        EXPECT_TRUE(log.contains("ERROR could not create tmp directory for downloads (should be " + dir.path() +
                                 "/Downloads/"));
    }
    // With the link gone the next call succeeds, so the earlier refusal was not remembered.
    ASSERT_TRUE(QFile::remove(dir.path() + "/Downloads"));
    // The name passed in does not show in the path: "Other" still yields a folder below
    // "Downloads", and "Third" later returns the same one.
    const auto first = filemanager::temporaryDirectoryWithName("Other");
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->startsWith(dir.path() + "/Downloads/"));
    EXPECT_TRUE(QFileInfo(*first).isDir());
    EXPECT_EQ(QFileInfo(*first).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
    // The folder the link pointed to has stayed empty, so the refused call created nothing through
    // it.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    // Removed meanwhile: made again, same path.
    ASSERT_TRUE(QDir(*first).removeRecursively());
    EXPECT_EQ(filemanager::temporaryDirectoryWithName("Third"), first);
    EXPECT_TRUE(QFileInfo(*first).isDir());
}

TEST(BundleFolders, DataFolderAndLinuxCounterpartsOfTheLibraryPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resources = dir.path() + "/resources";
    ASSERT_TRUE(QDir().mkpath(resources));
    {
        // The block closes the file, and so flushes it, before the resource folder is handed to
        // the bundle.
        QFile info(resources + "/Info.plist");
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(platform::writeXmlPropertyList(QVariantMap{{"CFBundleName", "Quorvel"},
                                                   {"CFBundleIdentifier", "com.example.Quorvel"},
                                                   {"NSHumanReadableCopyright", "© 2024 Example"}}));
    }
    platform::Bundle::setResourceFolderForTests(resources);
    ScopedEnvironment environment;
    environment.set("HOME", QFile::encodeName(dir.path() + "/home"));
    environment.set("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    environment.set("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
    environment.set("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));

    EXPECT_EQ(bundle::humanReadableCopyright(), "© 2024 Example");
    EXPECT_EQ(bundle::bundleIdentifier(), "com.example.Quorvel");
    const QString home = dir.path() + "/home";
    struct Case {
        QString actual, expected;
    };
    // Ordinary paths use the bundle name below the XDG folders. Container paths use the identifier
    // below ".var/app" in the home folder, the layout Flatpak uses, and ignore the XDG variables
    // set above. The library folder in the container is the container itself.
    const Case paths[] = {
        {bundle::applicationCachesDirectory(), dir.path() + "/cache/Quorvel"},
        {bundle::usersLibraryDirectory(), dir.path() + "/data"},
        {bundle::preferencesFilePath(), dir.path() + "/config/Quorvel/Quorvel.plist"},
        {bundle::containerFolderPath(), home + "/.var/app/com.example.Quorvel"},
        {bundle::libraryFolderPathInContainerFolder(), home + "/.var/app/com.example.Quorvel"},
        {bundle::applicationSupportFolderPathInContainer(), home + "/.var/app/com.example.Quorvel/data/Quorvel"},
        {bundle::applicationCachesFolderPathInContainer(), home + "/.var/app/com.example.Quorvel/cache/Quorvel"},
        {bundle::preferencesFilePathInContainer(),
         home + "/.var/app/com.example.Quorvel/config/Quorvel/Quorvel.plist"},
    };
    for (const auto& c : paths)
        EXPECT_EQ(c.actual, c.expected);
    EXPECT_FALSE(QFileInfo::exists(home)); // computed, never made

    const QString support = dir.path() + "/support/Quorvel";
    platform::Bundle::setApplicationSupportFolderForTests(support);
    {
        // The first call makes the folder and the second finds it there; neither may log anything.
        platform::LogCapture log;
        EXPECT_EQ(bundle::existingApplicationSupportFolder(), support);
        EXPECT_TRUE(QFileInfo(support).isDir());
        EXPECT_EQ(bundle::existingApplicationSupportFolder(), support);
        EXPECT_TRUE(log.lines().isEmpty());
    }
    const QString plain = dir.path() + "/plainfile";
    writeFile(plain, 4);
    platform::Bundle::setApplicationSupportFolderForTests(plain);
    {
        platform::LogCapture log;
        // The path is returned even though no folder can be made there, so the result alone does
        // not show the failure. It appears only in the log, and the file keeps its 4 bytes.
        EXPECT_EQ(bundle::existingApplicationSupportFolder(), plain);
        EXPECT_TRUE(log.contains("Cannot create data directory because plain file exists at path " + plain));
        EXPECT_EQ(QFileInfo(plain).size(), 4);
    }
    // No scope object undoes these two overrides as it does for the environment, so they are put
    // back by hand to keep later tests from seeing this folder.
    platform::Bundle::setApplicationSupportFolderForTests(QString());
    platform::Bundle::setResourceFolderForTests(QString());
}

TEST(ErrorSuggestion, KitErrorWithRecoverySuggestion)
{
    const BWError error = error::bw_errorWithLocalizedDescription("Failed.", "Try again.");
    EXPECT_EQ(error.domain, "com.brasswick.error.bwkit");
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.localizedDescription, "Failed.");
    EXPECT_EQ(error.userInfo.value("NSLocalizedDescription"), "Failed.");
    EXPECT_EQ(error.userInfo.value("NSLocalizedRecoverySuggestion"), "Try again.");
    // Empty strings are accepted and both entries are stored; only null strings, tried below,
    // break the precondition.
    EXPECT_EQ(error::bw_errorWithLocalizedDescription("", "").userInfo.size(), 2);

    RecordedAssertions assertions;
    // A null argument gives a default error besides the assertion, and the message names the
    // parameter that was null.
    EXPECT_EQ(error::bw_errorWithLocalizedDescription(QString(), "x"), BWError{});
    EXPECT_EQ(error::bw_errorWithLocalizedDescription("x", QString()), BWError{});
    EXPECT_EQ(assertions.messages, (QStringList{"Invalid parameter not satisfying: inLocalizedDescription",
                                                "Invalid parameter not satisfying: inRecoverySuggestion"}));
}
