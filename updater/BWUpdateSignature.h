#pragma once
// Verifies a downloaded archive: an Ed25519 signature (base64 in the feed) over the archive's bytes,
// checked with the publisher's public key. The key is a setting of the installation, never taken
// from the feed or the download:
//   - QUORVEL_UPDATE_PUBLIC_KEY_FILE names a PEM file (SubjectPublicKeyInfo) when set;
//   - otherwise the installation's resource "update-public-key.pem".

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace bw::updater {

struct SignatureCheck {
    bool valid = false;
    QString error; // why the archive was refused; empty when valid
};

// The PEM of the configured public key; empty with an error message when there is none.
QByteArray publisherPublicKeyPem(QString* error);
QString publisherPublicKeyPath();

// Checks the whole file against the base64 signature with an Ed25519 public key in PEM.
SignatureCheck verifyArchiveSignature(const QString& archivePath, const QString& signatureBase64,
                                      const QByteArray& publicKeyPem);

} // namespace bw::updater
