/*
 * Builds sample request objects and finds response types, both from one table of operations.
 * sampleRequest creates the object for a name and fill sets its fields by walking the property
 * descriptors, calling itself for child objects. responseType turns the spellings it accepts into
 * one form and looks that up in the same table, so a new row there serves the name list and both
 * lookups.
 */
#include "SampleRequests.h"

#include "soap/paypal_types/PayPalOperationTypes.h"

namespace soaptool {

namespace {

struct Operation {
    const char* name;
    const BWTypeInfo& (*request)();
    const BWTypeInfo& (*response)();
};

// The rows hold function addresses, so no type information is asked for until a lookup calls one.
// The order of rows is the order operationNames() returns.
const Operation kOperations[] = {
    {"TransactionSearch", &PayPalTransactionSearchRequestType::staticType,
     &PayPalTransactionSearchResponseType::staticType},
    {"GetTransactionDetails", &PayPalGetTransactionDetailsRequestType::staticType,
     &PayPalGetTransactionDetailsResponseType::staticType},
    {"GetBalance", &PayPalGetBalanceRequestType::staticType, &PayPalGetBalanceResponseType::staticType},
    {"GetPalDetails", &PayPalGetPalDetailsRequestType::staticType, &PayPalGetPalDetailsResponseType::staticType},
    {"RefundTransaction", &PayPalRefundTransactionRequestType::staticType,
     &PayPalRefundTransactionResponseType::staticType},
    {"MassPay", &PayPalMassPayRequestType::staticType, &PayPalMassPayResponseType::staticType},
};

// Values for fields whose schema type is a code list or a format; other texts get "Sample <name>".
QString sampleText(const QString& xmlName)
{
    // The key is the element name alone, whatever object it sits in, so "contents" is "12.50" in
    // each amount. Memo has "<" and "&", which XML text must escape. Note is two CDATA sections,
    // "Thanks]]" and "> for everything", because "]]>" cannot stand inside one.
    static const QHash<QString, QString> samples = {
        {"TransactionClass", "All"},
        {"Suffix", "Jr."},
        {"Status", "Success"},
        {"CurrencyCode", "EUR"},
        {"currencyID", "EUR"},
        {"contents", "12.50"},
        {"RefundType", "Partial"},
        {"ReceiverType", "EmailAddress"},
        {"Payer", "payer@example.com"},
        {"Receiver", "receiver@example.com"},
        {"ReceiverEmail", "receiver@example.com"},
        {"ReceiverPhone", "+1 555 0100"},
        {"ReturnAllCurrencies", "1"},
        {"RefundSource", "any"},
        {"TransactionID", "9XY12345AB678901C"},
        {"Memo", "Refund for order <42> & shipping"},
        {"EmailSubject", "<![CDATA[Your payment]]>"},
        {"Note", "<![CDATA[Thanks]]]]><![CDATA[> for everything]]>"},
    };
    return samples.value(xmlName, QStringLiteral("Sample ") + xmlName);
}

// Sets the fields of object by the kind in each descriptor. There is no depth limit, so the object
// types must not contain themselves, directly or through a child.
void fill(BWGeneratedObject& object, bool isRequest)
{
    for (const BWPropertyDescriptor& d : object.parsedProperties()) {
        // The inherited request fields are never set by the program: the Version element stands in.
        if (isRequest && d.slot < PayPalAbstractRequestType::kFieldCount)
            continue;
        switch (d.kind) {
        case BWFieldKind::Text:
            object.setFieldValue(d.slot, sampleText(d.xmlName));
            break;
        case BWFieldKind::Date:
            // A constant moment keeps the output the same on each run, and as it is a real date
            // the result is dereferenced without a test.
            object.setFieldValue(d.slot, *BWDate::fromUtc(2024, 3, 1, 8, 5, 9));
            break;
        case BWFieldKind::Double:
            object.setFieldValue(d.slot, 2.5);
            break;
        case BWFieldKind::Bool:
            object.setFieldValue(d.slot, true);
            break;
        case BWFieldKind::Int64:
            object.setFieldValue(d.slot, qint64(7));
            break;
        case BWFieldKind::Object: {
            BWObjectPtr child = d.objectType->create();
            // False, because the skip above is meant for the request's own inherited slots; with
            // true, a child's low slots would stay unset.
            fill(*child, false);
            object.setFieldValue(d.slot, child);
            break;
        }
        case BWFieldKind::ObjectList:
            // Two items with equal contents, as fill depends on the type alone.
            for (int i = 0; i < 2; ++i) {
                BWObjectPtr item = d.objectType->create();
                fill(*item, false);
                object.appendObject(d.slot, item);
            }
            break;
        case BWFieldKind::TextList:
            object.appendText(d.slot, sampleText(d.xmlName));
            break;
        }
    }
}

} // namespace

QStringList operationNames()
{
    QStringList names;
    for (const Operation& op : kOperations)
        names.append(QString::fromLatin1(op.name));
    return names;
}

// The match is exact, including case: "getbalance" gives null.
BWObjectPtr sampleRequest(const QString& operation)
{
    for (const Operation& op : kOperations)
        if (operation == QLatin1String(op.name)) {
            BWObjectPtr request = op.request().create();
            fill(*request, true);
            return request;
        }
    return nullptr;
}

// "PayPalGetBalanceResponseType" loses 6 characters in front and 4 at the end and becomes
// "GetBalanceResponse", which equals "GetBalance" plus "Response". A bare "GetBalance" matches no
// row and gives null.
const BWTypeInfo* responseType(const QString& name)
{
    QString bare = name;
    if (bare.startsWith(QLatin1String("PayPal")))
        bare.remove(0, 6);
    if (bare.endsWith(QLatin1String("Type")))
        bare.chop(4);
    for (const Operation& op : kOperations)
        if (bare == QLatin1String(op.name) + QLatin1String("Response"))
            return &op.response();
    return nullptr;
}

} // namespace soaptool
