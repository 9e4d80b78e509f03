#pragma once
// Reads the encrypted property-list resource: decrypts a file with an RSA key the caller hands in
// and parses the result as a property list.
//
// File format (all integers big-endian), made by BWCreateEncryptedDataFromData and the
// plist-encrypt tool:
//
//   offset 0      8 bytes   magic "QVPLENC1"
//   offset 8      2 bytes   n, the length of the wrapped key (the RSA modulus size in bytes)
//   offset 10     n bytes   RSA-OAEP (SHA-256, MGF1 with SHA-256, no label) of 44 bytes:
//                           a 32-byte AES-256 key followed by a 12-byte GCM nonce
//   offset 10+n   m bytes   AES-256-GCM ciphertext of the property list (any libplist format);
//                           the additional authenticated data is the 10+n header bytes
//   last 16 bytes           the GCM tag
//
// A property list may be far larger than one RSA block; RSA only wraps a fresh symmetric key, and
// GCM detects any change to header or body.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>

typedef struct evp_pkey_st EVP_PKEY;

enum : qint32 { BWCrypterPrivateKey = 0, BWCrypterPublicKey = 1 };

struct BWCrypter {
    qint32 keyKind = BWCrypterPrivateKey;
    QByteArray keyBytes; // PKCS#8 DER (private) or SubjectPublicKeyInfo; DER or PEM
    quint32 keyLength = 0;
    ~BWCrypter(); // wipes the key copy
};

struct BWKeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using BWKey = std::unique_ptr<EVP_PKEY, BWKeyDeleter>;

// A crypter holding a copy of the key bytes; data must be present (assertion "NULL != data").
std::unique_ptr<BWCrypter> BWCrypterNewWithData(const void* data, quint32 length, qint32 keyKind);
// Wipes and frees the crypter; it must be present (assertion "NULL != crypter").
void BWCrypterFree(std::unique_ptr<BWCrypter> crypter);
// The key made from the crypter's bytes, or nothing (the reason goes to standard error).
BWKey BWCrypterCopyKey(const BWCrypter& crypter);
// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> bwCreateDataFromFile(const QString& path);
// The decrypted bytes, or nothing. A key that cannot be imported or a decryptor that cannot be made
// leaves the configuration unusable: the process ends with status 1 through the exit handler.
std::optional<QByteArray> BWCreateDecryptedDataFromData(const BWCrypter& crypter, const QByteArray& data);
// The decrypted and parsed property list, or an invalid QVariant. typeIdentifier receives the
// QMetaType id of the root (QMetaType::QVariantMap for a dictionary).
QVariant BWCCreateDecryptedPropertyList(const BWCrypter& crypter, const QString& path, int* typeIdentifier = nullptr);

// Encrypts bytes for an RSA public (or private) key in the format above; nothing and a message on failure.
std::optional<QByteArray> BWCreateEncryptedDataFromData(EVP_PKEY* key, const QByteArray& plain,
                                                        QString* error = nullptr);

// Ends the process on the unrecoverable failures. Tests install a handler that records the status
// (the functions then return nothing). nullptr restores std::exit. Returns the previous handler.
using BWCrypterExitHandler = std::function<void(int status)>;
BWCrypterExitHandler BWCrypterSetExitHandler(BWCrypterExitHandler handler);
