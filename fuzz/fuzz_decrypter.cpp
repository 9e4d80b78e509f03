// The decrypter's input file. The first byte picks what the rest is:
//   even: the encrypted file itself (header, wrapped key, ciphertext, tag);
//   odd:  the plain content, encrypted here for the key, so the property-list parser behind the
//         decryption is reached as well.
// Refused inputs print diagnostics; run with -close_fd_mask=2 to keep the output readable.
#include "kit/BWCrypter.h"

#include <QtCore/QFile>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct State {
    BWKey key;
    std::unique_ptr<BWCrypter> crypter;
    QString path;
};

State* g_state = nullptr;

QByteArray privateKeyDer(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    const int length = i2d_PrivateKey(key, &der);
    QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_state = new State;
    // A short key keeps the private-key operation of every run cheap; the format is the same.
    g_state->key.reset(EVP_RSA_gen(1024));
    const QByteArray der = privateKeyDer(g_state->key.get());
    g_state->crypter = BWCrypterNewWithData(der.constData(), quint32(der.size()), BWCrypterPrivateKey);
    // The key is valid: the process must never be told to end.
    BWCrypterSetExitHandler([](int) { std::abort(); });
    char name[] = "/tmp/fuzz_decrypter_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    g_state->path = QString::fromLocal8Bit(name);
    std::atexit([] { ::unlink(QFile::encodeName(g_state->path).constData()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QByteArray content(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        std::optional<QByteArray> encrypted = BWCreateEncryptedDataFromData(g_state->key.get(), content);
        if (!encrypted)
            std::abort();
        content = *encrypted;
    }
    std::FILE* file = std::fopen(qPrintable(g_state->path), "wb");
    if (!file)
        std::abort();
    std::fwrite(content.constData(), 1, size_t(content.size()), file);
    std::fclose(file);

    int type = -1;
    const QVariant list = BWCCreateDecryptedPropertyList(*g_state->crypter, g_state->path, &type);
    if (list.isValid() != (type != -1))
        std::abort();
    return 0;
}
