/*
 * Finds and reads the publisher's public key and checks an archive against its signature. Failures
 * come back as text, with an empty key or valid set to false, so callers must test the result
 * before using the archive.
 */
#include "updater/BWUpdateSignature.h"

#include "platform/Bundle.h"
#include "updater/BWSignedInstall.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace bw::updater {

namespace {

// 16384 bytes, tested before the file is read into memory.
constexpr qint64 kMaxPublicKeyFileSize = 16 * 1024;

} // namespace

QString publisherPublicKeyPath()
{
    // A set variable wins even if its file cannot be read; the bundled key is then not tried.
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_UPDATE_PUBLIC_KEY_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return platform::Bundle::mainBundle().resourcePath() + QStringLiteral("/update-public-key.pem");
}

QByteArray publisherPublicKeyPem(QString* error)
{
    const QString path = publisherPublicKeyPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No publisher key for updates at %1: %2").arg(path, file.errorString());
        return {};
    }
    if (file.size() > kMaxPublicKeyFileSize) {
        if (error)
            *error = QStringLiteral("The publisher key file %1 is too large").arg(path);
        return {};
    }
    QByteArray pem = file.readAll();
    // Blank content counts as no key, but a usable key is returned untrimmed.
    if (pem.trimmed().isEmpty() && error)
        *error = QStringLiteral("The publisher key file %1 is empty").arg(path);
    return pem.trimmed().isEmpty() ? QByteArray() : pem;
}

SignatureCheck verifyArchiveSignature(const QString& archivePath, const QString& signatureBase64,
                                      const QByteArray& publicKeyPem)
{
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("Cannot read the archive: %1").arg(archive.errorString())};
    const qint64 size = archive.size();
    // An empty file cannot be mapped, so it is checked as zero bytes instead.
    const uchar* bytes = size > 0 ? archive.map(0, size) : nullptr;
    if (size > 0 && !bytes)
        return {false, QStringLiteral("Cannot read the archive: %1").arg(archive.errorString())};
    const std::string refusal = install::verifySignature(
        std::string_view(reinterpret_cast<const char*>(bytes), bytes ? size_t(size) : 0), signatureBase64.toStdString(),
        publicKeyPem.toStdString());
    // The view given to verifySignature points into this mapping, so it is released only after the
    // check.
    if (bytes)
        archive.unmap(const_cast<uchar*>(bytes));
    if (!refusal.empty())
        return {false, QString::fromStdString(refusal)};
    return {true, {}};
}

} // namespace bw::updater
