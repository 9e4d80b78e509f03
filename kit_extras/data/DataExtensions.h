#pragma once
// Byte-buffer helpers: Base64, digests, AES-256 with a text key, ASCII85, zlib buffers, cutting
// and splitting buffers. No state; OpenSSL, zlib and Qt do the published algorithms.

#include "kit/BWStringFormat.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace bw::data {

// Base64 (RFC 4648 alphabet, "=" padding). With newlines the text is cut into lines of 64
// characters separated by a line feed, none after the last line.
QString base64EncodedStringWithNewlines(const QByteArray& data, bool newlines);
QString base64EncodedString(const QByteArray& data);
QString dataByEncodingBase64(const QByteArray& data);
QString dataByEncodingBase64WithNewlines(const QByteArray& data, bool newlines);
// Characters outside the alphabet (line breaks among them) are skipped; nothing when what remains
// is not valid Base64.
std::optional<QByteArray> dataFromBase64String(const QString& text);

// Digests and their lower-case hexadecimal text.
QByteArray md5Digest(const QByteArray& data);
QByteArray sha1Digest(const QByteArray& data);
QByteArray sha256Digest(const QByteArray& data);
QByteArray sha512Digest(const QByteArray& data);
QString md5DigestString(const QByteArray& data);
QString sha1DigestString(const QByteArray& data);
QString sha256DigestString(const QByteArray& data);
QString sha512DigestString(const QByteArray& data);

// AES-256-CBC with PKCS#7 padding and a text key. What we write is "QVA1", a random 16-byte salt,
// a random 16-byte IV and the cipher text, the key derived from the text with PBKDF2-HMAC-SHA256:
// equal plain texts never give equal cipher texts and a short key text is not the key itself.
// Decryption also reads the older form (key = the text's UTF-8 bytes padded with zero bytes to 32,
// IV of zero bytes); key texts longer than 32 bytes are refused there. Nothing on any failure.
std::optional<QByteArray> AES256EncryptWithKey(const QByteArray& data, const QString& key);
std::optional<QByteArray> AES256DecryptWithKey(const QByteArray& data, const QString& key);
// The older form only, kept for reading data that was written in it.
std::optional<QByteArray> AES256DecryptLegacyWithKey(const QByteArray& data, const QString& key);

// The bytes before the first occurrence of the byte; the data itself when it does not occur.
QByteArray subdataUntilByte(const QByteArray& data, char byte);

// ASCII85 (Adobe's base-85 without the "<~" "~>" delimiters and without line breaks).
QString ascii85String(const QByteArray& data);
struct ASCII85Failure {
    QString name;   // "ASCII85Error"
    QString reason; // e.g. "ASCII85: z inside ascii85 5-tuple"
};
// Nothing when the text is not ASCII or when decoding fails; in the latter case the failure (when
// asked for) holds the name and reason.
std::optional<QByteArray> initWithASCII85String(const QString& text, ASCII85Failure* failure = nullptr);

// A copy without any zero byte.
QByteArray dataByRemovingNilCharacters(const QByteArray& data);

// zlib format (RFC 1950, not gzip). Empty input comes back as it is; nothing on any failure.
std::optional<QByteArray> inflate(const QByteArray& data);
std::optional<QByteArray> deflate(const QByteArray& data);

// Growing buffers.
void appendString(QByteArray& buffer, const QString& text);
template <class... Args> void appendFormat(QByteArray& buffer, const QString& format, const Args&... args)
{
    appendString(buffer, stringWithFormat(format, QVariantList{formatArgument(args)...}));
}
// Moves the first `position` bytes out of the buffer into the result. A position beyond the length
// is a broken precondition: the buffer stays as it is and the result is empty.
QByteArray splitAtPosition(QByteArray& buffer, qsizetype position);

} // namespace bw::data
