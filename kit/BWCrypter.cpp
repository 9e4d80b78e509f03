/*
 * Decrypts an encrypted property list with an RSA key and also produces that format. Reading
 * starts in BWCCreateDecryptedPropertyList, which loads the file, hands the bytes to
 * BWCreateDecryptedDataFromData and parses the result; the middle step imports the key anew on
 * each call through BWCrypterCopyKey. A key that cannot be used ends the process through
 * endProcess, while bad data only gives an empty result and a message on standard error. The
 * encrypting side reports through an error string instead. The exit handler is the one piece of
 * shared state, and a mutex guards it.
 */
#include "kit/BWCrypter.h"

#include "platform/Assert.h"
#include "platform/UserDefaults.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The array holds 9 bytes with its terminating zero; kMagicLength counts only the 8 that go into
// the file.
constexpr char kMagic[] = "QVPLENC1";
constexpr qsizetype kMagicLength = 8;
// Magic plus the 2-byte length, so the wrapped key starts at offset 10.
constexpr qsizetype kHeaderFixed = kMagicLength + 2;
constexpr int kAesKeyLength = 32;
// 12 bytes is the default GCM nonce length in OpenSSL, which is why neither direction sets a
// length on the cipher context.
constexpr int kNonceLength = 12;
constexpr int kTagLength = 16;
// Large enough for any property list the program reads; stops a huge file from being read whole.
constexpr qint64 kMaxFileSize = qint64(64) * 1024 * 1024;

// A function-local static is built on first use, so the handler can be set or used during static
// initialisation of another source file.
std::mutex& exitMutex()
{
    static std::mutex mutex;
    return mutex;
}

BWCrypterExitHandler& exitHandler()
{
    static BWCrypterExitHandler handler;
    return handler;
}

// Returns only when an installed handler returns, so callers still need a return statement after
// it.
void endProcess(int status)
{
    BWCrypterExitHandler handler;
    {
        // The handler is copied under the lock and called after its release. A handler that itself
        // calls BWCrypterSetExitHandler would otherwise deadlock on this non-recursive mutex.
        std::lock_guard lock(exitMutex());
        handler = exitHandler();
    }
    if (handler)
        handler(status);
    else
        std::exit(status);
}

// Prints the message and the reasons OpenSSL queued, then clears the queue.
void showError(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    // ERR_get_error removes the oldest entry each time and answers 0 once the queue is empty,
    // which ends the loop.
    while (unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        std::fprintf(stderr, "  %s\n", text);
    }
}

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct DecoderCtxDeleter {
    void operator()(OSSL_DECODER_CTX* ctx) const { OSSL_DECODER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// Wipes secret bytes when it goes out of scope.
class SecretBytes {
public:
    explicit SecretBytes(qsizetype size) : m_bytes(size, '\0') {}
    // OPENSSL_cleanse is used because a plain memset on a dying buffer may be optimised away.
    ~SecretBytes() { OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size())); }
    // Copying is disabled because a QByteArray shares its buffer: a second owner would make data()
    // detach, and the wipe would hit the new buffer instead of the shared one.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    unsigned char* data() { return reinterpret_cast<unsigned char*>(m_bytes.data()); }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// Both directions go through here so that their padding settings agree. The context must already
// be initialised for encrypting or decrypting, and the padding mode comes first because the OAEP
// digest is only accepted in that mode.
bool setOaepSha256(EVP_PKEY_CTX* ctx)
{
    return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
           EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) > 0 &&
           EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) > 0;
}

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

BWCrypter::~BWCrypter()
{
    if (!keyBytes.isEmpty())
        OPENSSL_cleanse(keyBytes.data(), size_t(keyBytes.size()));
}

// Defined here because the header only forward-declares the key type and does not include OpenSSL.
void BWKeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

BWCrypterExitHandler BWCrypterSetExitHandler(BWCrypterExitHandler handler)
{
    std::lock_guard lock(exitMutex());
    // Moving out leaves the stored handler in an unspecified state, so the next line must assign
    // it before the lock is released.
    BWCrypterExitHandler previous = std::move(exitHandler());
    exitHandler() = std::move(handler);
    return previous;
}

// A length of 0 is accepted here and only shows up as a failed import in BWCrypterCopyKey.
std::unique_ptr<BWCrypter> BWCrypterNewWithData(const void* data, quint32 length, qint32 keyKind)
{
    if (!QV_ASSERT(NULL != data))
        return nullptr;
    auto crypter = std::make_unique<BWCrypter>();
    crypter->keyKind = keyKind;
    // This constructor makes a deep copy, so the caller may release its buffer right after the
    // call.
    crypter->keyBytes = QByteArray(static_cast<const char*>(data), qsizetype(length));
    crypter->keyLength = length;
    return crypter;
}

void BWCrypterFree(std::unique_ptr<BWCrypter> crypter)
{
    QV_ASSERT(NULL != crypter);
    crypter.reset();
}

BWKey BWCrypterCopyKey(const BWCrypter& crypter)
{
    EVP_PKEY* key = nullptr;
    // Any kind other than BWCrypterPublicKey is treated as a private key and asks for the whole
    // key pair.
    const int selection = crypter.keyKind == BWCrypterPublicKey ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR;
    // No input type: DER and PEM, PKCS#8 and the traditional forms are all recognised.
    std::unique_ptr<OSSL_DECODER_CTX, DecoderCtxDeleter> decoder(
        OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, nullptr, selection, nullptr, nullptr));
    if (!decoder) {
        // Peeking leaves the queue intact, so showError can still print the reasons afterwards.
        std::fprintf(stderr, "SecItemImport failed (oserr=%d)\n", ERR_GET_REASON(ERR_peek_last_error()));
        showError("Could not set up the key decoder.");
        return nullptr;
    }
    // The decoder advances the pointer and lowers the count as it reads, so it gets local
    // variables.
    const unsigned char* cursor = bytes(crypter.keyBytes);
    size_t remaining = size_t(crypter.keyBytes.size());
    if (OSSL_DECODER_from_data(decoder.get(), &cursor, &remaining) != 1) {
        std::fprintf(stderr, "SecItemImport failed (oserr=%d)\n", ERR_GET_REASON(ERR_peek_last_error()));
        showError("The key bytes are no key of the expected kind.");
        EVP_PKEY_free(key);
        return nullptr;
    }
    if (!key) {
        std::fprintf(stderr, "SecItemImport returned empty array\n");
        return nullptr;
    }
    return BWKey(key);
}

// An empty path or something that is not a regular file gives nothing without a message; the later
// failures are reported. An empty file gives an empty array, which is not the same as nothing.
std::optional<QByteArray> bwCreateDataFromFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Could not read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kMaxFileSize) {
        std::fprintf(stderr, "Could not read %s: the file is too large\n", qPrintable(path));
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    // readAll has no failure result of its own and may return part of the file, so the error state
    // decides.
    if (file.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "Could not read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return std::nullopt;
    }
    return data;
}

std::optional<QByteArray> BWCreateDecryptedDataFromData(const BWCrypter& crypter, const QByteArray& data)
{
    BWKey key = BWCrypterCopyKey(crypter);
    if (!key) {
        std::fprintf(stdout, "Couldn't load crypt key\n");
        std::fflush(stdout);
        endProcess(1);
        return std::nullopt;
    }
    PkeyCtx rsa(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!rsa || EVP_PKEY_decrypt_init(rsa.get()) <= 0 || !setOaepSha256(rsa.get())) {
        showError("Could not create the decryptor for the key.");
        endProcess(1);
        return std::nullopt;
    }

    const qsizetype wrappedLength = EVP_PKEY_get_size(key.get());
    // The size test comes first so that the magic and the length field can be read within bounds.
    // With a 2048-bit key the wrapped key takes 256 bytes, so the smallest input is 10 + 256 + 16
    // = 282 bytes. The upper limit also keeps the int casts below in range.
    if (data.size() < kHeaderFixed + wrappedLength + kTagLength || data.size() > kMaxFileSize ||
        !data.startsWith(kMagic) ||
        qFromBigEndian<quint16>(data.constData() + kMagicLength) != wrappedLength) {
        showError("Could not decrypt: the data is not in the encrypted property-list format for this key.");
        return std::nullopt;
    }

    SecretBytes keyAndNonce(wrappedLength);
    // Goes in as the buffer capacity and comes back as the real length, which must be 32 + 12 =
    // 44.
    size_t unwrappedLength = size_t(keyAndNonce.size());
    if (EVP_PKEY_decrypt(rsa.get(), keyAndNonce.data(), &unwrappedLength, bytes(data) + kHeaderFixed,
                         size_t(wrappedLength)) <= 0 ||
        unwrappedLength != size_t(kAesKeyLength + kNonceLength)) {
        showError("Could not decrypt: the key does not open this data.");
        return std::nullopt;
    }

    const qsizetype headerLength = kHeaderFixed + wrappedLength;
    const qsizetype bodyLength = data.size() - headerLength - kTagLength;
    QByteArray plain(bodyLength, '\0');
    CipherCtx aes(EVP_CIPHER_CTX_new());
    int produced = 0;
    int finalLength = 0;
    // The order matters: the header is fed as authenticated data through a null output, then the
    // body is decrypted, then the expected tag is set, and only the final call compares it. Until
    // that succeeds the bytes in plain are unverified, so a failure discards them. The body call
    // overwrites the count that the header call left in produced.
    const bool ok =
        aes && EVP_DecryptInit_ex2(aes.get(), EVP_aes_256_gcm(), keyAndNonce.data(),
                                   keyAndNonce.data() + kAesKeyLength, nullptr) == 1 &&
        EVP_DecryptUpdate(aes.get(), nullptr, &produced, bytes(data), int(headerLength)) == 1 &&
        EVP_DecryptUpdate(aes.get(), reinterpret_cast<unsigned char*>(plain.data()), &produced,
                          bytes(data) + headerLength, int(bodyLength)) == 1 &&
        EVP_CIPHER_CTX_ctrl(aes.get(), EVP_CTRL_GCM_SET_TAG, kTagLength,
                            const_cast<char*>(data.constData() + data.size() - kTagLength)) == 1 &&
        EVP_DecryptFinal_ex(aes.get(), reinterpret_cast<unsigned char*>(plain.data()) + produced,
                            &finalLength) == 1;
    if (!ok) {
        showError("Could not decrypt: the data was changed or damaged.");
        return std::nullopt;
    }
    plain.truncate(produced + finalLength);
    return plain;
}

// typeIdentifier is written only on success; on failure the caller's value stays as it was.
QVariant BWCCreateDecryptedPropertyList(const BWCrypter& crypter, const QString& path, int* typeIdentifier)
{
    const std::optional<QByteArray> encrypted = bwCreateDataFromFile(path);
    if (!encrypted)
        return {};
    const std::optional<QByteArray> plain = BWCreateDecryptedDataFromData(crypter, *encrypted);
    if (!plain)
        return {};
    QString error;
    QVariant list = platform::readPropertyListData(*plain, &error);
    if (!list.isValid()) {
        std::fprintf(stderr, "Could not read the decrypted property list: %s\n", qPrintable(error));
        return {};
    }
    if (typeIdentifier)
        *typeIdentifier = list.typeId();
    return list;
}

std::optional<QByteArray> BWCreateEncryptedDataFromData(EVP_PKEY* key, const QByteArray& plain, QString* error)
{
    auto fail = [error](const char* message) -> std::optional<QByteArray> {
        if (error)
            *error = QString::fromUtf8(message);
        // Clears the queue so that a later showError on this thread does not print reasons left by
        // this failure.
        ERR_clear_error();
        return std::nullopt;
    };
    if (!key || !EVP_PKEY_is_a(key, "RSA"))
        return fail("The key is no RSA key.");
    // Also keeps the int cast of the plain size in range.
    if (plain.size() > kMaxFileSize)
        return fail("The data is too large.");

    PkeyCtx rsa(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!rsa || EVP_PKEY_encrypt_init(rsa.get()) <= 0 || !setOaepSha256(rsa.get()))
        return fail("Could not set up RSA-OAEP for the key.");

    // A fresh key and nonce for each call; repeating a pair under GCM would break both its secrecy
    // and its tamper detection.
    SecretBytes keyAndNonce(kAesKeyLength + kNonceLength);
    if (RAND_bytes(keyAndNonce.data(), int(keyAndNonce.size())) != 1)
        return fail("Could not make a random key.");

    const qsizetype wrappedLength = EVP_PKEY_get_size(key);
    QByteArray out(kHeaderFixed + wrappedLength, '\0');
    memcpy(out.data(), kMagic, kMagicLength);
    qToBigEndian<quint16>(quint16(wrappedLength), out.data() + kMagicLength);
    size_t written = size_t(wrappedLength);
    // OAEP with SHA-256 takes 66 bytes of the modulus, so wrapping 44 bytes needs one of at least
    // 110 bytes; a smaller key fails here.
    if (EVP_PKEY_encrypt(rsa.get(), reinterpret_cast<unsigned char*>(out.data()) + kHeaderFixed, &written,
                         keyAndNonce.data(), size_t(keyAndNonce.size())) <= 0 ||
        written != size_t(wrappedLength))
        return fail("Could not wrap the symmetric key.");

    const qsizetype headerLength = out.size();
    // The header must be complete by now because it is authenticated below. The body pointer is
    // taken after the resize, which may move the buffer. For 100 plain bytes and a 2048-bit key
    // the header is 266 bytes and the total 382, with the tag at offset 366.
    out.resize(headerLength + plain.size() + kTagLength);
    auto* body = reinterpret_cast<unsigned char*>(out.data()) + headerLength;
    CipherCtx aes(EVP_CIPHER_CTX_new());
    int produced = 0;
    int finalLength = 0;
    const bool ok =
        aes && EVP_EncryptInit_ex2(aes.get(), EVP_aes_256_gcm(), keyAndNonce.data(),
                                   keyAndNonce.data() + kAesKeyLength, nullptr) == 1 &&
        EVP_EncryptUpdate(aes.get(), nullptr, &produced, bytes(out), int(headerLength)) == 1 &&
        EVP_EncryptUpdate(aes.get(), body, &produced, bytes(plain), int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(aes.get(), body + produced, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(aes.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, body + produced + finalLength) == 1;
    if (!ok)
        return fail("Could not encrypt the data.");
    return out;
}
