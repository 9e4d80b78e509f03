// plist-encrypt: encrypts a property list for an RSA public key, in the format the program's
// decrypter reads (see kit/BWCrypter.h). Used at build time to make the enciphered endpoint
// resource "quorvel.enc" from a plain property list.
//
//   plist-encrypt <public-key.pem|.der> <input.plist> <output.enc>

#include "kit/BWCrypter.h"
#include "platform/UserDefaults.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "plist-encrypt: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: plist-encrypt <public-key.pem|.der> <input.plist> <output.enc>\n");
        return 2;
    }
    const QString keyPath = QString::fromLocal8Bit(argv[1]);
    const QString inputPath = QString::fromLocal8Bit(argv[2]);
    const QString outputPath = QString::fromLocal8Bit(argv[3]);

    const std::optional<QByteArray> keyBytes = bwCreateDataFromFile(keyPath);
    if (!keyBytes)
        return fail(QStringLiteral("cannot read the key %1").arg(keyPath));
    std::unique_ptr<BWCrypter> crypter =
        BWCrypterNewWithData(keyBytes->constData(), quint32(keyBytes->size()), BWCrypterPublicKey);
    BWKey key = crypter ? BWCrypterCopyKey(*crypter) : BWKey();
    if (!key)
        return fail(QStringLiteral("%1 holds no public key").arg(keyPath));

    const std::optional<QByteArray> plain = bwCreateDataFromFile(inputPath);
    if (!plain)
        return fail(QStringLiteral("cannot read %1").arg(inputPath));
    QString error;
    if (!platform::readPropertyListData(*plain, &error).isValid())
        return fail(QStringLiteral("%1 is no property list: %2").arg(inputPath, error));

    const std::optional<QByteArray> encrypted = BWCreateEncryptedDataFromData(key.get(), *plain, &error);
    if (!encrypted)
        return fail(error);

    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(*encrypted) != encrypted->size() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, out.errorString()));
    return 0;
}
