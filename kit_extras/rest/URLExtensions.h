#pragma once
// Address helpers: query parsing, socket addresses as text, bookmarks of local files, reachability;
// and form posts (multipart and URL-encoded) as requests for the program's HTTP client.

#include "kit/BWError.h"
#include "soap/URLRequest.h"

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <optional>

namespace bw::url {

// The query as name -> value: pieces split at "&", each at "="; a piece without "=" maps to the
// empty text, text after a second "=" is dropped, a later name replaces an earlier one. No
// percent-decoding.
QMap<QString, QString> parsedQuery(const QUrl& url);

// "a.b.c.d:port" (IPv4) or "[v6]:port" (IPv6) from the bytes of a struct sockaddr_in / sockaddr_in6,
// with "scheme://" in front when a scheme is given. None for too few bytes, another address family
// or port 0.
std::optional<QString> URLStringFromSockAddrData(const QByteArray& data, const QString& scheme = {});
// The same as an address; the scheme must be given.
std::optional<QUrl> URLFromSockAddrData(const QByteArray& data, const QString& inScheme);

// A bookmark of a local file or folder that exists: the data records its absolute path.
std::optional<QByteArray> securityScopedBookmarkData(const QUrl& url, BWError* error);
// The file address the bookmark records, when the item is still there.
std::optional<QUrl> URLByResolvingSecurityScopedBookmarkData(const QByteArray& data, BWError* error);

// A file address: whether a readable file is there. Otherwise a HEAD request (13 s, no cache) that
// must answer 200. Blocks the calling thread.
bool isReachable(const QUrl& url);

} // namespace bw::url

namespace bw::urlrequest {

// A multipart/form-data POST. Values are QString (sent as UTF-8) or QByteArray (sent unchanged);
// fields go in the map's key order. The boundary never occurs in a value; quotes and line breaks in
// names are escaped so that a name cannot end its header line or part.
URLRequest requestWithURL(const QUrl& url, const QMap<QString, QVariant>& postForm);
// An application/x-www-form-urlencoded POST of text values in the map's key order; every character
// of names and values outside A-Z a-z 0-9 - . _ ~ is percent-encoded (as UTF-8), so that no name or
// value can add a field.
URLRequest requestWithURLString(const QString& urlString, const QMap<QString, QVariant>& postFormURLEncodedValues);

// How a form field's name is written between the quotes of its Content-Disposition line.
QByteArray escapedFormFieldName(const QString& name);

} // namespace bw::urlrequest
