/*
 * Fills one folder with what a run of the program needs to reach the fake service, and gives the
 * environment that points to it. write() copies the resources, makes a key pair, enciphers the
 * endpoint list for it, writes key, list and CA, and last places the program. It stops at the
 * first failure and returns its text, leaving what was written so far. environment() only names
 * the files, so write() has to come before the program starts.
 */
#include "tools/fake-paypal/service/FakePayPalRunFolder.h"

#include "kit/BWCrypter.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <filesystem>
#include <system_error>

namespace fakepaypal {

namespace {

// Names the variables here rather than taking the program's headers: this folder stands apart.
constexpr const char* kKeyVariable = "QUORVEL_ENDPOINT_KEY_FILE";
constexpr const char* kCAVariable = "QUORVEL_PAYPAL_CA_FILE";

// A fresh RSA pair and its private half in PKCS#8 DER, as the program reads its key file.
BWKey makeKey(QByteArray* privateDer)
{
    BWKey key(EVP_RSA_gen(2048));
    if (!key)
        return {};
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key.get());
    unsigned char* der = nullptr;
    // With a null `der`, i2d allocates the buffer itself, which has to be released with
    // OPENSSL_free() once copied. A length of zero or less means failure, and `privateDer` is then
    // left as it was.
    const int length = info ? i2d_PKCS8_PRIV_KEY_INFO(info, &der) : -1;
    PKCS8_PRIV_KEY_INFO_free(info);
    if (length <= 0)
        return {};
    *privateDer = QByteArray(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return key;
}

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    // Removed first because NewOnly refuses an existing file, and because the permissions apply to
    // a file being created: a key written over an old file would keep that file's mode.
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions) && file.write(bytes) == bytes.size();
}

} // namespace

QProcessEnvironment FakePayPalRunFolder::environment(QProcessEnvironment base) const
{
    base.insert(QString::fromLatin1(kKeyVariable), keyFile());
    base.insert(QString::fromLatin1(kCAVariable), caFile());
    return base;
}

QString FakePayPalRunFolder::write(const QString& apiURL, const QByteArray& caPem, const QString& programResources,
                                   const QString& program) const
{
    namespace fs = std::filesystem;
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make %1").arg(folder);
    // Checked before the old copy is deleted, so a wrong path leaves the earlier resources in
    // place.
    if (!QFileInfo(programResources).isDir())
        return QStringLiteral("%1 is no resources folder").arg(programResources);

    std::error_code error;
    const fs::path resources = QFile::encodeName(resourceFolder()).toStdString();
    // The copy below fails on files that exist, so the old ones go first. An error here is not
    // looked at, since copy() sets `error` anew.
    fs::remove_all(resources, error);
    fs::copy(QFile::encodeName(programResources).toStdString(), resources, fs::copy_options::recursive, error);
    if (error)
        return QStringLiteral("cannot copy %1: %2").arg(programResources, QString::fromStdString(error.message()));

    QByteArray privateDer;
    // Made anew on every call, so the key file and the endpoint list fit together only if both
    // come from the same write().
    BWKey key = makeKey(&privateDer);
    if (!key)
        return QStringLiteral("cannot make a key pair");
    const QVariantMap endpoints = {{QStringLiteral("PayPalAPIURL"), apiURL},
                                   {QStringLiteral("PayPalSandboxAPIURL"), apiURL},
                                   {QStringLiteral("crashReportDSN"), QString()}};
    QString encryptError;
    const std::optional<QByteArray> enciphered =
        BWCreateEncryptedDataFromData(key.get(), platform::writeXmlPropertyList(endpoints), &encryptError);
    if (!enciphered)
        return QStringLiteral("cannot encipher the endpoint list: %1").arg(encryptError);

    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto readable = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!writeFile(keyFile(), privateDer, ownerOnly))
        return QStringLiteral("cannot write %1").arg(keyFile());
    if (!writeFile(resourceFolder() + QStringLiteral("/quorvel.enc"), *enciphered, readable))
        return QStringLiteral("cannot write the endpoint list into %1").arg(resourceFolder());
    if (!writeFile(caFile(), caPem, readable))
        return QStringLiteral("cannot write %1").arg(caFile());

    if (program.isEmpty())
        return {};
    // The program finds its resources beside its own file, so it runs from here; links keep the
    // copy cheap. The helpers it starts come along.
    const QString programFolder = QFileInfo(program).absolutePath();
    // The program is placed as "quorvel" whatever its own name, to match program(). Absent helpers
    // are skipped; a missing program is an error.
    for (const QString& name : {QFileInfo(program).fileName(), QStringLiteral("quorvel-update-helper"),
                                QStringLiteral("quorvel-move-helper")}) {
        const QString from = programFolder + u'/' + name;
        if (name != QFileInfo(program).fileName() && !QFileInfo::exists(from))
            continue;
        const fs::path source = QFile::encodeName(from).toStdString();
        const fs::path target = QFile::encodeName(folder + u'/' + (name == QFileInfo(program).fileName()
                                                                     ? QStringLiteral("quorvel") : name)).toStdString();
        // A link cannot replace an existing file, so the old one goes first. If linking fails, a
        // copy is tried, and only its error is reported.
        fs::remove(target, error);
        error.clear();
        fs::create_hard_link(source, target, error);
        if (error) {
            error.clear();
            fs::copy_file(source, target, error);
        }
        if (error)
            return QStringLiteral("cannot place %1 in %2: %3").arg(from, folder, QString::fromStdString(error.message()));
    }
    return {};
}

} // namespace fakepaypal
