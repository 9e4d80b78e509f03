/*
 * Generates RSA keys with OpenSSL and stores each beside its DER and PEM encodings, so that the
 * key object and the bytes in one pair always match. Failures throw, so a returned pair is
 * complete. The two accessors cache one pair each, which spares tests repeated key generation.
 */
#include "tests/support/kit/TestKeys.h"

#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace testsupport {

namespace {

// The selection decides whether private parts are included, and the structure names the container
// they are written in.
QByteArray encode(EVP_PKEY* key, int selection, const char* format, const char* structure)
{
    OSSL_ENCODER_CTX* ctx = OSSL_ENCODER_CTX_new_for_pkey(key, selection, format, structure, nullptr);
    // A null pointer on entry makes OpenSSL allocate the output, which is copied below and then
    // released with OPENSSL_free.
    unsigned char* data = nullptr;
    size_t length = 0;
    const bool ok = ctx && OSSL_ENCODER_to_data(ctx, &data, &length) == 1;
    // Freed before the check so that the failure path does not leak it; a null context is
    // accepted.
    OSSL_ENCODER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("key encoding failed");
    QByteArray out(reinterpret_cast<const char*>(data), qsizetype(length));
    OPENSSL_free(data);
    return out;
}

} // namespace

TestKeyPair makeRsaKeyPair(unsigned bits)
{
    TestKeyPair pair;
    pair.key.reset(EVP_RSA_gen(bits));
    if (!pair.key)
        throw std::runtime_error("RSA key generation failed");
    pair.privatePkcs8Der = encode(pair.key.get(), EVP_PKEY_KEYPAIR, "DER", "PrivateKeyInfo");
    pair.publicDer = encode(pair.key.get(), EVP_PKEY_PUBLIC_KEY, "DER", "SubjectPublicKeyInfo");
    pair.publicPem = encode(pair.key.get(), EVP_PKEY_PUBLIC_KEY, "PEM", "SubjectPublicKeyInfo");
    return pair;
}

const TestKeyPair& sharedRsaKeyPair()
{
    // Made on the first call; initialisation of a local static is thread-safe, and one that throws
    // is tried again on the next call.
    static const TestKeyPair pair = makeRsaKeyPair();
    return pair;
}

const TestKeyPair& otherRsaKeyPair()
{
    // A static of its own, so this key differs from the shared one and can serve as the wrong key.
    static const TestKeyPair pair = makeRsaKeyPair();
    return pair;
}

} // namespace testsupport
