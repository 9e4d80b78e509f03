#pragma once
// The installation's private key of the endpoint configuration: an RSA private key in PKCS#8 DER
// form, in a file only its owner may read. The environment variable QUORVEL_ENDPOINT_KEY_FILE
// names the file; without it the key is $XDG_CONFIG_HOME/Quorvel/endpoint-key.der, where the
// build puts the key pair it makes when there is none.

#include <QtCore/QByteArray>
#include <QtCore/QString>

inline constexpr const char* kQVEndpointKeyFileVariable = "QUORVEL_ENDPOINT_KEY_FILE";

struct QVEndpointKey {
    QByteArray bytes; // empty when it could not be read
    QString error;    // why it could not be read

    // The path from the environment variable, else the default path.
    static QString filePath();
    // Reads the key file; refuses one that is no regular file, is readable or writable by others
    // than its owner, or is implausibly large.
    static QVEndpointKey read(const QString& path);
};
