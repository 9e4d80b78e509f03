// The build-time tool, run as a real process, makes files the decrypter reads.
#include "kit/BWCrypter.h"
#include "platform/UserDefaults.h"
#include "tests/support/kit/TestKeys.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace {

QString toolPath()
{
    // The environment variable wins when it is set. Otherwise the path is built from the test
    // executable's folder, one level up and then into tools, so both binaries must keep that
    // layout to each other.
    QString dir = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + "/..";
    return dir + "/tools/plist-encrypt";
}

struct ToolRun {
    int exitCode;
    QByteArray stderrText;
};

ToolRun runTool(const QStringList& arguments)
{
    QProcess process;
    process.start(toolPath(), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << toolPath().toStdString();
    // A crash becomes -1, a code no test here expects, so a crashed tool cannot pass for one that
    // refused its input with 1 or 2.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    // The file is closed, and its buffer flushed, when this object is destroyed on return. The
    // tool, a separate process, therefore finds the whole content under the returned path.
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
}

} // namespace

TEST(PlistEncryptTool, EncryptsForPemAndDerPublicKeys)
{
    ASSERT_TRUE(QFile::exists(toolPath())) << toolPath().toStdString();
    QTemporaryDir dir;
    const auto& pair = testsupport::sharedRsaKeyPair();
    const QVariantMap endpoints{{"liveEndpoint", QStringLiteral("https://api.example.com/")}};
    const QString input = write(dir, "endpoints.plist", platform::writeXmlPropertyList(endpoints));
    std::unique_ptr<BWCrypter> crypter =
        BWCrypterNewWithData(pair.privatePkcs8Der.constData(), quint32(pair.privatePkcs8Der.size()), BWCrypterPrivateKey);

    // Both encodings of one public key must give output that the single private key above can
    // open. The second pass reuses the same key and output paths, overwriting the first pass's
    // files.
    for (const QByteArray& publicKey : {pair.publicPem, pair.publicDer}) {
        const QString keyPath = write(dir, "public.key", publicKey);
        const QString output = dir.filePath("quorvel.enc");
        const ToolRun run = runTool({keyPath, input, output});
        ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
        int type = -1;
        EXPECT_EQ(BWCCreateDecryptedPropertyList(*crypter, output, &type), QVariant(endpoints));
        EXPECT_EQ(type, QMetaType::QVariantMap);
    }
}

TEST(PlistEncryptTool, RefusesBadArguments)
{
    QTemporaryDir dir;
    const QString key = write(dir, "public.pem", testsupport::sharedRsaKeyPair().publicPem);
    const QString plist = write(dir, "in.plist", platform::writeXmlPropertyList(QVariantMap{{"a", 1}}));
    const QString notPlist = write(dir, "in.txt", "hello");
    const QString notKey = write(dir, "key.txt", "hello");
    const QString out = dir.filePath("out.enc");
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    // Exit code 2 stands for a wrong number of arguments, 1 for an argument that could not be
    // used. Each row with three arguments spoils just one of them, so the message shows which
    // check stopped the run.
    const Case cases[] = {
        {{key, plist}, 2, "usage:"},
        {{dir.filePath("missing.pem"), plist, out}, 1, "cannot read the key"},
        {{notKey, plist, out}, 1, "holds no public key"},
        {{key, dir.filePath("missing.plist"), out}, 1, "cannot read"},
        {{key, notPlist, out}, 1, "is no property list"},
        {{key, plist, dir.filePath("no/such/folder/out.enc")}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.stderrText.contains(c.message)) << run.stderrText.toStdString();
    }
    // Four of the cases name this path as their output, and none of them may leave a file there,
    // not even an empty one.
    EXPECT_FALSE(QFile::exists(out));
}
