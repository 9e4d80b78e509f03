#include "updater/BWUpdateSignature.h"

#include "platform/Bundle.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace bw::updater {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

constexpr qint64 kMaxPublicKeyFileSize = 16 * 1024;

} // namespace

QString publisherPublicKeyPath()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_UPDATE_PUBLIC_KEY_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return platform::Bundle::mainBundle().resourcePath() + QStringLiteral("/update-public-key.pem");
}

QByteArray publisherPublicKeyPem(QString* error)
{
    const QString path = publisherPublicKeyPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No publisher key for updates at %1: %2").arg(path, file.errorString());
        return {};
    }
    if (file.size() > kMaxPublicKeyFileSize) {
        if (error)
            *error = QStringLiteral("The publisher key file %1 is too large").arg(path);
        return {};
    }
    return file.readAll();
}

SignatureCheck verifyArchiveSignature(const QString& archivePath, const QString& signatureBase64,
                                      const QByteArray& publicKeyPem)
{
    if (signatureBase64.trimmed().isEmpty())
        return {false, QStringLiteral("The release carries no signature.")};
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64)
        return {false, QStringLiteral("The release's signature is not a base64 Ed25519 signature.")};

    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    std::unique_ptr<EVP_PKEY, PkeyFree> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return {false, QStringLiteral("The publisher key is not an Ed25519 public key.")};

    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("Cannot read the archive: %1").arg(archive.errorString())};
    const qint64 size = archive.size();
    const uchar* bytes = nullptr;
    static const uchar empty = 0;
    if (size > 0) {
        bytes = archive.map(0, size);
        if (!bytes)
            return {false, QStringLiteral("Cannot read the archive: %1").arg(archive.errorString())};
    } else {
        bytes = &empty;
    }

    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                            size_t(decoded.decoded.size()), bytes, size_t(size))
            == 1;
    if (size > 0)
        archive.unmap(const_cast<uchar*>(bytes));
    if (!ok)
        return {false, QStringLiteral("The archive's signature does not match the publisher key.")};
    return {true, {}};
}

} // namespace bw::updater
