/*
 * Makes P-256 keys and X.509 certificates in memory with OpenSSL. The constructor creates a CA
 * that signs itself, and issueServerIdentity uses its key to sign server certificates, each with a
 * fresh key. The self-signed variant goes through the same makeCertificate without an issuer.
 * Failures caught by check() are thrown as std::runtime_error.
 */
#include "tools/fake-paypal/service/TestCertificateAuthority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace fakepaypal {

void X509Deleter::operator()(X509* certificate) const { X509_free(certificate); }
void KeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr makeKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The context supplies the certificates that values such as "hash" and "keyid:always" are computed
// from. The subject's public key must therefore be set already, and the issuer must carry its own
// key identifier.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, signed by the issuer (itself when none is given).
X509Ptr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCA,
                        const ServerCertificateTerms& terms = {})
{
    X509Ptr certificate(X509_new());
    check(certificate != nullptr, "allocation");
    X509* cert = certificate.get();
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit so the serial number fits in 16 bytes as a positive DER integer.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
    BN_free(number);
    // Offsets are in seconds from now. A CA ignores the terms and is valid from an hour ago until
    // two days ahead; the early start tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), isCA ? -3600 : terms.validFrom);
    X509_gmtime_adj(X509_getm_notAfter(cert), isCA ? 2 * 24 * 3600 : terms.validUntil);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quorvel Tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    // Without an issuer the certificate acts as its own, so its subject name has to be complete
    // before it is copied as the issuer name.
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    // Points to the issuer's key identifier, so a self-signed certificate gets none.
    if (issuer)
        addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    // The CA may sign certificates but is not marked for server use; a server certificate is the
    // reverse. Clients match the host against the alternative names in terms.
    if (isCA) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert, signer, NID_subject_alt_name, terms.subjectAltNames);
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's length, or 0 on failure.
    check(X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return certificate;
}

} // namespace

QByteArray TlsIdentity::certificatePem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate.get());
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO, so it is copied before the BIO is freed.
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

TestCertificateAuthority::TestCertificateAuthority()
{
    // The key comes first, since the certificate contains its public half and is signed with it.
    m_identity.key = makeKey();
    m_identity.certificate = makeCertificate(m_identity.key.get(), "Quorvel Test CA", nullptr, nullptr, true);
}

TlsIdentity TestCertificateAuthority::issueServerIdentity(const ServerCertificateTerms& terms) const
{
    TlsIdentity identity;
    identity.key = makeKey();
    identity.certificate = makeCertificate(identity.key.get(), "127.0.0.1", m_identity.certificate.get(),
                                           m_identity.key.get(), false, terms);
    return identity;
}

TlsIdentity TestCertificateAuthority::selfSignedServerIdentity()
{
    TlsIdentity identity;
    identity.key = makeKey();
    // No issuer and no CA flag: a server certificate signed with its own key, on the default
    // terms.
    identity.certificate = makeCertificate(identity.key.get(), "127.0.0.1", nullptr, nullptr, false);
    return identity;
}

} // namespace fakepaypal
