/*
 * Converts byte buffers to and from other forms: Base64 and ASCII85 text, digests, password-based
 * encryption and zlib streams, plus a few small edits. The functions keep no state between calls.
 * Encryption writes a marker, salt and initialisation vector ahead of the cipher text; decryption
 * reads that same layout back and tries the older headerless form when it does not apply or fails.
 * Functions with an optional result return nothing on failure, while the digests return an empty
 * array.
 */
#include "kit_extras/data/DataExtensions.h"

#include "platform/Assert.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>

namespace bw::data {

namespace {

// zlib and OpenSSL count in int/uInt units; larger buffers are fed in slices.
constexpr qsizetype kMaxChunk = qsizetype(INT_MAX / 2);

// Encrypted data is laid out as marker, salt, initialisation vector, cipher text, so the header
// takes 4 + 16 + 16 = 36 bytes. These lengths are part of the stored format.
constexpr char kAesMagic[] = "QVA1";
constexpr int kAesMagicLength = 4;
constexpr int kSaltLength = 16;
constexpr int kIvLength = 16;
constexpr int kKeyLength = 32;
// The count is not written into the data, so changing it makes everything encrypted so far
// unreadable with its password.
constexpr int kPbkdf2Iterations = 100000;

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both marks must stay negative: the decoder's fast path ORs four table values and checks the sign
// to see whether all of them are symbols.
constexpr signed char kBase64Skip = -1;
constexpr signed char kBase64Pad = -2;
// The value of every ASCII character in Base64 text: 0 to 63, padding, or skipped.
constexpr std::array<signed char, 128> kBase64Values = [] {
    std::array<signed char, 128> values{};
    values.fill(kBase64Skip);
    for (int i = 0; i < 64; ++i)
        values[size_t(kBase64Alphabet[i])] = static_cast<signed char>(i);
    values[size_t('=')] = kBase64Pad;
    return values;
}();

// Empty input still has a digest of full length, so an empty result means that OpenSSL failed.
QByteArray digest(const QByteArray& data, const EVP_MD* md)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The smart pointer frees the context on every early return.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        return {};
    for (qsizetype offset = 0; offset < data.size(); offset += kMaxChunk) {
        const size_t n = size_t(std::min(kMaxChunk, data.size() - offset));
        if (EVP_DigestUpdate(ctx.get(), data.constData() + offset, n) != 1)
            return {};
    }
    if (EVP_DigestFinal_ex(ctx.get(), out, &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

// Lowercase digits, two per byte; a failed digest therefore becomes an empty text.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// One pass of AES-256-CBC with PKCS#7 padding; nothing on any failure (bad padding among them).
std::optional<QByteArray> aesCbc(bool encrypt, const unsigned char* key, const unsigned char* iv, const char* input,
                                 qsizetype length)
{
    // OpenSSL takes the length as an int, and the output can be longer than the input, so the
    // limit leaves room for that growth.
    if (length < 0 || length > qsizetype(INT_MAX) - 2 * kIvLength)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting, so one extra block is enough: 32 bytes of input
    // become 48. The real length is set at the end.
    QByteArray out(length + kIvLength, Qt::Uninitialized);
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    int produced = 0;
    if (EVP_CipherUpdate(ctx.get(), outBytes, &produced, reinterpret_cast<const unsigned char*>(input),
                         int(length)) != 1)
        return std::nullopt;
    int tail = 0;
    // The last block is settled here. When decrypting, a wrong password usually shows up at this
    // point as bad padding.
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + produced, &tail) != 1)
        return std::nullopt;
    out.resize(produced + tail);
    return out;
}

// The caller provides kSaltLength bytes of salt and room for kKeyLength bytes of key; neither size
// is checked.
bool deriveKey(const QByteArray& password, const unsigned char* salt, unsigned char* key)
{
    return PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), salt, kSaltLength, kPbkdf2Iterations,
                             EVP_sha256(), kKeyLength, key) == 1;
}

} // namespace

QString base64EncodedStringWithNewlines(const QByteArray& data, bool newlines)
{
    // Written straight into the UTF-16 text, line breaks included: one pass and one allocation of the
    // final size (encoding to bytes first and widening after costs a second pass over twice the data).
    const qsizetype encodedLength = 4 * ((data.size() + 2) / 3);
    // Breaks stand between lines of 64 characters, never after the last. 50 bytes give 68
    // characters and (68 - 1) / 64 = 1 break; 48 bytes give exactly 64 characters and none.
    const qsizetype breaks = newlines && encodedLength > 0 ? (encodedLength - 1) / 64 : 0;
    QString out(encodedLength + breaks, Qt::Uninitialized);
    char16_t* target = reinterpret_cast<char16_t*>(out.data());
    const auto* source = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype whole = data.size() / 3 * 3;
    int groupsInLine = 0;
    for (qsizetype i = 0; i < whole; i += 3) {
        // Sixteen groups of four make a 64-character line. The break is written only when another
        // group follows, which keeps the output in step with the size computed above.
        if (groupsInLine == 16) {
            if (newlines)
                *target++ = u'\n';
            groupsInLine = 0;
        }
        // Three bytes become four 6-bit indexes: "Man" is 0x4D616E, which splits into 19, 22, 5
        // and 46, giving "TWFu".
        const quint32 triple = quint32(source[i]) << 16 | quint32(source[i + 1]) << 8 | source[i + 2];
        target[0] = char16_t(kBase64Alphabet[triple >> 18]);
        target[1] = char16_t(kBase64Alphabet[(triple >> 12) & 63]);
        target[2] = char16_t(kBase64Alphabet[(triple >> 6) & 63]);
        target[3] = char16_t(kBase64Alphabet[triple & 63]);
        target += 4;
        ++groupsInLine;
    }
    if (whole < data.size()) {
        if (groupsInLine == 16 && newlines)
            *target++ = u'\n';
        // One leftover byte gives two symbols and "==", two leftover bytes give three symbols and
        // "=". The missing bytes count as zero.
        const bool two = data.size() - whole == 2;
        const quint32 triple = quint32(source[whole]) << 16 | (two ? quint32(source[whole + 1]) << 8 : 0u);
        target[0] = char16_t(kBase64Alphabet[triple >> 18]);
        target[1] = char16_t(kBase64Alphabet[(triple >> 12) & 63]);
        target[2] = two ? char16_t(kBase64Alphabet[(triple >> 6) & 63]) : u'=';
        target[3] = u'=';
    }
    return out;
}

QString base64EncodedString(const QByteArray& data)
{
    // Wrapping is the default: text longer than 64 characters comes back with line breaks.
    return base64EncodedStringWithNewlines(data, true);
}

QString dataByEncodingBase64(const QByteArray& data)
{
    return base64EncodedString(data);
}

QString dataByEncodingBase64WithNewlines(const QByteArray& data, bool newlines)
{
    return base64EncodedStringWithNewlines(data, newlines);
}

// The output buffer is sized as if every character were a symbol, so skipped characters only leave
// spare room, which is cut off at the end.
std::optional<QByteArray> dataFromBase64String(const QString& text)
{
    // One pass over the UTF-16 text: characters outside the alphabet (line breaks, anything beyond
    // ASCII) are skipped, the rest decoded as they come. Qt's decoder reads bytes only (the text would
    // need a converted copy first) and tolerates misplaced padding, which we refuse.
    QByteArray out((text.size() / 4 + 1) * 3, Qt::Uninitialized);
    char* target = out.data();
    quint32 accumulator = 0;
    int bits = 0;
    qsizetype symbols = 0;
    qsizetype pads = 0;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = units + text.size();
    while (units < end) {
        // Fast path: four symbols on a quadruple boundary, the common case between line breaks.
        if (bits == 0 && pads == 0 && end - units >= 4 && (units[0] | units[1] | units[2] | units[3]) < 128) {
            const int a = kBase64Values[units[0]], b = kBase64Values[units[1]], c = kBase64Values[units[2]],
                      d = kBase64Values[units[3]];
            // A skipped or padding character makes the combined value negative. Nothing has been
            // consumed then, and the slow path below takes one character before the fast path is
            // tried again.
            if ((a | b | c | d) >= 0) {
                const quint32 triple = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                target[0] = char(triple >> 16);
                target[1] = char(triple >> 8);
                target[2] = char(triple);
                target += 3;
                symbols += 4;
                units += 4;
                continue;
            }
        }
        const char16_t unit = *units++;
        if (unit >= 128)
            continue;
        const signed char value = kBase64Values[unit];
        if (value == kBase64Skip)
            continue;
        if (value == kBase64Pad) {
            ++pads;
            continue;
        }
        if (pads > 0) // a symbol after padding
            return std::nullopt;
        // At most 6 bits wait here between symbols. "TWE=" supplies 19, 22 and 4: after the second
        // symbol 12 bits give the byte 0x4D and leave 4, after the third 10 bits give 0x61 and
        // leave 2, which are dropped. The result is "Ma".
        accumulator = (accumulator << 6) | quint32(value);
        bits += 6;
        ++symbols;
        if (bits >= 8) {
            bits -= 8;
            *target++ = char(accumulator >> bits);
            accumulator &= (1u << bits) - 1;
        }
    }
    // Padding belongs only at the end and makes the text a whole number of quadruples.
    if (pads > 2 || (pads > 0 && (symbols + pads) % 4 != 0) || symbols % 4 == 1)
        return std::nullopt;
    // Padding may be left out altogether: "TWE" decodes like "TWE=". "TWE==" is refused because it
    // has five characters, and a single leftover symbol is refused because its 6 bits cannot fill
    // a byte.
    out.truncate(target - out.constData());
    return out;
}

QByteArray md5Digest(const QByteArray& data) { return digest(data, EVP_md5()); }
QByteArray sha1Digest(const QByteArray& data) { return digest(data, EVP_sha1()); }
QByteArray sha256Digest(const QByteArray& data) { return digest(data, EVP_sha256()); }
QByteArray sha512Digest(const QByteArray& data) { return digest(data, EVP_sha512()); }
QString md5DigestString(const QByteArray& data) { return hex(md5Digest(data)); }
QString sha1DigestString(const QByteArray& data) { return hex(sha1Digest(data)); }
QString sha256DigestString(const QByteArray& data) { return hex(sha256Digest(data)); }
QString sha512DigestString(const QByteArray& data) { return hex(sha512Digest(data)); }

std::optional<QByteArray> AES256EncryptWithKey(const QByteArray& data, const QString& key)
{
    unsigned char salt[kSaltLength];
    unsigned char iv[kIvLength];
    unsigned char derived[kKeyLength];
    // Salt and vector are drawn anew for each call, so encrypting the same data twice gives
    // different results. Both must travel with the cipher text for decryption to work.
    if (RAND_bytes(salt, kSaltLength) != 1 || RAND_bytes(iv, kIvLength) != 1)
        return std::nullopt;
    if (!deriveKey(key.toUtf8(), salt, derived))
        return std::nullopt;
    auto cipher = aesCbc(true, derived, iv, data.constData(), data.size());
    // The derived key is wiped before the result is checked, so a failed encryption does not leave
    // it on the stack.
    OPENSSL_cleanse(derived, sizeof derived);
    if (!cipher)
        return std::nullopt;
    QByteArray out;
    // Ten bytes of data pad to one block of 16, so the result is 36 + 16 = 52 bytes long.
    out.reserve(kAesMagicLength + kSaltLength + kIvLength + cipher->size());
    out.append(kAesMagic, kAesMagicLength);
    out.append(reinterpret_cast<const char*>(salt), kSaltLength);
    out.append(reinterpret_cast<const char*>(iv), kIvLength);
    out.append(*cipher);
    return out;
}

std::optional<QByteArray> AES256DecryptWithKey(const QByteArray& data, const QString& key)
{
    constexpr qsizetype header = kAesMagicLength + kSaltLength + kIvLength;
    // Padding makes even empty data one full block, so a valid message is longer than its header
    // and its remainder is a multiple of 16. Anything else goes straight to the older form.
    if (data.size() > header && data.startsWith(QByteArrayView(kAesMagic, kAesMagicLength)) &&
        (data.size() - header) % kIvLength == 0) {
        const auto* salt = reinterpret_cast<const unsigned char*>(data.constData() + kAesMagicLength);
        const auto* iv = salt + kSaltLength;
        unsigned char derived[kKeyLength];
        if (deriveKey(key.toUtf8(), salt, derived)) {
            auto plain = aesCbc(false, derived, iv, data.constData() + header, data.size() - header);
            OPENSSL_cleanse(derived, sizeof derived);
            // A failure does not end the call: the whole input, first bytes included, is then
            // tried in the older form.
            if (plain)
                return plain;
        }
    }
    // Older data may begin with the same four bytes by chance.
    return AES256DecryptLegacyWithKey(data, key);
}

// The older form has no header: all of the data is cipher text, and the key's UTF-8 bytes are used
// directly, without salt or derivation.
std::optional<QByteArray> AES256DecryptLegacyWithKey(const QByteArray& data, const QString& key)
{
    const QByteArray keyBytes = key.toUtf8();
    // The limit counts bytes, not characters: eleven characters of three bytes each make 33 and
    // are refused.
    if (keyBytes.size() > kKeyLength)
        return std::nullopt;
    // Bytes beyond a shorter key must be zero, because the cipher always reads all 32.
    unsigned char keyBuffer[kKeyLength] = {};
    std::copy(keyBytes.begin(), keyBytes.end(), reinterpret_cast<char*>(keyBuffer));
    const unsigned char iv[kIvLength] = {};
    auto plain = aesCbc(false, keyBuffer, iv, data.constData(), data.size());
    OPENSSL_cleanse(keyBuffer, sizeof keyBuffer);
    return plain;
}

QByteArray subdataUntilByte(const QByteArray& data, char byte)
{
    const qsizetype index = data.indexOf(byte);
    // The byte itself is left out; if it does not occur, all the data is returned.
    return index < 0 ? data : data.left(index);
}

QString ascii85String(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() / 4 * 5 + 5);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype length = data.size();
    for (qsizetype offset = 0; offset < length; offset += 4) {
        const qsizetype k = std::min<qsizetype>(4, length - offset);
        uint32_t value = 0;
        // A short last group is filled up with zero bytes, so that it can be converted like a full
        // one.
        for (qsizetype i = 0; i < 4; ++i)
            value = (value << 8) | (i < k ? bytes[offset + i] : 0u);
        // The short form is for full groups only. A single zero byte is written as "!!", otherwise
        // the decoder would turn it into four.
        if (k == 4 && value == 0) {
            out.append('z');
            continue;
        }
        char digits[5];
        // Division yields the lowest digit first, so the digits are filled in from the right.
        for (int i = 4; i >= 0; --i) {
            digits[i] = char(33 + value % 85);
            value /= 85;
        }
        // A group of k bytes needs k + 1 digits: a lone "M" is written with the digits 24 and 63,
        // and the other three are dropped.
        out.append(digits, k + 1);
    }
    return QString::fromLatin1(out);
}

std::optional<QByteArray> initWithASCII85String(const QString& text, ASCII85Failure* failure)
{
    for (QChar c : text) {
        // Text beyond ASCII is refused without filling in the failure; the refusals further down
        // do fill it in.
        if (c.unicode() > 127)
            return std::nullopt;
    }
    const QByteArray ascii = text.toLatin1();
    auto fail = [failure](const QString& reason) -> std::optional<QByteArray> {
        if (failure)
            *failure = {QStringLiteral("ASCII85Error"), reason};
        return std::nullopt;
    };
    static constexpr uint64_t powers[5] = {52200625, 614125, 7225, 85, 1}; // 85^(4 - count)
    QByteArray out;
    out.reserve(ascii.size() / 5 * 4 + 4);
    uint64_t value = 0;
    int count = 0;
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (24 - 8 * i)) & 0xff));
    };
    for (char ch : ascii) {
        const auto c = static_cast<unsigned char>(ch);
        // This test must precede the range check, because "z" lies above the highest digit, 117.
        if (c == 'z') {
            if (count != 0)
                return fail(QStringLiteral("ASCII85: z inside ascii85 5-tuple"));
            out.append(4, '\0');
            continue;
        }
        // Spaces and line breaks lie below 33, so wrapped text is refused as well.
        if (c < 33 || c > 117)
            return fail(QStringLiteral("ASCII85: bad character in ascii85 string: 0%1").arg(c, 0, 8));
        value += (c - 33) * powers[count];
        if (++count == 5) {
            put(uint32_t(value), 4);
            value = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        // The dropped digits read as zero, which makes the value too small; adding one unit of the
        // last digit present makes up for it. Digits 24 and 63 give 1291504875, whose top byte is
        // 76; adding 614125 brings it to 77, the "M" that was encoded.
        value += powers[count - 1];
        put(uint32_t(value), count - 1);
    }
    return out;
}

QByteArray dataByRemovingNilCharacters(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size());
    for (char c : data) {
        if (c != '\0')
            out.append(c);
    }
    return out;
}

std::optional<QByteArray> inflate(const QByteArray& data)
{
    if (data.isEmpty())
        return data;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    const qsizetype length = data.size();
    // The buffer starts at about one and a half times the input and grows when full.
    const qsizetype step = std::max<qsizetype>(length / 2, 1);
    QByteArray out(length + step, Qt::Uninitialized);
    qsizetype consumed = 0;
    qsizetype produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == out.size()) {
            // Checked before growing, so that the new size cannot overflow.
            if (out.size() > std::numeric_limits<qsizetype>::max() / 2 - step) {
                status = Z_MEM_ERROR;
                break;
            }
            // Geometric growth: highly compressed input does not copy its output over and over.
            out.resize(out.size() + std::max(step, std::min(out.size(), kMaxChunk)));
        }
        const qsizetype in = std::min(kMaxChunk, length - consumed);
        const qsizetype room = std::min(kMaxChunk, out.size() - produced);
        // The pointers are set again in each round because growing the buffer may move it, and
        // because a long input is offered in slices.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + consumed));
        stream.avail_in = uInt(in);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = uInt(room);
        status = ::inflate(&stream, Z_SYNC_FLUSH);
        // zlib leaves the unused counts in the stream; the difference is what this round really
        // took and wrote.
        consumed += in - stream.avail_in;
        produced += room - stream.avail_out;
    }
    const bool closed = inflateEnd(&stream) == Z_OK;
    // Only a stream read to its end counts. Truncated input leaves zlib unable to progress, which
    // ends the loop with another status, and the partial output is discarded.
    if (status != Z_STREAM_END || !closed)
        return std::nullopt;
    out.resize(produced);
    return out;
}

std::optional<QByteArray> deflate(const QByteArray& data)
{
    if (data.isEmpty())
        return data;
    constexpr qsizetype kStep = 16384;
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::nullopt;
    const qsizetype length = data.size();
    QByteArray out(kStep, Qt::Uninitialized);
    qsizetype consumed = 0;
    qsizetype produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        // A full buffer must grow before the call, since zlib reports an error when it has no room
        // to write.
        if (produced == out.size())
            out.resize(out.size() + std::max(kStep, std::min(out.size(), kMaxChunk)));
        const qsizetype in = std::min(kMaxChunk, length - consumed);
        const qsizetype room = std::min(kMaxChunk, out.size() - produced);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + consumed));
        stream.avail_in = uInt(in);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = uInt(room);
        // Finishing is requested once the rest of the input fits in one slice. If the output then
        // fills up, the status stays Z_OK and the next round asks to finish again, even with no
        // input left.
        const bool last = consumed + in == length;
        status = ::deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += in - stream.avail_in;
        produced += room - stream.avail_out;
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.resize(produced);
    return out;
}

void appendString(QByteArray& buffer, const QString& text)
{
    buffer.append(text.toUtf8());
}

// Splitting "abcde" at 2 returns "ab" and leaves "cde" in the buffer. Both ends are valid
// positions; one outside the range returns nothing and leaves the buffer alone.
QByteArray splitAtPosition(QByteArray& buffer, qsizetype position)
{
    if (!QV_ASSERT_MSG(position >= 0 && position <= buffer.size(), QStringLiteral("split postion out of range")))
        return {};
    // The head must be copied before the removal shifts the remaining bytes.
    QByteArray head = buffer.left(position);
    buffer.remove(0, position);
    return head;
}

} // namespace bw::data
