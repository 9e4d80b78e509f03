#pragma once
// An endpoint configuration made for a test: a resources folder holding "quorvel.enc" enciphered for
// a key pair made in the test run, the private key in a file named by QUORVEL_ENDPOINT_KEY_FILE, and
// recording assertion and exit handlers. Everything is put back when it ends.

#include "platform/Assert.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

#include <vector>

namespace testsupport {

class EndpointConfigurationFixture {
public:
    EndpointConfigurationFixture();
    ~EndpointConfigurationFixture();

    // Enciphers the value as the bundle's "quorvel.enc" for the shared test key pair.
    void writeResource(const QVariant& plist);
    // Enciphers the bytes as they are, for property lists no writer would make.
    void writeResourceBytes(const QByteArray& plain);
    void removeResource();
    // The private key file: the matching key (mode 0600) unless told otherwise.
    void writeKey(const QByteArray& bytes, bool ownerOnly = true);
    void useMatchingKey();
    void useOtherKey();
    QString keyPath() const;

    const std::vector<platform::AssertionFailure>& assertionFailures() const { return m_failures; }
    const std::vector<int>& exitStatuses() const { return m_exits; }

    static QVariantMap endpoints(const QString& live, const QString& sandbox, const QString& crash = {});

private:
    QTemporaryDir m_folder;
    QByteArray m_previousKeyVariable;
    bool m_hadKeyVariable = false;
    std::vector<platform::AssertionFailure> m_failures;
    std::vector<int> m_exits;
    platform::AssertionHandler m_previousAssertionHandler;
};

} // namespace testsupport
