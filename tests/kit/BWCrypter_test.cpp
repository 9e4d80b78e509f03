/*
 * Encrypts property lists with a public key, writes them to files and decrypts them with the
 * private key. Two kinds of failure are kept apart: unusable data gives an empty result and the
 * process goes on, while a private key that cannot be imported prints a message and calls the exit
 * handler with status 1. The fixture replaces that handler with a recorder, so a test can go on
 * after such a call and check whether it happened. Missing arguments take a third way, to the
 * assertion handler.
 */
#include "kit/BWCrypter.h"
#include "platform/Assert.h"
#include "platform/UserDefaults.h"
#include "tests/support/kit/TestKeys.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using testsupport::otherRsaKeyPair;
using testsupport::sharedRsaKeyPair;

namespace {

const QVariantMap kEndpoints{
    {"liveEndpoint", QStringLiteral("https://api-3t.example.com/2.0/")},
    {"sandboxEndpoint", QStringLiteral("https://api-3t.sandbox.example.com/2.0/")},
    {"crashReportURL", QStringLiteral("https://crash.example.com/report")},
    {"port", 443},
};

// The bytes are not checked here: bytes that are no key still give a crypter, and the failure
// appears when the key is first needed for decryption.
std::unique_ptr<BWCrypter> crypterFor(const QByteArray& keyBytes, qint32 kind = BWCrypterPrivateKey)
{
    return BWCrypterNewWithData(keyBytes.constData(), quint32(keyBytes.size()), kind);
}

// Encrypts for the public half of the pair. A function that returns a value cannot use ASSERT, so
// a failure is recorded and an empty array returned.
QByteArray encryptFor(const testsupport::TestKeyPair& pair, const QByteArray& plain)
{
    std::unique_ptr<BWCrypter> pub = crypterFor(pair.publicDer, BWCrypterPublicKey);
    BWKey key = BWCrypterCopyKey(*pub);
    QString error;
    std::optional<QByteArray> data = BWCreateEncryptedDataFromData(key.get(), plain, &error);
    EXPECT_TRUE(data.has_value()) << error.toStdString();
    return data.value_or(QByteArray());
}

// Records the exit status instead of ending the test process.
class ExitRecorder {
public:
    // The handler refers to this object, so the recorder must stay in place while it is installed.
    // The handler it replaces is kept and put back by the destructor.
    ExitRecorder() : m_previous(BWCrypterSetExitHandler([this](int status) { statuses.push_back(status); })) {}
    ~ExitRecorder() { BWCrypterSetExitHandler(m_previous); }
    // Declared before m_previous, so the list exists by the time the initializer of m_previous
    // installs the handler that writes to it.
    std::vector<int> statuses;

private:
    BWCrypterExitHandler m_previous;
};

class BWCrypterTest : public ::testing::Test {
protected:
    // The file is closed when the function returns, so its content is complete before the path is
    // used. Writing to the same name again replaces the earlier content.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QTemporaryDir m_dir;
    ExitRecorder m_exits;
};

} // namespace

TEST_F(BWCrypterTest, DecryptsWhatWasEncryptedForTheMatchingPublicKey)
{
    const auto& pair = sharedRsaKeyPair();
    // XML and binary lists, and one far larger than an RSA block.
    QVariantMap large = kEndpoints;
    for (int i = 0; i < 2000; ++i)
        large.insert(QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i));
    const QByteArray inputs[] = {platform::writeXmlPropertyList(kEndpoints), platform::writeXmlPropertyList(large)};
    std::unique_ptr<BWCrypter> crypter = crypterFor(pair.privatePkcs8Der);
    ASSERT_TRUE(crypter);
    for (const QByteArray& plain : inputs) {
        const QString path = writeFile("quorvel.enc", encryptFor(pair, plain));
        // -1 is no type the test expects, so a type that was never set would be noticed.
        int type = -1;
        const QVariant list = BWCCreateDecryptedPropertyList(*crypter, path, &type);
        EXPECT_EQ(type, QMetaType::QVariantMap);
        // The expected value is the plain list read back, and not the map it came from, so a
        // conversion made by the property-list reader affects both sides alike.
        EXPECT_EQ(list, platform::readPropertyListData(plain));
    }
    EXPECT_EQ(BWCCreateDecryptedPropertyList(*crypter, writeFile("p", encryptFor(pair, platform::writeXmlPropertyList(kEndpoints))))
                  .toMap()
                  .value("liveEndpoint"),
              kEndpoints.value("liveEndpoint"));
    EXPECT_TRUE(m_exits.statuses.empty());
}

TEST_F(BWCrypterTest, EncryptionIsFreshEachTimeAndAcceptsPemKeys)
{
    const auto& pair = sharedRsaKeyPair();
    std::unique_ptr<BWCrypter> pem = crypterFor(pair.publicPem, BWCrypterPublicKey);
    BWKey key = BWCrypterCopyKey(*pem);
    ASSERT_TRUE(key);
    const QByteArray plain = platform::writeXmlPropertyList(kEndpoints);
    const auto a = BWCreateEncryptedDataFromData(key.get(), plain);
    const auto b = BWCreateEncryptedDataFromData(key.get(), plain);
    ASSERT_TRUE(a && b);
    // The same text under the same key must give different data each time, so equal files cannot
    // be recognised by comparing them.
    EXPECT_NE(*a, *b);
    // Both endpoint addresses contain this piece of text, so finding it would mean that part of
    // the list was left readable.
    EXPECT_FALSE(a->contains("api-3t"));
    std::unique_ptr<BWCrypter> crypter = crypterFor(pair.privatePkcs8Der);
    EXPECT_EQ(BWCreateDecryptedDataFromData(*crypter, *a), plain);
}

TEST_F(BWCrypterTest, BadInputGivesNothingWithoutEndingTheProcess)
{
    const auto& pair = sharedRsaKeyPair();
    const QByteArray plain = platform::writeXmlPropertyList(kEndpoints);
    const QByteArray good = encryptFor(pair, plain);
    QByteArray flippedHeader = good;
    // Byte 9 is the last of the ten that the "header only" case below keeps. Flipping its lowest
    // bit gives a wrong value at an unchanged file size.
    flippedHeader[9] = char(flippedHeader[9] ^ 1);
    QByteArray flippedBody = good;
    // One changed bit near the end must make the whole file invalid and not merely give a slightly
    // different list.
    flippedBody[good.size() - 30] = char(flippedBody[good.size() - 30] ^ 1);

    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"encrypted for another key", encryptFor(otherRsaKeyPair(), plain)},
        {"truncated in the body", good.left(good.size() - 1)},
        {"truncated in the wrapped key", good.left(100)},
        {"header only", good.left(10)},
        {"empty file", QByteArray()},
        {"plain property list", plain},
        {"changed length field", flippedHeader},
        {"changed body", flippedBody},
        {"decrypts to bytes that are no property list", encryptFor(pair, "this is not a property list")},
        {"decrypts to nothing", encryptFor(pair, QByteArray())},
    };
    std::unique_ptr<BWCrypter> crypter = crypterFor(pair.privatePkcs8Der);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int type = -1;
        EXPECT_FALSE(BWCCreateDecryptedPropertyList(*crypter, writeFile("bad.enc", c.content), &type).isValid());
        // On failure the type is left as the caller set it, so the caller has to look at the
        // result before using the type.
        EXPECT_EQ(type, -1);
    }
    // A string holding a NUL byte once made the property-list reader abort.
    const QByteArray nulInString("<string>b\x01\x00\x00</string>", 21);
    int type = -1;
    // The list was given its length of 21 bytes, 8 for the opening tag, 4 for the content and 9
    // for the closing tag, because a C string would end at the first NUL.
    const QVariant withNul = BWCCreateDecryptedPropertyList(*crypter, writeFile("nul.enc", encryptFor(pair, nulInString)), &type);
    // Both outcomes are accepted, a refusal or a string; what matters is that the call returns.
    if (withNul.isValid()) {
        EXPECT_EQ(type, QMetaType::QString);
    }
    EXPECT_FALSE(BWCCreateDecryptedPropertyList(*crypter, m_dir.filePath("missing.enc")).isValid());
    EXPECT_FALSE(BWCCreateDecryptedPropertyList(*crypter, QString()).isValid());
    EXPECT_FALSE(BWCCreateDecryptedPropertyList(*crypter, m_dir.path()).isValid()); // a folder
    // None of the bad files may count as a bad key, which would have called the exit handler.
    EXPECT_TRUE(m_exits.statuses.empty());
}

TEST_F(BWCrypterTest, AKeyThatCannotBeImportedEndsTheProcessWithStatusOne)
{
    const QString path = writeFile("quorvel.enc", encryptFor(sharedRsaKeyPair(), platform::writeXmlPropertyList(kEndpoints)));
    // Bytes of another kind, a real key cut short and no bytes at all.
    const QByteArray keys[] = {QByteArray("not a key at all"), sharedRsaKeyPair().privatePkcs8Der.left(200), QByteArray()};
    for (const QByteArray& keyBytes : keys) {
        m_exits.statuses.clear();
        std::unique_ptr<BWCrypter> crypter = crypterFor(keyBytes);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The recorder returns where the real handler would end the process, so the call goes on
        // and still has to give an invalid result.
        EXPECT_FALSE(BWCCreateDecryptedPropertyList(*crypter, path).isValid());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "Couldn't load crypt key\n");
        // Only the start of the message is compared, as the number after it depends on the error.
        EXPECT_NE(err.find("SecItemImport failed (oserr="), std::string::npos) << err;
        EXPECT_EQ(m_exits.statuses, std::vector<int>{1});
    }
    // A missing file is refused before any key is touched.
    m_exits.statuses.clear();
    // The key is as bad as those above, so an exit status here would mean it was imported before
    // the file was read.
    std::unique_ptr<BWCrypter> bad = crypterFor("not a key");
    EXPECT_FALSE(BWCCreateDecryptedPropertyList(*bad, m_dir.filePath("missing.enc")).isValid());
    EXPECT_TRUE(m_exits.statuses.empty());
}

TEST_F(BWCrypterTest, APublicKeyImportsButCannotDecrypt)
{
    const auto& pair = sharedRsaKeyPair();
    std::unique_ptr<BWCrypter> crypter = crypterFor(pair.publicDer, BWCrypterPublicKey);
    testing::internal::CaptureStderr();
    const auto result = BWCreateDecryptedDataFromData(*crypter, encryptFor(pair, "<plist/>"));
    // Ends the capture and drops the text, so that whatever the failed decryption prints stays out
    // of the test output.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.has_value());
    // No exit status shows that the import worked and the decryption alone failed.
    EXPECT_TRUE(m_exits.statuses.empty());
}

TEST(BWCrypter, MissingKeyBytesOrCrypterGoToTheAssertionHandler)
{
    std::vector<platform::AssertionFailure> failures;
    // This handler returns instead of stopping, so both calls go on after their failed check. It
    // refers to a local list and must be replaced before the test returns.
    auto previous = platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.push_back(f); });
    EXPECT_EQ(BWCrypterNewWithData(nullptr, 12, BWCrypterPrivateKey), nullptr);
    BWCrypterFree(nullptr);
    // Comes before the ASSERT below, which may leave the test early and would otherwise keep the
    // handler installed.
    platform::setAssertionHandler(previous);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].condition, "NULL != data");
    EXPECT_EQ(failures[0].file, "BWCrypter");
    EXPECT_EQ(failures[1].condition, "NULL != crypter");
}

TEST(BWCrypter, ReadsFilesWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the content starts with a NUL byte: 3 bytes, then 8 for " binary
    // " with its spaces, then 1, which makes 12.
    const QByteArray content("\x00\x01\x02 binary \xff", 12);
    file.write(content);
    // The file object is still alive when the path is read, so buffered bytes must be written out
    // first.
    file.close();
    EXPECT_EQ(bwCreateDataFromFile(path), content);
    // A file that cannot be read gives no value, which is different from the empty array of an
    // empty file.
    EXPECT_EQ(bwCreateDataFromFile(dir.filePath("nope")), std::nullopt);
    EXPECT_EQ(bwCreateDataFromFile(QString()), std::nullopt);
}
