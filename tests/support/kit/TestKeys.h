#pragma once
// RSA key pairs made in the test run, in the encodings the decrypter and the tool accept.

#include "kit/BWCrypter.h"

#include <QtCore/QByteArray>

namespace testsupport {

struct TestKeyPair {
    BWKey key;                 // the whole pair
    QByteArray privatePkcs8Der;
    QByteArray publicDer;      // SubjectPublicKeyInfo
    QByteArray publicPem;
};

// A fresh 2048-bit pair (bits smaller for speed where a test does not care).
TestKeyPair makeRsaKeyPair(unsigned bits = 2048);
// The same pair, made once per process.
const TestKeyPair& sharedRsaKeyPair();
const TestKeyPair& otherRsaKeyPair();

} // namespace testsupport
