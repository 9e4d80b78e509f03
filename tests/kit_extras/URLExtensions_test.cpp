/*
 * Checks URL, request, XML and connector helpers against exact results: body bytes, header lists
 * and the outcome for refused input. Requests are built and inspected, and the one call that would
 * send is expected to be refused before it does. Refusal shows as nullopt or an empty URL, in some
 * calls with a filled error argument, and for misuse by the caller as an assertion. A
 * RecordedAssertions object collects those assertions and has to exist before the call it should
 * watch.
 */
#include "kit_extras/rest/BWAppEngineConnector.h"
#include "kit_extras/rest/BWXMLNode.h"
#include "kit_extras/rest/URLExtensions.h"

#include "tests/support/kit_extras/SocketAddressBytes.h"
#include "tests/support/platform/RecordedAssertions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using testsupport::sockaddr4;
using testsupport::sockaddr6;

TEST(URLExtensions, ParsedQuery)
{
    struct Case {
        const char* url;
        QMap<QString, QString> expected;
    };
    // A value ends at the second =, so "c=2=3" gives 2, and a later duplicate wins. The last row
    // splits into "=x" and two empty pieces that share the empty key, so the x is overwritten by
    // an empty value.
    const Case cases[] = {
        {"http://h/p?a=1&b&c=2=3", {{"a", "1"}, {"b", ""}, {"c", "2"}}},
        {"http://h/p", {}},
        {"http://h/p?a=1&a=2", {{"a", "2"}}},
        {"http://h/p?q=a%26b%20c", {{"q", "a%26b%20c"}}}, // no decoding
        {"http://h/p?=x&&", {{"", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bw::url::parsedQuery(QUrl(QString::fromLatin1(c.url))), c.expected) << c.url;
}

TEST(URLExtensions, SocketAddressesAsText)
{
    EXPECT_EQ(bw::url::URLStringFromSockAddrData(sockaddr4("10.0.0.1", 8080), QStringLiteral("tcp")),
              QStringLiteral("tcp://10.0.0.1:8080"));
    // An IPv6 host stands in brackets, since its own colons would otherwise run into the port.
    // Without a scheme the text starts at the host.
    EXPECT_EQ(bw::url::URLStringFromSockAddrData(sockaddr6("::1", 80)), QStringLiteral("[::1]:80"));
    EXPECT_EQ(bw::url::URLStringFromSockAddrData(sockaddr6("fe80::1", 3689)), QStringLiteral("[fe80::1]:3689"));
    EXPECT_EQ(bw::url::URLStringFromSockAddrData(sockaddr4("10.0.0.1", 0)), std::nullopt);
    EXPECT_EQ(bw::url::URLStringFromSockAddrData({}), std::nullopt);
    EXPECT_EQ(bw::url::URLStringFromSockAddrData(sockaddr4("10.0.0.1", 80).left(6)), std::nullopt);
    // The block has the size of an IPv4 socket address, so its length alone cannot be the reason
    // for the refusal; the address family has to be looked at.
    QByteArray unix(16, '\0');
    unix[0] = char(AF_UNIX);
    EXPECT_EQ(bw::url::URLStringFromSockAddrData(unix), std::nullopt);

    EXPECT_EQ(bw::url::URLFromSockAddrData(sockaddr6("::1", 443), QStringLiteral("https")), QUrl("https://[::1]:443"));
    // The scheme may be left out for the text form above, but a QUrl needs one: an empty scheme
    // asserts and still returns nullopt.
    testsupport::RecordedAssertions assertions;
    EXPECT_EQ(bw::url::URLFromSockAddrData(sockaddr4("10.0.0.1", 80), QString()), std::nullopt);
    ASSERT_EQ(assertions.messages.size(), 1);
    EXPECT_EQ(assertions.messages[0], QStringLiteral("Invalid parameter not satisfying: inScheme"));
}

TEST(URLExtensions, BookmarksAndLocalReachability)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a file.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Opening for writing has created the file, which must exist before a bookmark to it can be
    // made.
    file.close();

    BWError error;
    const auto data = bw::url::securityScopedBookmarkData(QUrl::fromLocalFile(path), &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(bw::url::URLByResolvingSecurityScopedBookmarkData(*data, &error), QUrl::fromLocalFile(path));
    EXPECT_TRUE(bw::url::isReachable(QUrl::fromLocalFile(path)));
    EXPECT_FALSE(bw::url::isReachable(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))));

    // The bookmark data outlives the file, so resolving it has to look for the file again and fill
    // in the error. Making a new bookmark to the same path fails as well.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(bw::url::URLByResolvingSecurityScopedBookmarkData(*data, &error), std::nullopt);
    EXPECT_FALSE(error.localizedDescription.isEmpty());
    EXPECT_EQ(bw::url::securityScopedBookmarkData(QUrl::fromLocalFile(path), &error), std::nullopt);
    EXPECT_EQ(bw::url::securityScopedBookmarkData(QUrl("https://example.com/"), &error), std::nullopt);
    EXPECT_EQ(bw::url::URLByResolvingSecurityScopedBookmarkData("garbage", &error), std::nullopt);
}

TEST(URLRequestExtensions, MultipartFormKeepsLineBreaksAndFramesEveryPart)
{
    // QMap is walked in key order, which fixes the order of the parts and allows a comparison byte
    // by byte. Byte arrays go into the body unchanged and strings as UTF-8.
    const QMap<QString, QVariant> form{{QStringLiteral("a-data"), QByteArray("\x01\x02", 2)},
                                       {QStringLiteral("b-text"), QStringLiteral("h\u00e9")}};
    const URLRequest request = bw::urlrequest::requestWithURL(QUrl("https://example.com/upload"), form);
    EXPECT_EQ(request.httpMethod, "POST");
    const QByteArray contentType = request.value("Content-Type");
    const QRegularExpression pattern(QStringLiteral(
        "^multipart/form-data; boundary=(x-mime-boundary://[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentType));
    ASSERT_TRUE(match.hasMatch()) << contentType.constData();
    // The boundary is not known beforehand, so it is read from the header and the expected body is
    // built around it. That also proves that header and body use the same one.
    const QByteArray boundary = match.captured(1).toLatin1();
    // The line break before a delimiter belongs to the delimiter, not to the value, so the two
    // data bytes gain nothing. Two more hyphens after the last boundary end the form.
    const QByteArray expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a-data\"\r\n\r\n\x01\x02\r\n"
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"b-text\"\r\n\r\nh\xc3\xa9"
        "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(request.httpBody, expected);
    EXPECT_EQ(request.value("Content-Length"), QByteArray::number(expected.size()));
}

TEST(URLRequestExtensions, MultipartNamesCannotInjectHeadersOrParts)
{
    // Left as it is, this name would close its quotes, add a header line and start the content of
    // the part with its blank line.
    const QString hostile = QStringLiteral("x\"; filename=\"evil\r\nContent-Type: text/html\r\n\r\n--");
    const URLRequest request =
        bw::urlrequest::requestWithURL(QUrl("https://example.com/"), {{hostile, QStringLiteral("v")}});
    // Quotes, carriage returns and line feeds are escaped; the other characters in this name stay
    // readable.
    EXPECT_EQ(bw::urlrequest::escapedFormFieldName(hostile),
              "x%22; filename=%22evil%0D%0AContent-Type: text/html%0D%0A%0D%0A--");
    // Exactly one header line in the one part.
    EXPECT_EQ(request.httpBody.count("\r\n\r\n"), 1);
    // The one hit is the text inside the escaped name, where it no longer starts a line.
    EXPECT_EQ(request.httpBody.count("Content-Type"), 1);

    testsupport::RecordedAssertions assertions;
    // A value that is neither bytes nor text asserts and its part is left out, but a request is
    // still returned.
    const URLRequest skipped =
        bw::urlrequest::requestWithURL(QUrl("https://example.com/"), {{QStringLiteral("n"), QVariant(42)}});
    ASSERT_EQ(assertions.messages.size(), 1);
    EXPECT_TRUE(assertions.messages[0].startsWith(QStringLiteral("unknown value class: ")));
    EXPECT_FALSE(skipped.httpBody.contains("name="));
}

TEST(URLRequestExtensions, UrlEncodedFormEscapesEverythingThatCouldChangeTheForm)
{
    const QMap<QString, QVariant> form{{QStringLiteral("a&admin=1"), QStringLiteral("x+y & z=#\u00e9")},
                                       {QStringLiteral("b"), QStringLiteral("plain-text_1.0~")}};
    const URLRequest request = bw::urlrequest::requestWithURLString(QStringLiteral("https://example.com/form"), form);
    EXPECT_EQ(request.url, QUrl("https://example.com/form"));
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.value("Content-Type"), "application/x-www-form-urlencoded");
    // A space becomes %20 and a plus sign %2B, so a decoder that reads + as a space still gets
    // "x+y" back. With & and = escaped in key and value, the one bare & left is the border between
    // the two pairs.
    EXPECT_EQ(request.httpBody, "a%26admin%3D1=x%2By%20%26%20z%3D%23%C3%A9&b=plain-text_1.0~");
    EXPECT_EQ(request.value("Content-Length"), QByteArray::number(request.httpBody.size()));

    testsupport::RecordedAssertions assertions;
    // Numbers are not turned into text: the pair is dropped after the assertion, which leaves this
    // body empty.
    const URLRequest wrong =
        bw::urlrequest::requestWithURLString(QStringLiteral("https://example.com/"), {{QStringLiteral("n"), QVariant(1.5)}});
    ASSERT_EQ(assertions.messages.size(), 1);
    EXPECT_TRUE(assertions.messages[0].startsWith(QStringLiteral("expected NSString value - got: ")));
    EXPECT_TRUE(wrong.httpBody.isEmpty());
}

TEST(BWXMLNode, FirstXPathMatchAndChildByName)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><feed><item id=\"1\"><title>One</title></item>"
                           "<item id=\"2\"><title>Two</title>text<!--c--></item></feed>";
    QString error;
    const auto document = BWXMLNode::documentWithData(xml, &error);
    ASSERT_TRUE(document) << error.toStdString();
    const auto second = document->firstNodeForXPath(QStringLiteral("/feed/item[@id='2']"), &error);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name(), QStringLiteral("item"));
    EXPECT_EQ(second->childNodeWithName(QStringLiteral("title"))->stringValue(), QStringLiteral("Two"));
    // Names are compared with regard to case, and the bare text inside the item is not a child
    // named "text".
    EXPECT_EQ(second->childNodeWithName(QStringLiteral("Title")), std::nullopt);
    EXPECT_EQ(second->childNodeWithName(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(document->firstNodeForXPath(QStringLiteral("//title"))->stringValue(), QStringLiteral("One"));
    EXPECT_EQ(document->firstNodeForXPath(QStringLiteral("//item/@id"))->stringValue(), QStringLiteral("1"));
    // Relative to the node it is asked of.
    EXPECT_EQ(second->firstNodeForXPath(QStringLiteral("title"))->stringValue(), QStringLiteral("Two"));
    // Finding nothing is not an error, so the error text stays empty. A malformed expression fills
    // it, and so does one like count(), whose result is a number and not a set of nodes.
    EXPECT_EQ(document->firstNodeForXPath(QStringLiteral("//missing"), &error), std::nullopt);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(document->firstNodeForXPath(QStringLiteral("//item[["), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(document->firstNodeForXPath(QStringLiteral("count(//item)"), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    // XPath gives elements namespace nodes, so this expression can match, yet such a match is not
    // handed out.
    EXPECT_EQ(document->firstNodeForXPath(QStringLiteral("//namespace::*")), std::nullopt);
    // The document stands above the root element, so the root is found as its child.
    EXPECT_EQ(document->childNodeWithName(QStringLiteral("feed"))->name(), QStringLiteral("feed"));
}

TEST(BWXMLNode, RefusesDoctypesAndBrokenDocuments)
{
    // The third entry is well formed, so it has to be refused for its doctype alone. The fourth
    // names an external DTD and must be refused as well. The others are broken markup, no data at
    // all, or zero bytes inside an element.
    const QByteArray bad[] = {
        "",
        "<a><b></a>",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>",
        "<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>",
        QByteArray(100000, '<'),
        QByteArray("<a>") + QByteArray(3, '\0') + "</a>",
    };
    for (const QByteArray& data : bad) {
        QString error;
        EXPECT_EQ(BWXMLNode::documentWithData(data, &error), std::nullopt) << data.left(60).constData();
        EXPECT_FALSE(error.isEmpty());
    }
    // Nesting this deep could exhaust the stack of code that calls itself once per level; the call
    // has to return nullopt instead.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_EQ(BWXMLNode::documentWithData(deep), std::nullopt);
}

TEST(BWAppEngineConnector, AddressesAndHeaders)
{
    BWAppEngineConnector connector;
    // Version -1 stands for none: the first addHeaderFields call below then adds no X-API-Version
    // field.
    EXPECT_EQ(connector.apiVersion(), -1);
    connector.setBaseURL(QUrl("https://api.example.com/v1/"));
    // Base and path are joined as text. The "?x=1" therefore becomes the query, and a leading
    // slash in the path gives two in a row.
    EXPECT_EQ(connector.urlForPath(QStringLiteral("items?x=1")), QUrl("https://api.example.com/v1/items?x=1"));
    EXPECT_EQ(connector.urlForPath(QStringLiteral("/items")).toString(), QStringLiteral("https://api.example.com/v1//items"));
    connector.setBaseURL(QUrl("https://api.example.com"));
    // With no slash after the host, joined text could change the host: "@evil.example/x" would
    // turn the API name into user info, ".evil.example/x" would extend it and ":99/x" would set a
    // port. Even the plain "x" is refused for such a base.
    for (const char* path : {"@evil.example/x", ".evil.example/x", ":99/x", "x"})
        EXPECT_TRUE(connector.urlForPath(QString::fromLatin1(path)).isEmpty()) << path;
    connector.setBaseURL(QUrl("file:///tmp/"));
    EXPECT_TRUE(connector.urlForPath(QStringLiteral("a")).isEmpty());

    URLRequest request;
    connector.addHeaderFields({{QStringLiteral("X-API-Digest"), QStringLiteral("abc")}}, request);
    EXPECT_EQ(request.headerFields, (HTTPHeaderFields{{"X-API-Digest", "abc"}}));
    connector.setApiVersion(3);
    request.headerFields.clear();
    // Header fields form a list in which a name may occur twice, so the old digest stays in front
    // and the new one is added behind it, with the version last.
    request.headerFields.append(qMakePair(QByteArray("X-API-Digest"), QByteArray("old")));
    connector.addHeaderFields({{QStringLiteral("X-API-Digest"), QStringLiteral("abc")}}, request);
    EXPECT_EQ(request.headerFields,
              (HTTPHeaderFields{{"X-API-Digest", "old"}, {"X-API-Digest", "abc"}, {"X-API-Version", "3"}}));
}

TEST(BWAppEngineConnector, RequestWithHeadersButNoDigestIsRefused)
{
    BWAppEngineConnector connector;
    connector.setBaseURL(QUrl("http://127.0.0.1:9/"));
    testsupport::RecordedAssertions assertions;
    const BWHeaderFieldDictionary fields{{QStringLiteral("X-Other"), QStringLiteral("1")}};
    BWError error;
    // No reply has the status -5, so the check below shows that the refused call left the variable
    // alone.
    qint64 status = -5;
    // Once header fields are given, the digest must be among them; X-Other by itself is not
    // enough. The caller gets an assertion and a filled error, not just nullopt.
    EXPECT_EQ(connector.sendGetRequestForPath(QStringLiteral("a"), &fields, &status, &error), std::nullopt);
    ASSERT_EQ(assertions.messages.size(), 1);
    EXPECT_EQ(assertions.messages[0], QStringLiteral("No digest for GET request at a"));
    EXPECT_EQ(status, -5);
    EXPECT_EQ(error.domain, BWAppEngineConnectorErrorDomain);
}
