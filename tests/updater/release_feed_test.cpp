/*
 * Builds small release feeds as XML text, runs them through the updater's parser and controller,
 * and checks the records, ordering and errors that come out. Two string helpers make the feed and
 * its releases, and a third parses the result and hands back the releases along with the error
 * text. The controller tests go one step further out: they start from downloaded bytes, which may
 * be compressed, oversized or absent. The last tests cover the query added to the feed address and
 * the stored settings. Those two run on a fixture that sends the user defaults to a scratch file,
 * which has to happen before a setting is read.
 */
#include "kit/BWMacOSXVersion.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/support/kit/GzipTestData.h"
#include "tests/support/platform/ScopedLocale.h"
#include "updater/BWUpdater.h"
#include "updater/BWUpdaterPreferencesManager.h"
#include "updater/BWUpdaterReleaseController.h"
#include "updater/BWUpdaterReleaseParser.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtCore/QUrlQuery>

namespace {

// Puts AppName before Releases, because a name reaches just the releases that start after it. The
// arguments go in unescaped, so a caller can pass markup or an entity such as "&b;".
QByteArray feed(const QByteArray& releases, const QByteArray& appName = "Quorvel")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Feed><AppName>" + appName + "</AppName><Releases>" + releases
        + "</Releases></Feed>";
}

// The extra text lands inside the Release element after the download link, so a test adds optional
// children such as a date without repeating the required ones.
QByteArray release(const QByteArray& version, const QByteArray& build, const QByteArray& extra = {})
{
    return "<Release><Version>" + version + "</Version><BundleVersion>" + build
        + "</BundleVersion><DownloadLink>https://example.invalid/q.zip</DownloadLink>" + extra + "</Release>";
}

// Returns the releases even when the parser reports an error, since a damaged feed may still give
// the records before the damage. The error text is overwritten on every call that passes a
// pointer, so one variable can serve several calls.
QList<BWUpdaterReleasePtr> parse(const QByteArray& data, QString* error = nullptr)
{
    BWUpdaterReleaseParser parser(data);
    parser.parse();
    if (error)
        *error = parser.error();
    return parser.parsedReleases();
}

} // namespace

TEST(ReleaseParser, ReadsEveryFieldOfARelease)
{
    // The notes and conditions sit in CDATA so that their HTML arrives as text; without it the p
    // and b tags would be elements of the feed.
    const QByteArray data = feed(
        "<Release><Version>2.4.1</Version><BundleVersion>104</BundleVersion><Date>2026-03-01</Date>"
        "<DownloadLink>https://example.invalid/Quorvel-2.4.1.zip</DownloadLink><IsBeta>NO</IsBeta>"
        "<ShowOnWebsite>YES</ShowOnWebsite><MinSystemVersion>11.2.3</MinSystemVersion>"
        "<Changes><![CDATA[<p>New <b>things</b></p>]]></Changes>"
        "<UpdateConditions><![CDATA[<p>Free</p>]]></UpdateConditions><EdSignature>c2ln</EdSignature></Release>");
    const auto releases = parse(data);
    ASSERT_EQ(releases.size(), 1);
    // The reference points into the list's shared record, so the list has to outlive it.
    const BWUpdaterRelease& r = *releases[0];
    EXPECT_EQ(r.applicationName, "Quorvel");
    EXPECT_EQ(r.versionString, "2.4.1");
    EXPECT_EQ(r.bundleVersion, "104");
    EXPECT_EQ(r.date, QDate(2026, 3, 1));
    EXPECT_EQ(r.fileURL, QUrl("https://example.invalid/Quorvel-2.4.1.zip"));
    EXPECT_FALSE(r.isBeta);
    EXPECT_TRUE(r.showOnWebsite);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(r.minSystemVersion, (BWSystemVersion{11, 2, 3}));
    EXPECT_EQ(r.releaseNotes, "<p>New <b>things</b></p>");
    EXPECT_EQ(r.updateConditions, "<p>Free</p>");
    // The EdSignature element ends up in the field called DSASignature.
    EXPECT_EQ(r.DSASignature, "c2ln");
    EXPECT_EQ(r.title, "Quorvel 2.4.1 (104)");
    EXPECT_EQ(r.description(), "Quorvel 2.4.1 (104) (date: 2026-03-01)");
}

// The feed is data: its dates and numbers read the same in every user's locale.
TEST(ReleaseParser, AFeedReadsTheSameInEveryLocale)
{
    // The values are ones a locale could bend: 1100 might be grouped as 1,100 or 1.100, and the
    // dots in 11.2.3 might be taken for separators.
    const QByteArray data = feed(
        release("2.4.1", "104", "<Date>2026-03-01</Date><MinSystemVersion>11.2.3</MinSystemVersion>")
        + release("2.10", "1100", "<Date>2026-12-31</Date><MinSystemVersion>10.15</MinSystemVersion>"));
    for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
        SCOPED_TRACE(name);
        const testsupport::ScopedLocale locale{QString::fromLatin1(name)};
        // Stops if the locale could not be set, since the checks below would otherwise pass
        // without having tried it.
        ASSERT_TRUE(locale.cLocaleSet());
        const auto releases = parse(data);
        ASSERT_EQ(releases.size(), 2);
        EXPECT_EQ(releases[0]->date, QDate(2026, 3, 1));
        EXPECT_EQ(releases[1]->date, QDate(2026, 12, 31));
        EXPECT_EQ(releases[0]->minSystemVersion, (BWSystemVersion{11, 2, 3}));
        // A minimum of "10.15" has no third part, which is filled with 0.
        EXPECT_EQ(releases[1]->minSystemVersion, (BWSystemVersion{10, 15, 0}));
        EXPECT_EQ(bw::updater::bundleVersionNumber(releases[1]->bundleVersion), 1100);
        // The result is Descending when the argument has the higher build: 104 against 1100.
        // Compared as text, "1100" would sort before "104".
        EXPECT_EQ(releases[0]->compareByBundleVersion(*releases[1]), BWComparisonResult::Descending);
        EXPECT_EQ(releases[0]->description(), "Quorvel 2.4.1 (104) (date: 2026-03-01)");
    }
}

TEST(ReleaseParser, EdgeCasesOfTheDocument)
{
    // Lower-case yes is no test release; a bad date gives none.
    auto releases = parse(feed(release("1", "1", "<IsBeta>yes</IsBeta><Date>1.3.2026</Date>")));
    ASSERT_EQ(releases.size(), 1);
    EXPECT_FALSE(releases[0]->isBeta);
    // "1.3.2026" is not in the year-month-day form the feed uses, so the date stays unset and the
    // release itself is kept.
    EXPECT_FALSE(releases[0]->date.has_value());

    // A Release outside Releases is a record without fields.
    releases = parse("<Feed><Release><Version>3</Version></Release></Feed>");
    ASSERT_EQ(releases.size(), 1);
    EXPECT_TRUE(releases[0]->versionString.isEmpty());

    // AppName reaches the releases that start after it only.
    releases = parse("<F><Releases>" + release("1", "1") + "</Releases><AppName>B</AppName><Releases>"
                     + release("2", "2") + "</Releases></F>");
    ASSERT_EQ(releases.size(), 2);
    // The title is name, space, version and build in parentheses. With no name yet, the space is
    // left at the front.
    EXPECT_EQ(releases[0]->title, " 1 (1)");
    EXPECT_EQ(releases[1]->applicationName, "B");
    EXPECT_EQ(releases[1]->title, "B 2 (2)");
    EXPECT_EQ(releases[1]->bundleVersion, "2");
}

TEST(ReleaseParser, HostileDocumentsAreRefusedOrCut)
{
    QString error;
    // Not XML at all.
    EXPECT_TRUE(parse("this is not a feed", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // A DOCTYPE (entity expansion) is refused before anything is read.
    const QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE F [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
        + feed(release("&b;", "2")).mid(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size());
    EXPECT_TRUE(parse(bomb, &error).isEmpty());
    // Fully expanded, "&b;" would give three times ten letters, just 30 characters. The error
    // names the DOCTYPE, so the refusal does not depend on how much text would come out.
    EXPECT_TRUE(error.contains("DOCTYPE"));
    // Deep nesting stops the parser; what came before stays.
    QByteArray deep = "<F><Releases>" + release("1", "5");
    for (int i = 0; i < 500; ++i)
        deep += "<x>";
    // The release with build 5 was closed before the nesting began, so it survives.
    EXPECT_EQ(parse(deep, &error).size(), 1);
    // None of the 500 elements is closed either, so the text is checked to show that depth ended
    // the parse and not the missing end tags.
    EXPECT_TRUE(error.contains("deep"));
    // A truncated document keeps the releases read before the fault.
    EXPECT_EQ(parse(feed(release("1", "1") + release("2", "2")).left(200)).size(), 1);
}

TEST(ReleaseParser, FeedsInDeclaredSingleByteEncodingsAreRead)
{
    // "Quorvel – Café" with an en dash (0x96) and e acute (0xE9) in windows-1252.
    const struct {
        QByteArray encoding;
        // Raw bytes in the encoding of the same row, not UTF-8.
        QByteArray name;
        QString expected;
        // How many releases must come out; 0 marks an encoding that is refused.
        int releases;
    } cases[] = {
        {"windows-1252", "Quorvel \x96 Caf\xe9", QString::fromUtf8("Quorvel \u2013 Caf\u00e9"), 1},
        {"ISO-8859-15", "Caf\xe9 \xa4", QString::fromUtf8("Caf\u00e9 \u20ac"), 1},
        {"KOI8-R", "\xf1", QString::fromUtf8("\u042f"), 1},
        {"x-no-such-encoding", "Quorvel", QString(), 0},
        {"Shift_JIS", "Quorvel", QString(), 0}, // not single-byte: refused rather than misread
    };
    for (const auto& c : cases) {
        // Written out here because feed() always declares UTF-8.
        const QByteArray data = "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>\n<Feed><AppName>" + c.name
            + "</AppName><Releases>" + release("1", "1") + "</Releases></Feed>";
        const auto releases = parse(data);
        ASSERT_EQ(releases.size(), c.releases) << c.encoding.constData();
        // A refused row has an empty list, so there is no first release to look at.
        if (c.releases) {
            EXPECT_EQ(releases[0]->applicationName, c.expected) << c.encoding.constData();
        }
    }
}

TEST(ReleaseComparison, BundleVersionsCountAsIntegers)
{
    EXPECT_EQ(bw::updater::bundleVersionNumber("+58"), 58);
    EXPECT_EQ(bw::updater::bundleVersionNumber(" \t+58 "), 58);
    EXPECT_EQ(bw::updater::bundleVersionNumber("+"), std::nullopt);
    EXPECT_EQ(bw::updater::bundleVersionNumber("++58"), std::nullopt);
    // Version and name are the same for each release made here, so the build alone decides the
    // comparisons.
    auto r = [](const char* build) { return BWUpdaterRelease::releaseFromBundle("x", build, "Q"); };
    EXPECT_EQ(r("99").compareByBundleVersion(r("100")), BWComparisonResult::Descending);
    EXPECT_EQ(r("100").compareByBundleVersion(r("99")), BWComparisonResult::Ascending);
    // The number ends at the first character that is not a digit, so "2.4" counts as 2 and equals
    // "2".
    EXPECT_EQ(r("2.4").compareByBundleVersion(r("2")), BWComparisonResult::Same);
    // Unreadable or oversized numbers are never newer than a readable one.
    for (const char* bad : {"", "x1", "b3", "99999999999999999999", "-5"})
        EXPECT_EQ(r("1").compareByBundleVersion(r(bad)), BWComparisonResult::Ascending) << bad;
    // Letters after the leading digits do no harm: reading stops at the dot and gives 1.
    EXPECT_EQ(bw::updater::bundleVersionNumber("1.0b3"), 1);

    // Both releases have build 1, so they differ in the minimum system alone.
    BWUpdaterRelease low = r("1");
    low.minSystemVersion = BWSystemVersion{10, 4, 0};
    BWUpdaterRelease high = r("1");
    high.minSystemVersion = BWSystemVersion{10, 12, 1};
    // The direction is the reverse of the build comparison: a higher value in the argument gives
    // Ascending here and Descending there. The parts compare as numbers, so 10.4 is below 10.12
    // although its text would sort after it.
    EXPECT_EQ(low.compareByMinSystemVersion(&high), BWComparisonResult::Ascending);
    EXPECT_EQ(high.compareByMinSystemVersion(&low), BWComparisonResult::Descending);
    // A null argument ranks below a release that has a minimum, and equal to one that has none.
    EXPECT_EQ(low.compareByMinSystemVersion(nullptr), BWComparisonResult::Descending);
    EXPECT_EQ(BWUpdaterRelease{}.compareByMinSystemVersion(nullptr), BWComparisonResult::Same);
}

TEST(ReleaseController, SortsAndDropsTestReleasesOnReleaseBuilds)
{
    BWUpdaterReleaseController controller;
    // The builds come as 99, 105, 104, an order that is neither rising nor falling, so a list
    // passed through unsorted or merely reversed would be noticed.
    controller.setReleases(parse(feed(release("1.5", "99") + release("2.0b1", "105", "<IsBeta>YES</IsBeta>")
                                      + release("1.9", "104"))));
    auto versions = [](const QList<BWUpdaterReleasePtr>& list) {
        QStringList out;
        for (const auto& r : list)
            out << r->versionString;
        return out;
    };
    // Newest build first; the argument says whether test releases are kept. Without them 105 drops
    // out and 104 leads.
    EXPECT_EQ(versions(controller.sortedReleases(false)), (QStringList{"1.9", "1.5"}));
    EXPECT_EQ(versions(controller.sortedReleases(true)), (QStringList{"2.0b1", "1.9", "1.5"}));
    // The marker letters count in upper and lower case, and with or without a number after them.
    for (const char* v : {"1.0b3", "2.0a1", "3.0PRE", "1.0B"})
        EXPECT_TRUE(BWUpdaterReleaseController::runningBetaOrAlphaVersion(v)) << v;
    for (const char* v : {"1.0", "", "2.4.1"})
        EXPECT_FALSE(BWUpdaterReleaseController::runningBetaOrAlphaVersion(v)) << v;
}

TEST(ReleaseController, ReadsPlainAndCompressedFeedsAndRefusesBadOnes)
{
    const QByteArray plain = feed(release("1.9", "104"));
    const QUrl url("https://example.invalid/feed");
    // A feed compressed twice has to read like the plain one, so unpacking cannot stop after a
    // single layer.
    for (const QByteArray& data : {plain, testsupport::gzipCompress(plain),
                                   testsupport::gzipCompress(testsupport::gzipCompress(plain))}) {
        const auto outcome = BWUpdaterReleaseController::readFeed(url, data, std::nullopt, {}, false);
        EXPECT_FALSE(outcome.failed);
        ASSERT_EQ(outcome.releases.size(), 1);
        EXPECT_EQ(outcome.releases[0]->bundleVersion, "104");
    }

    // Has to exist before the calls that fail, because their log text is looked up in it
    // afterwards.
    platform::LogCapture log;
    BWUpdaterFeedLimits limits;
    // 1,048,576 bytes. The zeros below unpack to 209,715,200, two hundred times as much, so
    // unpacking must end at the limit and report a failure.
    limits.maximumInflatedBytes = 1024 * 1024;
    // A gzip bomb: 200 MB of zeros in a small download.
    auto outcome = BWUpdaterReleaseController::readFeed(url, testsupport::gzipOfZeros(200LL * 1024 * 1024),
                                                        std::nullopt, limits, false);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.error->localizedDescription, "Could not uncompress data.");
    EXPECT_TRUE(log.contains("Could not deflate gzip from url https://example.invalid/feed"));

    outcome = BWUpdaterReleaseController::readFeed(url, QByteArray("<html>Not found</html>"), std::nullopt, {}, false);
    EXPECT_TRUE(outcome.failed);
    // The page is well-formed XML but holds no Release, so an empty result counts as a failure
    // with a message of its own.
    EXPECT_EQ(outcome.error->localizedDescription, "Got no releases from update feed.");

    outcome = BWUpdaterReleaseController::readFeed(url, std::nullopt, BWError{"libcurl", 7, "refused", {}}, {}, false);
    EXPECT_TRUE(outcome.failed);
    // With no data at all, the transfer's own error is passed on and not replaced by a message
    // about the feed.
    EXPECT_EQ(outcome.error->code, 7);
}

TEST(ReleaseController, HundredThousandReleasesAreReadAndSorted)
{
    QByteArray many;
    // The longest record made below is 139 bytes, so 150 for each keeps the array from growing
    // while it is filled.
    many.reserve(100000 * 150);
    // The builds rise from 0 to 99999, so sorting newest first has to turn the whole list round.
    for (int i = 0; i < 100000; ++i)
        many += release("1." + QByteArray::number(i), QByteArray::number(i));
    const auto outcome = BWUpdaterReleaseController::readFeed(QUrl("https://example.invalid/f"), feed(many),
                                                              std::nullopt, {}, false);
    ASSERT_FALSE(outcome.failed);
    BWUpdaterReleaseController controller;
    controller.setReleases(outcome.releases);
    const auto sorted = controller.sortedReleases(false);
    ASSERT_EQ(sorted.size(), 100000);
    EXPECT_EQ(sorted.first()->bundleVersion, "99999");
}

// Gives each test its own empty settings file. The temporary folder is a member, so it exists by
// the time SetUp names a file in it, and it is removed together with the fixture.
class FeedQueryTest : public ::testing::Test {
protected:
    void SetUp() override { platform::UserDefaults::useFileForTests(settings.filePath("s.plist")); }
    QTemporaryDir settings;
};

TEST_F(FeedQueryTest, QueryReplacesTheFeedsOwnAndNeedsHttps)
{
    const auto url = BWUpdater::urlByAddingParameters("https://updates.example.invalid/feed.xml?old=1");
    // The result may be empty, so it is checked before it is dereferenced.
    ASSERT_TRUE(url);
    const QUrlQuery query(*url);
    // The address came with "old=1"; the new query takes the place of the old one and is not
    // appended to it.
    EXPECT_FALSE(query.hasQueryItem("old"));
    const QList<QPair<QString, QString>> items = query.queryItems();
    // Guards first() and last() below, which need a list that is not empty, and makes sure they
    // are different items.
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.first(), (QPair<QString, QString>{"GZIP", "1"}));
    EXPECT_EQ(query.queryItemValue("APP_LANGUAGE"), "en");
    // System details are left out as long as the setting is absent; the second half of the test
    // switches it on.
    EXPECT_FALSE(query.hasQueryItem("SYS_VERSION"));
    EXPECT_EQ(items.last().first, "APP_LANGUAGE");
    const QString uuid = query.queryItemValue("UUID");
    // A machine may offer no address to hash, so empty is accepted; otherwise the value is 40
    // characters with no upper-case letter.
    EXPECT_TRUE(uuid.isEmpty() || (uuid.size() == 40 && uuid == uuid.toLower()));
    EXPECT_EQ(uuid, BWUpdater::hashedMACAddress());

    platform::UserDefaults::standardUserDefaults().setBool("shouldIncludeSystemInformationForUpdates", true);
    const QUrlQuery withSystem(*BWUpdater::urlByAddingParameters("https://updates.example.invalid/feed.xml"));
    EXPECT_EQ(withSystem.queryItemValue("ARCHITECTURE"), BWUpdater::architecture());
    EXPECT_TRUE(withSystem.hasQueryItem("SYS_VERSION"));

    platform::LogCapture log;
    // Empty, plain http, a local file and https without a host each give no address at all.
    for (const char* bad : {"", "http://updates.example.invalid/feed.xml", "file:///etc/passwd", "https://"})
        EXPECT_FALSE(BWUpdater::urlByAddingParameters(bad)) << bad;
    EXPECT_TRUE(log.contains("Wrong URL for updater http://updates.example.invalid/feed.xml"));
}

TEST_F(FeedQueryTest, SettingsReadTheirKeys)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // An unset choice differs from a stored false, so the user who was not asked yet can be told
    // from the one who said no.
    EXPECT_FALSE(BWUpdaterPreferencesManager::checkForUpdates().has_value());
    BWUpdaterPreferencesManager::setCheckForUpdates(false);
    // An empty optional does not equal false, so this also proves that a value was stored.
    EXPECT_EQ(BWUpdaterPreferencesManager::checkForUpdates(), false);
    // A value of the wrong type under the key reads as no date.
    defaults.setObject("lastVersionCheckDate", QStringLiteral("yesterday"));
    EXPECT_FALSE(BWUpdaterPreferencesManager::lastVersionCheckDate().has_value());
    // A whole second in UTC, so neither lost fractions nor the local time zone can make the value
    // read back differ.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    BWUpdaterPreferencesManager::setLastVersionCheckDate(when);
    EXPECT_EQ(BWUpdaterPreferencesManager::lastVersionCheckDate(), when);
    BWUpdaterPreferencesManager::setUpdaterSkippedReleaseVersion("2.0");
    EXPECT_EQ(defaults.stringForKey("updaterSkippedReleaseVersion"), "2.0");
    // An empty version removes the key and does not store an empty string, as the next check
    // shows.
    BWUpdaterPreferencesManager::setUpdaterSkippedReleaseVersion({});
    EXPECT_FALSE(defaults.objectForKey("updaterSkippedReleaseVersion").isValid());
    defaults.setObject("updateURL", QStringLiteral("https://u.example.invalid/f"));
    EXPECT_EQ(BWUpdaterPreferencesManager::updateURL(), "https://u.example.invalid/f");
    // Without a stored value, downloading in the background is off.
    EXPECT_FALSE(BWUpdaterPreferencesManager::updaterDownloadInBackground());
}
