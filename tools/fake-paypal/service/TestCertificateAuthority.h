#pragma once
// A certificate authority made at test time (OpenSSL), for loopback TLS servers: it issues server
// certificates for 127.0.0.1 and localhost. Also makes self-signed certificates that no client trusts.

#include <QtCore/QByteArray>

#include <memory>

using X509 = struct x509_st;
using EVP_PKEY = struct evp_pkey_st;

namespace fakepaypal {

struct X509Deleter {
    void operator()(X509* certificate) const;
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct TlsIdentity {
    X509Ptr certificate;
    KeyPtr key;
    QByteArray certificatePem() const;
};

// What a server certificate says besides its key: the names it is for and when it is valid
// (seconds from now).
struct ServerCertificateTerms {
    const char* subjectAltNames = "IP:127.0.0.1,DNS:localhost";
    long validFrom = -3600;
    long validUntil = 2 * 24 * 3600;
};

class TestCertificateAuthority {
public:
    TestCertificateAuthority();
    // The CA's own certificate in PEM: what a client is told to trust.
    QByteArray certificatePem() const { return m_identity.certificatePem(); }
    // A server certificate for 127.0.0.1 and localhost (unless the terms say otherwise), signed by this CA.
    TlsIdentity issueServerIdentity(const ServerCertificateTerms& terms = {}) const;
    // A certificate for 127.0.0.1 and localhost that signs itself.
    static TlsIdentity selfSignedServerIdentity();

private:
    TlsIdentity m_identity;
};

} // namespace fakepaypal
