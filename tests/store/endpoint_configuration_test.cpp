/*
 * Exercises the reading of the encrypted endpoint list through QVPreferencesManager: the values it
 * yields, that they are decrypted once and kept, and how unusable input is reported. A test first
 * arranges a resource and key through EndpointConfigurationFixture, then creates a manager and
 * calls a getter, since the first getter triggers the decryption. The fixture records assertion
 * failures and exit requests, so the tests can inspect them while the process goes on.
 */
#include "store/preferences/QVPreferencesManager.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/support/store/EndpointConfigurationFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <thread>
#include <vector>

using testsupport::EndpointConfigurationFixture;

namespace {

const QString kLive = QStringLiteral("https://api-3t.paypal.com/2.0/");
const QString kSandbox = QStringLiteral("https://api-3t.sandbox.paypal.com/2.0/");

// Member order matters: m_defaults takes its path from m_settings, and m_prefs points to
// m_defaults. Being declared last, m_prefs is destroyed first, while the things it uses still
// exist.
class EndpointConfiguration : public ::testing::Test {
protected:
    // Replaces any earlier manager, so that no decrypted values are carried over. The returned
    // reference is valid until the next call or the end of the test.
    QVPreferencesManager& freshPreferences()
    {
        m_prefs = std::make_unique<QVPreferencesManager>(&m_defaults);
        return *m_prefs;
    }

    QTemporaryDir m_settings;
    platform::UserDefaults m_defaults{m_settings.filePath(QStringLiteral("s.plist"))};
    EndpointConfigurationFixture fixture;
    std::unique_ptr<QVPreferencesManager> m_prefs;
};

// The plain property list of an input of the decrypter's fuzz corpus (its first byte picks the mode).
QByteArray decrypterCorpusFile(const char* name)
{
    // The function returns a value, so an ASSERT macro, which returns void, cannot be used. After
    // a failed open the result is simply empty.
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/fuzz/corpus/fuzz_decrypter/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().mid(1);
}

} // namespace

TEST_F(EndpointConfiguration, ReadsTheRepositorysEndpointListWithTheInstallationsKey)
{
    QString error;
    const QVariant plain =
        platform::readPropertyList(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/quorvel-endpoints.plist"), &error);
    ASSERT_EQ(plain.typeId(), QMetaType::QVariantMap) << error.toStdString();
    fixture.writeResource(plain);

    QVPreferencesManager& prefs = freshPreferences();
    EXPECT_EQ(prefs.payPalAPIURL(), kLive);
    EXPECT_EQ(prefs.payPalSandboxAPIURL(), kSandbox);
    EXPECT_EQ(prefs.crashReportDSN(), QString());
    EXPECT_TRUE(fixture.assertionFailures().empty());
    EXPECT_TRUE(fixture.exitStatuses().empty());
}

TEST_F(EndpointConfiguration, IsDecryptedOnceAndKept)
{
    fixture.writeResource(EndpointConfigurationFixture::endpoints(kLive, kSandbox, QStringLiteral("https://c.example")));
    QVPreferencesManager& prefs = freshPreferences();
    // Reading one value decrypts the whole list, so the two endpoint getters below still answer
    // after the resource is gone and the key has changed.
    EXPECT_EQ(prefs.crashReportDSN(), QStringLiteral("https://c.example"));
    // Neither the resource nor the key is read again.
    fixture.removeResource();
    fixture.useOtherKey();
    EXPECT_EQ(prefs.payPalAPIURL(), kLive);
    EXPECT_EQ(prefs.payPalSandboxAPIURL(), kSandbox);
    EXPECT_TRUE(fixture.assertionFailures().empty());
}

TEST_F(EndpointConfiguration, AFirstUseFromManyThreadsGivesEveryoneTheSameValues)
{
    fixture.writeResource(EndpointConfigurationFixture::endpoints(kLive, kSandbox));
    QVPreferencesManager& prefs = freshPreferences();
    // The vector has its full size before the threads start and each thread writes its own
    // element, so the results need no lock. The values are read after the joins.
    std::vector<QString> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = prefs.payPalSandboxAPIURL(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& value : seen)
        EXPECT_EQ(value, kSandbox);
    EXPECT_TRUE(fixture.assertionFailures().empty());
}

// Each case needs a fixture of its own, so this is a plain TEST. It has a separate suite name
// because GoogleTest does not allow TEST and TEST_F in one suite.
TEST(EndpointConfigurationFailures, AConfigurationThatCannotBeUsedStopsTheApplication)
{
    QTemporaryDir settings;
    platform::UserDefaults defaults(settings.filePath(QStringLiteral("s.plist")));
    struct Case {
        const char* name;
        // Prepares the case before the manager exists. Where the key is changed, the resource is
        // written first, so that the key is the part that no longer fits.
        std::function<void(EndpointConfigurationFixture&)> arrange;
        bool processEnds;     // the key cannot be used: the decrypter ends the process with status 1
        const char* logged;   // a line that explains it, or nullptr
        const char* assertion;
    };
    const QVariantMap good = EndpointConfigurationFixture::endpoints(kLive, kSandbox);
    const Case cases[] = {
        {"missing key file", [&](auto& f) { f.writeResource(good); QFile::remove(f.keyPath()); }, true,
         "does not exist", "Could not decrypt"},
        {"key readable by others",
         [&](auto& f) {
             f.writeResource(good);
             QFile::setPermissions(f.keyPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
         },
         true, "may be read by others", "Could not decrypt"},
        {"key that is no key", [&](auto& f) { f.writeResource(good); f.writeKey("not a key"); }, true, nullptr,
         "Could not decrypt"},
        {"key of another pair", [&](auto& f) { f.writeResource(good); f.useOtherKey(); }, false, nullptr,
         "Could not decrypt"},
        {"missing resource", [&](auto& f) { f.removeResource(); }, false, nullptr, "Could not decrypt"},
        {"no dictionary", [&](auto& f) { f.writeResource(QVariantList{kLive}); }, false, nullptr, "Could not decrypt"},
        {"damaged property list", [&](auto& f) { f.writeResourceBytes(decrypterCorpusFile("key_with_nul")); }, false,
         nullptr, "Could not decrypt"},
        {"property list that expands beyond reason",
         [&](auto& f) { f.writeResourceBytes(decrypterCorpusFile("shared_array_40_deep")); }, false, nullptr,
         "Could not decrypt"},
        {"plain http endpoint",
         [&](auto& f) {
             f.writeResource(EndpointConfigurationFixture::endpoints(QStringLiteral("http://api.example.com/"), kSandbox));
         },
         false, nullptr, "The endpoint configuration's PayPalAPIURL is no https address"},
        {"sandbox endpoint missing",
         [&](auto& f) { f.writeResource(QVariantMap{{QStringLiteral("PayPalAPIURL"), kLive}}); }, false, nullptr,
         "The endpoint configuration's PayPalSandboxAPIURL is no https address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndpointConfigurationFixture local;
        c.arrange(local);
        // Created after the arrangement, so it holds just the lines logged while the configuration
        // is read.
        platform::LogCapture log;
        QVPreferencesManager prefs(&defaults);
        // Reading the live endpoint is enough for the last case too, where only the sandbox
        // endpoint is missing: the first read checks both addresses and gives out neither if one
        // is unusable.
        EXPECT_EQ(prefs.payPalAPIURL(), QString());
        // A key that cannot be used requests exactly one exit, with status 1. A wrong key pair,
        // resource or address requests none and shows up as an assertion failure alone.
        EXPECT_EQ(local.exitStatuses(), c.processEnds ? std::vector<int>{1} : std::vector<int>{});
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.lines().join(u'\n').toStdString();
        }
        // Stops here if nothing was recorded, because front() on an empty list is undefined.
        ASSERT_FALSE(local.assertionFailures().empty());
        EXPECT_EQ(local.assertionFailures().front().message, QString::fromLatin1(c.assertion));
        EXPECT_EQ(local.assertionFailures().front().file, QStringLiteral("QVPreferencesManager+Security"));
    }
}

TEST_F(EndpointConfiguration, PlainHttpIsAcceptedOnlyForThisMachine)
{
    // The same http scheme is refused for api.example.com in the failure cases above. Here the
    // loopback address and localhost are accepted, with any path and port left unchanged in the
    // result.
    fixture.writeResource(EndpointConfigurationFixture::endpoints(QStringLiteral("http://127.0.0.1:8443/2.0/"),
                                                                  QStringLiteral("http://localhost:9/2.0/")));
    QVPreferencesManager& prefs = freshPreferences();
    EXPECT_EQ(prefs.payPalAPIURL(), QStringLiteral("http://127.0.0.1:8443/2.0/"));
    EXPECT_TRUE(fixture.assertionFailures().empty());
}
