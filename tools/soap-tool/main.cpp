// soap-tool: a developer's look at the PayPal wire format.
//   soap-tool envelope <Operation>          the request envelope with every field set (credentials
//                                           "user", "pass", "sig")
//   soap-tool parse <ResponseType> <file>   the parsed response as "path = value" lines; exit 1 when
//                                           the document cannot be read or is another answer, 2 on a Fault
#include "ObjectLines.h"
#include "SampleRequests.h"

#include "soap/BWPayPalEnvelope.h"
#include "soap/BWXMLParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

namespace {

int usage()
{
    QTextStream err(stderr);
    // join puts its separator between names only, so in the second line the literal "Response>"
    // completes the last name: "GetBalanceResponse|MassPayResponse".
    err << "usage: soap-tool envelope <" << soaptool::operationNames().join('|') << ">\n"
        << "       soap-tool parse <" << soaptool::operationNames().join("Response|") << "Response> <file>\n";
    // Differs from the 0, 1 and 2 that parse returns, so a script can tell a wrong call from a bad
    // document.
    return 64;
}

int envelope(const QString& operation)
{
    const BWObjectPtr request = soaptool::sampleRequest(operation);
    if (!request)
        return usage();
    auto credentials = PayPalUserIdPasswordType::userIdPasswordType();
    credentials->setUsername("user");
    credentials->setPassword("pass");
    credentials->setSignature("sig");
    // Opened on stdout itself, so the UTF-8 bytes go out as they are, with no added newline.
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    out.write(bw::paypal::soapRequestWithCredentials(*request, *credentials).toUtf8());
    return 0;
}

// The checks run from the type name to the file, the parse and then the kind of answer. The
// object's lines go to stdout, while messages go to stderr and leave the listing clear of them.
int parse(const QString& typeName, const QString& path)
{
    const BWTypeInfo* type = soaptool::responseType(typeName);
    if (!type)
        return usage();
    QTextStream err(stderr);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "soap-tool: cannot read " << path << ": " << file.errorString() << "\n";
        return 1;
    }
    const BWParseResult result = bw::xml::parseSOAPResponse(*type, file.readAll());
    // Without an object there is nothing to list, so this ends before the Fault test.
    if (!result.object) {
        err << "soap-tool: " << result.error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    for (const QString& line : soaptool::objectLines(*result.object))
        out << line << "\n";
    // Flushed before anything more is written to stderr, so on a shared terminal the lines come
    // before the message.
    out.flush();
    // Tested before the missing element: a Fault takes the place of the answer in the body, and
    // would otherwise end as exit 1.
    if (result.isFault) {
        err << "soap-tool: SOAP Fault: " << result.faultCode << ": " << result.faultString << "\n";
        return 2;
    }
    if (!result.foundResponseElement) {
        err << "soap-tool: the body holds no " << type->elementName() << " element\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // arguments() needs the application object to exist; mid(1) drops the program's own name.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("envelope"))
        return envelope(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("parse"))
        return parse(args[1], args[2]);
    return usage();
}
