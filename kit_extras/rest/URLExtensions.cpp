/*
 * Converts addresses to and from other forms (query maps, socket address bytes, bookmark data) and
 * builds complete form POST requests. Conversions report failure by an empty optional, and the
 * bookmark pair also fills a BWError. The two request builders set method, content type, length
 * and body together but send nothing; only isReachable uses the network, and it waits for the
 * answer. The functions keep no state between calls.
 */
#include "kit_extras/rest/URLExtensions.h"

#include "kit/StringExtensions.h"
#include "kit_extras/data/DataExtensions.h"
#include "kit_extras/string/StringHelpers.h"
#include "platform/Assert.h"
#include "soap/BWURLSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace bw::url {

QMap<QString, QString> parsedQuery(const QUrl& url)
{
    QMap<QString, QString> result;
    if (!url.hasQuery())
        return result;
    // In the encoded form an escaped "&" or "=" stays %26 or %3D and is not taken for a separator.
    // "a=1&b=2=3&a=4" gives a as "4" and b as "2".
    const QString query = url.query(QUrl::FullyEncoded);
    // Empty pieces are kept by the split, so "a=1&&b=2" or a bare "?" adds an entry with an empty
    // name.
    for (const QString& piece : query.split(u'&')) {
        const QStringList parts = piece.split(u'=');
        result.insert(parts.at(0), parts.size() > 1 ? parts.at(1) : QString());
    }
    return result;
}

std::optional<QString> URLStringFromSockAddrData(const QByteArray& data, const QString& scheme)
{
    if (data.size() < qsizetype(sizeof(sa_family_t)))
        return std::nullopt;
    sa_family_t family = 0;
    // Copied out instead of cast, because a byte array promises no alignment for the structs; the
    // size checks keep each copy inside the data.
    std::memcpy(&family, data.constData(), sizeof family);
    QString address;
    quint16 port = 0;
    // Sized for the longer IPv6 text, so it holds either family.
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET && data.size() >= qsizetype(sizeof(sockaddr_in))) {
        sockaddr_in in{};
        std::memcpy(&in, data.constData(), sizeof in);
        if (!inet_ntop(AF_INET, &in.sin_addr, text, sizeof text))
            return std::nullopt;
        // The port is stored in network byte order: bytes 0x1F 0x90 become 8080 on any host.
        port = ntohs(in.sin_port);
        address = QStringLiteral("%1:%2").arg(QString::fromLatin1(text)).arg(port);
    } else if (family == AF_INET6 && data.size() >= qsizetype(sizeof(sockaddr_in6))) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, data.constData(), sizeof in6);
        if (!inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text))
            return std::nullopt;
        port = ntohs(in6.sin6_port);
        // The brackets keep the colons of the address apart from the one before the port: ::1 with
        // port 80 gives "[::1]:80".
        address = QStringLiteral("[%1]:%2").arg(QString::fromLatin1(text)).arg(port);
    } else {
        return std::nullopt;
    }
    if (port == 0)
        return std::nullopt;
    if (!scheme.isEmpty())
        return QStringLiteral("%1://%2").arg(scheme, address);
    return address;
}

std::optional<QUrl> URLFromSockAddrData(const QByteArray& data, const QString& inScheme)
{
    // Without a scheme, URLStringFromSockAddrData gives a bare host and port, which is not a
    // complete address.
    if (inScheme.isEmpty()) {
        platform::handleAssertionFailure(__FILE__, __LINE__, "inScheme",
                                         QStringLiteral("Invalid parameter not satisfying: inScheme"));
        return std::nullopt;
    }
    const std::optional<QString> text = URLStringFromSockAddrData(data, inScheme);
    if (!text)
        return std::nullopt;
    // Strict parsing refuses text with a malformed scheme instead of repairing it.
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

namespace {

// Resolving accepts only data that starts with these bytes, so changing them makes every stored
// bookmark invalid.
const QByteArray kBookmarkMagic = QByteArrayLiteral("quorvel-bookmark-1\n");

BWError bookmarkError(const QString& message)
{
    return BWError{kBWKitErrorDomain, 0, message, {}};
}

} // namespace

std::optional<QByteArray> securityScopedBookmarkData(const QUrl& url, BWError* error)
{
    const QFileInfo info(url.isLocalFile() ? url.toLocalFile() : QString());
    if (!url.isLocalFile() || !info.exists()) {
        if (error)
            *error = bookmarkError(QCoreApplication::translate("URLExtensions", "There is no file at %1.")
                                       .arg(url.toDisplayString()));
        return std::nullopt;
    }
    // Only the path is recorded, so an item that is moved or renamed later no longer resolves.
    return kBookmarkMagic + info.absoluteFilePath().toUtf8();
}

std::optional<QUrl> URLByResolvingSecurityScopedBookmarkData(const QByteArray& data, BWError* error)
{
    const QString path = data.startsWith(kBookmarkMagic) ? QString::fromUtf8(data.mid(kBookmarkMagic.size())) : QString();
    // A missing marker leaves the path empty and ends here too. A relative path would depend on
    // the current directory, and a zero character would cut the path short in system calls.
    if (path.isEmpty() || !path.startsWith(u'/') || path.contains(QChar(0))) {
        if (error)
            *error = bookmarkError(QCoreApplication::translate("URLExtensions", "The bookmark data is not valid."));
        return std::nullopt;
    }
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = bookmarkError(QCoreApplication::translate("URLExtensions", "There is no file at %1.").arg(path));
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

bool isReachable(const QUrl& url)
{
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        // Folders do not count as reachable, although they can be bookmarked.
        return info.exists() && info.isFile() && info.isReadable();
    }
    URLRequest request;
    request.url = url;
    request.httpMethod = "HEAD";
    request.timeoutInterval = 13;
    const BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request, nullptr, true);
    // Only a plain 200 counts: a server that answers HEAD with 405 or 204 is reported as
    // unreachable even if a GET would work. The response is tested before its status is read.
    return !result.receivedError() && result.response() && result.response()->statusCode == 200;
}

} // namespace bw::url

namespace bw::urlrequest {

QByteArray escapedFormFieldName(const QString& name)
{
    QByteArray escaped;
    // Working byte by byte is fine in UTF-8, since the bytes of a multi-byte character never equal
    // a quote or line break. The name a"b becomes a%22b.
    for (const char c : name.toUtf8()) {
        if (c == '"')
            escaped += "%22";
        else if (c == '\r')
            escaped += "%0D";
        else if (c == '\n')
            escaped += "%0A";
        else
            escaped += c;
    }
    return escaped;
}

URLRequest requestWithURL(const QUrl& url, const QMap<QString, QVariant>& postForm)
{
    struct Part {
        QByteArray name;
        QByteArray value;
    };
    // All values are collected before anything is written, because the boundary must be checked
    // against every one of them.
    QList<Part> parts;
    for (auto it = postForm.begin(); it != postForm.end(); ++it) {
        const QVariant& value = it.value();
        if (value.typeId() == QMetaType::QByteArray)
            parts.append({escapedFormFieldName(it.key()), value.toByteArray()});
        else if (value.typeId() == QMetaType::QString)
            parts.append({escapedFormFieldName(it.key()), value.toString().toUtf8()});
        else
            platform::handleAssertionFailure(
                __FILE__, __LINE__, "value is text or data",
                QStringLiteral("unknown value class: %1").arg(QString::fromLatin1(value.typeName())));
    }
    // A random boundary; should a value ever contain it, another one.
    QString boundary;
    // With no parts the test holds at once, so an empty form takes the first boundary.
    for (;;) {
        boundary = QStringLiteral("x-mime-boundary://%1").arg(bw::string::UUID());
        const QByteArray bytes = boundary.toUtf8();
        if (std::none_of(parts.begin(), parts.end(), [&](const Part& p) { return p.value.contains(bytes); }))
            break;
    }

    QByteArray body;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bw::data::appendFormat(body, QStringLiteral("--%@\r\n"), boundary);
        body += "Content-Disposition: form-data; name=\"" + parts[i].name + "\"\r\n";
        bw::data::appendString(body, QStringLiteral("\r\n"));
        body += parts[i].value;
        // The line break before a boundary belongs to the boundary, not to the value. The closing
        // line below brings its own, so adding one after the last value would append two bytes to
        // that value. An empty form has just the closing line as its body.
        if (i + 1 < parts.size())
            bw::data::appendString(body, QStringLiteral("\r\n"));
    }
    bw::data::appendFormat(body, QStringLiteral("\r\n--%@--\r\n"), boundary);

    URLRequest request;
    request.url = url;
    request.httpMethod = "POST";
    request.setValue(QStringLiteral("multipart/form-data; boundary=%1").arg(boundary).toUtf8(), "Content-Type");
    // The length is in bytes, so it must be taken once the body is complete.
    request.setValue(QByteArray::number(quint64(body.size())), "Content-Length");
    request.httpBody = body;
    return request;
}

URLRequest requestWithURLString(const QString& urlString, const QMap<QString, QVariant>& postFormURLEncodedValues)
{
    QByteArrayList pairs;
    for (auto it = postFormURLEncodedValues.begin(); it != postFormURLEncodedValues.end(); ++it) {
        // Unlike the multipart form, byte arrays are refused here as well; a refused pair is left
        // out and the others are kept.
        if (it.value().typeId() != QMetaType::QString) {
            platform::handleAssertionFailure(
                __FILE__, __LINE__, "value is text",
                QStringLiteral("expected NSString value - got: %1").arg(QString::fromLatin1(it.value().typeName())));
            continue;
        }
        // Only unreserved characters stay: "&", "=", "+" and "#" in a name or value would change the form.
        pairs << (bw::string::stringByAddingURLQueryComponentEscapes(it.key()) + u'='
                  + bw::string::stringByAddingURLQueryComponentEscapes(it.value().toString()))
                     .toUtf8();
    }
    // An empty map gives an empty body and a Content-Length of 0.
    const QByteArray body = pairs.join('&');

    URLRequest request;
    request.url = QUrl(urlString);
    request.httpMethod = "POST";
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue(QByteArray::number(quint64(body.size())), "Content-Length");
    request.httpBody = body;
    return request;
}

} // namespace bw::urlrequest
