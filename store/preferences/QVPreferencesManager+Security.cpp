// The endpoint configuration: the PayPal API addresses and the crash-report address, kept in the
// enciphered bundle resource "quorvel.enc" and read with the installation's private key.
#include "store/preferences/QVPreferencesManager.h"

#include "kit/BWCrypter.h"
#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "soap/BWURLSession.h"
#include "soap/URLRequest.h"
#include "store/preferences/QVEndpointKey.h"

#include <QtCore/QFile>
#include <QtCore/QMutexLocker>
#include <QtCore/QUrl>

namespace {

// PayPal is reached over https only; plain http is allowed to this machine alone, for test services.
bool isAcceptableEndpoint(const QVariant& value)
{
    // A missing key arrives as an invalid QVariant and is refused here as well.
    if (value.typeId() != QMetaType::QString)
        return false;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // QUrl returns an IPv6 host without its brackets, so [::1] in the address compares equal to
    // "::1".
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

} // namespace

QVariantMap QVPreferencesManager::decryptedQuorvelDictionary()
{
    // Held through the whole decryption, so threads that arrive together at the first use decrypt
    // once and the later ones find the stored copy.
    QMutexLocker lock(&m_securityMutex);
    if (m_decryptedQuorvelDictionary)
        return *m_decryptedQuorvelDictionary;

    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("quorvel"), QStringLiteral("enc"));
    const QVEndpointKey key = QVEndpointKey::read(QVEndpointKey::filePath());
    if (!key.error.isEmpty())
        platform::logError(key.error); // the decrypter then cannot load the key and ends the process

    std::unique_ptr<BWCrypter> crypter =
        BWCrypterNewWithData(key.bytes.constData(), quint32(key.bytes.size()), BWCrypterPrivateKey);
    // Stays UnknownType when the resource path is empty, so a missing resource and one that does
    // not decrypt to a dictionary both end in the same assertion below.
    int typeIdentifier = QMetaType::UnknownType;
    const QVariant list = path.isEmpty() ? QVariant() : BWCCreateDecryptedPropertyList(*crypter, path, &typeIdentifier);
    BWCrypterFree(std::move(crypter));

    if (!QV_ASSERT_MSG(typeIdentifier == QMetaType::QVariantMap, QStringLiteral("Could not decrypt")))
        return {};
    const QVariantMap dictionary = list.toMap();
    // Only the two PayPal addresses are checked; a missing crash-report address does not reject
    // the configuration.
    for (const QString& endpointKey : {kQVPayPalAPIURLKey, kQVPayPalSandboxAPIURLKey}) {
        if (!QV_ASSERT_MSG(isAcceptableEndpoint(dictionary.value(endpointKey)),
                           QStringLiteral("The endpoint configuration's %1 is no https address").arg(endpointKey)))
            return {};
    }
    // Stored only after every check has passed. A failed attempt leaves the cache empty, so the
    // next call reads and asserts again.
    m_decryptedQuorvelDictionary = dictionary;
    return dictionary;
}

QString QVPreferencesManager::payPalAPIURL()
{
    // After a failed read the dictionary is empty, so this and the two getters below return an
    // empty string.
    return decryptedQuorvelDictionary().value(kQVPayPalAPIURLKey).toString();
}

QString QVPreferencesManager::payPalSandboxAPIURL()
{
    return decryptedQuorvelDictionary().value(kQVPayPalSandboxAPIURLKey).toString();
}

QString QVPreferencesManager::crashReportDSN()
{
    return decryptedQuorvelDictionary().value(kQVCrashReportDSNKey).toString();
}

void QVPreferencesManager::forgetEndpointConfigurationForTests()
{
    // The next getter call decrypts again. Dictionaries already handed out are copies and do not
    // change.
    QMutexLocker lock(&m_securityMutex);
    m_decryptedQuorvelDictionary.reset();
}

QByteArray QVPreferencesManager::payPalAdditionalTrustedCertificates()
{
    const QByteArray pem = additionalTrustedCertificatesNamedBy(kQVPayPalCAFileVariable);
    if (pem.isEmpty())
        return {};
    const QString path = qEnvironmentVariable(kQVPayPalCAFileVariable);
    // Taken only after the certificates are read, so the file access does not hold up threads that
    // want the endpoint configuration. It guards the remembered path.
    QMutexLocker lock(&m_securityMutex);
    // The certificates are fetched at each call, but the message is logged only when the path
    // differs from the last one announced.
    if (m_announcedCAFile != path) {
        m_announcedCAFile = path;
        platform::logInfo(QStringLiteral("PayPal endpoints may also use certificates issued by %1 (%2)")
                              .arg(path, QLatin1String(kQVPayPalCAFileVariable)));
    }
    return pem;
}

double QVPreferencesManager::payPalRequestTimeout() const
{
    // Zero, the initial value, and negative values mean that no test override is set. The member
    // is atomic, so a test may change it while another thread reads it.
    const double shortened = m_requestTimeoutForTests.load();
    return shortened > 0 ? shortened : kBWURLSessionDefaultTimeoutIntervalForRequest;
}

void QVPreferencesManager::setPayPalRequestTimeoutForTests(double seconds)
{
    m_requestTimeoutForTests = seconds;
}
