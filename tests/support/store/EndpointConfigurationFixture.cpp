/*
 * Sets up an enciphered endpoint configuration in a temporary folder and points the process at it:
 * the bundle's resource folder, the key file variable and the assertion and exit handlers. These
 * are global to the process, so two fixtures must not overlap in time. The constructor writes the
 * matching key but no resource; a test calls writeResource or writeResourceBytes itself. Assertion
 * failures and exit statuses collect in the fixture until it is destroyed.
 */
#include "tests/support/store/EndpointConfigurationFixture.h"

#include "kit/BWCrypter.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "store/preferences/QVEndpointKey.h"
#include "tests/support/kit/TestKeys.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace testsupport {

EndpointConfigurationFixture::EndpointConfigurationFixture()
    : m_previousKeyVariable(qgetenv(kQVEndpointKeyFileVariable)),
      m_hadKeyVariable(qEnvironmentVariableIsSet(kQVEndpointKeyFileVariable))
{
    QDir(m_folder.path()).mkpath(QStringLiteral("resources"));
    platform::Bundle::setResourceFolderForTests(m_folder.filePath(QStringLiteral("resources")));
    qputenv(kQVEndpointKeyFileVariable, QFile::encodeName(keyPath()));
    m_previousAssertionHandler = platform::setAssertionHandler(
        [this](const platform::AssertionFailure& failure) { m_failures.push_back(failure); });
    BWCrypterSetExitHandler([this](int status) { m_exits.push_back(status); });
    useMatchingKey();
}

EndpointConfigurationFixture::~EndpointConfigurationFixture()
{
    // The handlers capture this, so they are taken out here, before the members they write to are
    // destroyed.
    BWCrypterSetExitHandler(nullptr);
    platform::setAssertionHandler(m_previousAssertionHandler);
    platform::Bundle::setResourceFolderForTests(QString());
    // qgetenv gives an empty array for an unset variable too, so the flag decides between
    // restoring an empty value and unsetting it.
    if (m_hadKeyVariable)
        qputenv(kQVEndpointKeyFileVariable, m_previousKeyVariable);
    else
        qunsetenv(kQVEndpointKeyFileVariable);
}

QString EndpointConfigurationFixture::keyPath() const
{
    return m_folder.filePath(QStringLiteral("endpoint-key.der"));
}

void EndpointConfigurationFixture::writeResource(const QVariant& plist)
{
    writeResourceBytes(platform::writeXmlPropertyList(plist));
}

void EndpointConfigurationFixture::writeResourceBytes(const QByteArray& plain)
{
    // The resource is enciphered for the shared pair whichever key file is in place, which is what
    // lets useOtherKey make a mismatch.
    const std::optional<QByteArray> encrypted = BWCreateEncryptedDataFromData(sharedRsaKeyPair().key.get(), plain);
    QFile file(m_folder.filePath(QStringLiteral("resources/quorvel.enc")));
    if (!encrypted || !file.open(QIODevice::WriteOnly) || file.write(*encrypted) != encrypted->size())
        qFatal("could not write the test endpoint configuration");
}

void EndpointConfigurationFixture::removeResource()
{
    QFile::remove(m_folder.filePath(QStringLiteral("resources/quorvel.enc")));
}

void EndpointConfigurationFixture::writeKey(const QByteArray& bytes, bool ownerOnly)
{
    QFile file(keyPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("could not write the test endpoint key");
    // Closing flushes the bytes before the mode changes: 0600, or 0644 when ownerOnly is false.
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (!ownerOnly)
        permissions |= QFile::ReadGroup | QFile::ReadOther;
    file.setPermissions(permissions);
}

void EndpointConfigurationFixture::useMatchingKey()
{
    writeKey(sharedRsaKeyPair().privatePkcs8Der);
}

void EndpointConfigurationFixture::useOtherKey()
{
    writeKey(otherRsaKeyPair().privatePkcs8Der);
}

QVariantMap EndpointConfigurationFixture::endpoints(const QString& live, const QString& sandbox, const QString& crash)
{
    return {{QStringLiteral("PayPalAPIURL"), live},
            {QStringLiteral("PayPalSandboxAPIURL"), sandbox},
            {QStringLiteral("crashReportDSN"), crash}};
}

} // namespace testsupport
