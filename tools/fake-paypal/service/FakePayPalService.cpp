/*
 * Answers SOAP calls from accounts held in memory, and can spoil the answers on request. handle()
 * receives a POST, readCall() takes operation and credentials out of the XML, answer() checks
 * them, and answerOperation() searches, refunds or pays on the account's transaction list. Server
 * threads and the owner of the service share accounts, faults and call log under m_mutex, which
 * handle() holds while those helpers use them; waiting and spoiling come after it is released. A
 * change to the accounts or their transactions must be followed by invalidateIndexes(), or
 * searches use stale positions.
 */
#include "tools/fake-paypal/service/FakePayPalService.h"

#include <QtCore/QDateTime>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>
#include <thread>

namespace fakepaypal {

namespace {

using namespace std::chrono_literals;

// Opens the envelope for answers and SOAP faults alike, and kEnvelopeTail closes it. Prefixes
// declared here, such as xsi, xs, cc and ebl, are used by the elements ResponseWriter makes, so
// one cannot be renamed here alone.
const char* const kEnvelopeHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:cc=\"urn:ebay:apis:CoreComponentTypes\" "
    "xmlns:ebl=\"urn:ebay:apis:eBLBaseComponents\" xmlns:ns=\"urn:ebay:api:PayPalAPI\">\n"
    "<SOAP-ENV:Header><Security xmlns=\"http://schemas.xmlsoap.org/ws/2002/12/secext\" "
    "xsi:type=\"wsse:SecurityType\"></Security><RequesterCredentials xmlns=\"urn:ebay:api:PayPalAPI\" "
    "xsi:type=\"ebl:CustomSecurityHeaderType\"><Credentials xmlns=\"urn:ebay:apis:eBLBaseComponents\" "
    "xsi:type=\"ebl:UserIdPasswordType\"><Username xsi:type=\"xs:string\"></Username><Password "
    "xsi:type=\"xs:string\"></Password><Signature xsi:type=\"xs:string\"></Signature><Subject "
    "xsi:type=\"xs:string\"></Subject></Credentials></RequesterCredentials></SOAP-ENV:Header>\n"
    "<SOAP-ENV:Body id=\"_0\">\n";
const char* const kEnvelopeTail = "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n";

// Cuts to whole seconds in UTC: 1999999 microseconds gives a time ending in 00:00:01Z. The quotes
// in the pattern keep T and Z as plain letters.
QString dateText(qint64 microseconds)
{
    return QDateTime::fromSecsSinceEpoch(microseconds / 1000000, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Request dates come as "yyyy-MM-dd HH:mm:ss" in UTC; ISO forms are accepted too. Whole seconds.
std::optional<qint64> parseDateSeconds(QString text)
{
    text = text.trimmed().replace(u' ', u'T');
    if (text.endsWith(u'Z'))
        text.chop(1);
    // Only the first 19 characters, up to the seconds, are read, which drops a fraction.
    QDateTime date = QDateTime::fromString(text.left(19), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // The text was parsed as local time; this keeps the clock time and declares it UTC, without
    // shifting it by the machine's offset.
    date.setTimeZone(QTimeZone::utc());
    return date.toSecsSinceEpoch();
}

// Writes response elements; empty texts and unset amounts are left out.
class ResponseWriter {
public:
    void text(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            required(name, value);
    }
    // An element the schema requires, written even when empty, as PayPal does.
    void required(const char* name, const QString& value)
    {
        // Name and value go in through one arg() call, so a "%1" inside a value is not taken for a
        // placeholder. Escaping happens here; callers pass plain text.
        m_xml += QStringLiteral("<%1 xsi:type=\"xs:string\">%2</%1>").arg(QLatin1String(name), fakeXmlEscaped(value));
    }
    void date(const char* name, qint64 microseconds)
    {
        if (microseconds != 0)
            m_xml += QStringLiteral("<%1 xsi:type=\"xs:dateTime\">%2</%1>").arg(QLatin1String(name), dateText(microseconds));
    }
    void amount(const char* name, const FakeAmount& amount)
    {
        if (amount.isSet())
            m_xml += QStringLiteral("<%1 xsi:type=\"cc:BasicAmountType\" currencyID=\"%2\">%3</%1>")
                         .arg(QLatin1String(name), fakeXmlEscaped(amount.currencyID), fakeXmlEscaped(amount.value));
    }
    void open(const char* name, const QString& attributes = QString())
    {
        // Attributes go in as they are; attribute() delivers them escaped and with a leading
        // space.
        m_xml += QStringLiteral("<%1%2>").arg(QLatin1String(name), attributes);
    }
    void openInNamespace(const char* name, const char* type)
    {
        m_xml += QStringLiteral("<%1 xmlns=\"urn:ebay:apis:eBLBaseComponents\" xsi:type=\"ebl:%2\">")
                     .arg(QLatin1String(name), QLatin1String(type));
    }
    void close(const char* name) { m_xml += QStringLiteral("</%1>\n").arg(QLatin1String(name)); }
    void raw(const QString& xml) { m_xml += xml; }
    const QString& xml() const { return m_xml; }

private:
    QString m_xml;
};

QString attribute(const char* name, const QString& value)
{
    // The leading space lets several attributes be joined straight after the element's name; an
    // empty value gives no attribute at all.
    return value.isEmpty() ? QString() : QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), fakeXmlEscaped(value));
}

// One entry of an answer's error list. The severity stays "Error" unless given; a cut search page
// uses "Warning" in an answer that otherwise succeeds.
struct PayPalError {
    QString code, shortMessage, longMessage, severity = QStringLiteral("Error");
};

// Wraps an operation's content into a full answer: timestamp, ack and correlation ID, then errors,
// version and build, and the content last. `content` must be finished XML, as it goes in
// unescaped. A failure passes errors with empty content, a warning passes both.
QByteArray responseEnvelope(const QString& operation, qint64 timestamp, const QString& ack,
                            const QList<PayPalError>& errors, const QString& content)
{
    ResponseWriter w;
    w.raw(QStringLiteral("<%1Response xmlns=\"urn:ebay:api:PayPalAPI\">\n").arg(operation));
    const QString base = QStringLiteral("<%1 xmlns=\"urn:ebay:apis:eBLBaseComponents\">%2</%1>\n");
    w.raw(base.arg("Timestamp", dateText(timestamp)));
    w.raw(base.arg("Ack", ack));
    w.raw(base.arg("CorrelationID", QString::number(QRandomGenerator::global()->generate64(), 16)));
    for (const PayPalError& e : errors) {
        w.openInNamespace("Errors", "ErrorType");
        w.text("ShortMessage", e.shortMessage);
        w.text("LongMessage", e.longMessage);
        w.raw(QStringLiteral("<ErrorCode xsi:type=\"xs:token\">%1</ErrorCode>").arg(e.code));
        w.raw(QStringLiteral("<SeverityCode xmlns=\"urn:ebay:apis:eBLBaseComponents\">%1</SeverityCode>").arg(e.severity));
        w.close("Errors");
    }
    w.raw(base.arg("Version", "56.0"));
    w.raw(base.arg("Build", "1"));
    w.raw(content);
    w.raw(QStringLiteral("</%1Response>\n").arg(operation));
    return QByteArray(kEnvelopeHead) + w.xml().toUtf8() + kEnvelopeTail;
}

// The other form of refusal: a SOAP fault in place of a response element. It is sent with status
// 500, while failures made by responseEnvelope() go out with 200 and an Ack.
QByteArray soapFault(const QString& text)
{
    return QByteArray(kEnvelopeHead) +
           QStringLiteral("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Internal "
                          "error</faultstring><detail>%1</detail></SOAP-ENV:Fault>\n")
               .arg(fakeXmlEscaped(text))
               .toUtf8() +
           kEnvelopeTail;
}

void writeAddress(ResponseWriter& w, const char* name, const FakeAddress& a)
{
    w.open(name);
    w.text("Name", a.name);
    w.text("Street1", a.street1);
    w.text("Street2", a.street2);
    w.text("CityName", a.cityName);
    w.text("StateOrProvince", a.stateOrProvince);
    w.text("Country", a.country);
    w.text("CountryName", a.countryName);
    w.text("Phone", a.phone);
    w.text("PostalCode", a.postalCode);
    w.text("AddressID", a.addressID);
    w.text("AddressOwner", a.addressOwner);
    w.text("ExternalAddressID", a.externalAddressID);
    w.text("InternationalName", a.internationalName);
    w.text("InternationalStateAndCity", a.internationalStateAndCity);
    w.text("InternationalStreet", a.internationalStreet);
    w.text("AddressStatus", a.addressStatus);
    w.close(name);
}

// The short form of a transaction, one row of a search. Texts use required(), so an empty payer,
// as conversions and withdrawals have, still yields its element.
QString searchResultXml(const FakeTransaction& t)
{
    ResponseWriter w;
    w.openInNamespace("PaymentTransactions", "PaymentTransactionSearchResultType");
    w.date("Timestamp", t.timestamp);
    w.required("Timezone", t.timezone);
    w.required("Type", t.type);
    w.required("Payer", t.payer);
    w.required("PayerDisplayName", t.payerDisplayName);
    w.required("TransactionID", t.transactionID);
    w.required("Status", t.status);
    w.amount("GrossAmount", t.grossAmount);
    w.amount("FeeAmount", t.feeAmount);
    w.amount("NetAmount", t.netAmount);
    w.close("PaymentTransactions");
    return w.xml();
}

// The full form of a transaction, for GetTransactionDetails. The receiver, payer, payment and item
// groups are written in any case; subscription, auction and selected options appear only if the
// transaction has something for them.
QString detailsXml(const FakeTransaction& t)
{
    ResponseWriter w;
    w.openInNamespace("PaymentTransactionDetails", "PaymentTransactionType");
    w.open("ReceiverInfo");
    w.required("Business", t.receiverBusiness);
    w.required("Receiver", t.receiverEmail);
    w.required("ReceiverID", t.receiverID);
    w.close("ReceiverInfo");

    w.open("PayerInfo");
    w.text("Payer", t.payer);
    w.text("PayerID", t.payerID);
    w.text("PayerStatus", t.payerStatus);
    w.open("PayerName");
    w.text("Salutation", t.salutation);
    w.text("FirstName", t.firstName);
    w.text("MiddleName", t.middleName);
    w.text("LastName", t.lastName);
    w.text("Suffix", t.suffix);
    w.close("PayerName");
    w.text("PayerCountry", t.payerCountry);
    w.text("PayerBusiness", t.payerBusiness);
    writeAddress(w, "Address", t.address);
    w.text("ContactPhone", t.contactPhone);
    w.close("PayerInfo");

    w.open("PaymentInfo");
    w.required("TransactionID", t.transactionID);
    w.required("EbayTransactionID", t.ebayTransactionID);
    w.text("ParentTransactionID", t.parentTransactionID);
    w.text("ReceiptID", t.receiptID);
    w.required("TransactionType", t.transactionType);
    w.text("PaymentType", t.paymentType);
    // A payment date of zero falls back to the timestamp, so a row without its own payment date
    // can be moved in time by its timestamp alone.
    w.date("PaymentDate", t.paymentDate != 0 ? t.paymentDate : t.timestamp);
    w.amount("GrossAmount", t.grossAmount);
    w.amount("FeeAmount", t.feeAmount);
    w.amount("SettleAmount", t.settleAmount);
    w.amount("TaxAmount", t.taxAmount);
    w.text("ExchangeRate", t.exchangeRate);
    // The payment status may differ from the one a search shows: a row "Canceled" there can be
    // "Voided" here. If it is empty the search status is repeated, so a "Pending" row reads
    // "Pending" in both.
    w.required("PaymentStatus", t.paymentStatus.isEmpty() ? t.status : t.paymentStatus);
    w.text("PendingReason", t.pendingReason);
    w.text("ReasonCode", t.reasonCode);
    w.text("ShippingMethod", t.shippingMethod);
    w.text("ProtectionEligibility", t.protectionEligibility);
    w.text("ShipAmount", t.shipAmount);
    w.text("ShipHandleAmount", t.shipHandleAmount);
    w.text("ShipDiscount", t.shipDiscount);
    w.text("InsuranceAmount", t.insuranceAmount);
    w.text("Subject", t.subject);
    w.close("PaymentInfo");

    w.open("PaymentItemInfo");
    w.text("InvoiceID", t.invoiceID);
    w.text("Custom", t.custom);
    w.text("Memo", t.memo);
    w.text("SalesTax", t.salesTax);
    for (const FakePaymentItem& item : t.items) {
        w.open("PaymentItem");
        w.text("EbayItemTxnId", item.ebayItemTxnId);
        w.text("Name", item.name);
        w.text("Number", item.number);
        w.text("Quantity", item.quantity);
        w.text("SalesTax", item.salesTax);
        w.text("ShippingAmount", item.shippingAmount);
        w.text("HandlingAmount", item.handlingAmount);
        w.amount("Amount", item.amount);
        for (const auto& [name, value] : item.options)
            w.raw(QStringLiteral("<Options name=\"%1\" value=\"%2\"></Options>")
                      .arg(fakeXmlEscaped(name), fakeXmlEscaped(value)));
        w.close("PaymentItem");
    }
    // The flag decides, not the subscription ID, so a subscription with an empty ID still gets the
    // elements the schema asks for.
    if (t.hasSubscription) {
        const FakeSubscription& s = t.subscription;
        // The schema requires both attributes and the ID.
        w.open("Subscription", attribute("reattempt", s.reattempt.isEmpty() ? QStringLiteral("0") : s.reattempt)
                                   + attribute("recurring", s.recurring.isEmpty() ? QStringLiteral("0") : s.recurring));
        w.required("SubscriptionID", s.subscriptionID);
        w.date("SubscriptionDate", s.subscriptionDate);
        w.date("EffectiveDate", s.effectiveDate);
        w.date("RetryTime", s.retryTime);
        w.text("Username", s.username);
        w.text("Password", s.password);
        w.text("Recurrences", s.recurrences);
        for (const FakeSubscriptionTerms& terms : s.terms) {
            w.open("Terms", attribute("period", terms.period));
            w.amount("Amount", terms.amount);
            w.close("Terms");
        }
        w.close("Subscription");
    }
    if (!t.auctionBuyerID.isEmpty() || t.auctionClosingDate != 0 || !t.auctionMultiItem.isEmpty()) {
        w.open("Auction", attribute("multiItem", t.auctionMultiItem.isEmpty() ? QStringLiteral("0") : t.auctionMultiItem));
        w.text("BuyerID", t.auctionBuyerID);
        w.date("ClosingDate", t.auctionClosingDate);
        w.close("Auction");
    }
    w.close("PaymentItemInfo");

    if (!t.shippingOptionName.isEmpty() || !t.shippingCalculationMode.isEmpty() || t.shippingOptionAmount.isSet()) {
        w.open("UserSelectedOptions");
        w.text("ShippingCalculationMode", t.shippingCalculationMode);
        w.text("InsuranceOptionSelected", t.insuranceOptionSelected);
        w.text("ShippingOptionIsDefault", t.shippingOptionIsDefault);
        w.amount("ShippingOptionAmount", t.shippingOptionAmount);
        w.text("ShippingOptionName", t.shippingOptionName);
        w.close("UserSelectedOptions");
    }
    w.text("GiftMessage", t.giftMessage);
    w.text("GiftReceipt", t.giftReceipt);
    w.text("GiftWrapName", t.giftWrapName);
    w.amount("GiftWrapAmount", t.giftWrapAmount);
    w.text("BuyerEmailOptIn", t.buyerEmailOptIn);
    w.text("SurveyQuestion", t.surveyQuestion);
    for (const QString& choice : t.surveyChoicesSelected)
        w.text("SurveyChoiceSelected", choice);
    w.close("PaymentTransactionDetails");
    return w.xml();
}

// Takes thousands separators out first, so "1,234.50" gives 1234.5. Empty or non-numeric text
// gives nothing, which callers must tell from an amount of zero.
std::optional<double> parseAmount(QString text)
{
    bool ok = false;
    const double value = text.remove(u',').trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString amountText(double value) { return QString::number(value, 'f', 2); }

// Shared by the InvalidCredentials fault and a real mismatch, so that the client sees the same
// error for both.
const PayPalError kAuthenticationFailed{QStringLiteral("10002"), QStringLiteral("Authentication/Authorization Failed"),
                                        QStringLiteral("You do not have permissions to make this API call")};

} // namespace

// Gives the name logged in FakeCall::fault. Without a default branch the compiler can warn when a
// new fault has no name here; a value outside the enum gives an empty text.
QString fakeFaultName(FakeFault fault)
{
    switch (fault) {
    case FakeFault::None: return QStringLiteral("None");
    case FakeFault::EmptyBody: return QStringLiteral("EmptyBody");
    case FakeFault::NonXml: return QStringLiteral("NonXml");
    case FakeFault::SoapFault500: return QStringLiteral("SoapFault500");
    case FakeFault::Redirect: return QStringLiteral("Redirect");
    case FakeFault::Stall: return QStringLiteral("Stall");
    case FakeFault::SlowTrickle: return QStringLiteral("SlowTrickle");
    case FakeFault::Latency: return QStringLiteral("Latency");
    case FakeFault::ResetMidAnswer: return QStringLiteral("ResetMidAnswer");
    case FakeFault::Http500: return QStringLiteral("Http500");
    case FakeFault::InvalidCredentials: return QStringLiteral("InvalidCredentials");
    case FakeFault::Oversized: return QStringLiteral("Oversized");
    }
    return {};
}

// Reads the parts as UTC, as dateText() writes them, so the machine's time zone has no influence.
qint64 microsecondsOf(int year, int month, int day, int hour, int minute, int second)
{
    const QDateTime date(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return date.toSecsSinceEpoch() * 1000000;
}

// Tells under which TransactionClass values a search finds the row. Classes set on the transaction
// replace the derived ones altogether. Otherwise type, sign of the gross, transaction type and
// payment type decide: a "Payment" of -37.50 with "mass-pay" is Sent, MassPay and
// BalanceAffecting, while a "Bill" is MoneyRequest alone.
QStringList fakeSearchClasses(const FakeTransaction& t)
{
    if (!t.searchClasses.isEmpty())
        return t.searchClasses;
    const bool outgoing = t.grossAmount.value.trimmed().startsWith(u'-');
    QStringList classes;
    if (t.type == u"Payment" || t.type == u"Authorization") {
        classes << (outgoing ? QStringLiteral("Sent") : QStringLiteral("Received"));
        if (t.transactionType == u"mass-pay")
            classes << QStringLiteral("MassPay");
        if (t.transactionType.startsWith(u"subscr"))
            classes << QStringLiteral("Subscription");
        if (t.paymentType == u"echeck")
            classes << QStringLiteral("ECheck");
    } else if (t.type == u"Refund") {
        classes << QStringLiteral("Refund");
    } else if (t.type == u"Reversal") {
        classes << QStringLiteral("Reversal");
    } else if (t.type.startsWith(u"Currency Conversion")) {
        classes << QStringLiteral("CurrencyConversions");
    } else if (t.type == u"Transfer") {
        classes << (outgoing ? QStringLiteral("FundsWithdrawn") : QStringLiteral("FundsAdded"));
    } else if (t.type == u"Bill") {
        classes << QStringLiteral("MoneyRequest");
    } else if (t.type.startsWith(u"Subscription")) {
        classes << QStringLiteral("Subscription");
    }
    // Rows that only announce money, or carry none, are left out here. A type that none of the
    // branches above knows still counts as balance affecting.
    const bool balanceAffecting = t.type != u"Authorization" && t.type != u"Bill" && !t.type.startsWith(u"Subscription");
    if (balanceAffecting)
        classes << QStringLiteral("BalanceAffecting");
    return classes;
}

// Fills the details with fixed sample values, so that a caller changes only what its case needs.
// ID, time, gross and currency come from the arguments, and texts such as payer, invoice and
// subject are built from the ID to differ from row to row. Type and status are not set here.
FakeTransaction FakeTransaction::example(const QString& transactionID, qint64 timestamp, const QString& gross,
                                         const QString& currency)
{
    FakeTransaction t;
    t.transactionID = transactionID;
    t.timestamp = timestamp;
    t.payer = QStringLiteral("buyer-%1@example.com").arg(transactionID.toLower());
    t.payerDisplayName = QStringLiteral("Ada Buyer");
    t.grossAmount = {currency, gross};
    const double grossValue = gross.toDouble();
    // The fee is 2.9 percent plus 0.30, negative because it is taken off: 100 gives -3.20 and a
    // net of 96.80. Outgoing and zero amounts bear no fee. A gross that is no number counts as 0.
    const double fee = grossValue > 0 ? -(grossValue * 0.029 + 0.30) : 0;
    t.feeAmount = {currency, amountText(fee)};
    t.netAmount = {currency, amountText(grossValue + fee)};
    t.receiverBusiness = QStringLiteral("Shop Ltd");
    t.receiverEmail = QStringLiteral("shop@example.com");
    t.receiverID = QStringLiteral("SHOPPAL0001");
    t.payerID = QStringLiteral("PAYER%1").arg(transactionID);
    t.payerStatus = QStringLiteral("verified");
    t.payerCountry = QStringLiteral("DE");
    t.payerBusiness = QStringLiteral("Buyer GmbH");
    t.contactPhone = QStringLiteral("+49 30 1234567");
    t.salutation = QStringLiteral("Dr.");
    t.firstName = QStringLiteral("Ada");
    t.middleName = QStringLiteral("M.");
    t.lastName = QStringLiteral("Buyer");
    t.suffix = QStringLiteral("Jr.");
    t.address = {QStringLiteral("Ada Buyer"), QStringLiteral("Hauptstraße 1"), QStringLiteral("2. OG"),
                 QStringLiteral("Berlin"), QStringLiteral("BE"), QStringLiteral("DE"), QStringLiteral("Germany"),
                 QStringLiteral("+49 30 7654321"), QStringLiteral("10115"), QString(), QStringLiteral("PayPal"),
                 QStringLiteral("EXT-1"), QString(), QString(), QString(), QStringLiteral("Confirmed")};
    t.transactionType = QStringLiteral("cart");
    t.paymentType = QStringLiteral("instant");
    t.receiptID = QStringLiteral("1234-5678-9012-3456");
    t.taxAmount = {currency, QStringLiteral("1.60")};
    t.exchangeRate = QString();
    t.pendingReason = QStringLiteral("none");
    t.reasonCode = QStringLiteral("none");
    t.shippingMethod = QStringLiteral("Standard");
    t.protectionEligibility = QStringLiteral("Eligible");
    t.shipAmount = QStringLiteral("4.90");
    t.shipHandleAmount = QStringLiteral("0.00");
    t.shipDiscount = QStringLiteral("0.00");
    t.insuranceAmount = QStringLiteral("0.00");
    t.subject = QStringLiteral("Order %1").arg(transactionID);
    t.invoiceID = QStringLiteral("INV-%1").arg(transactionID);
    t.custom = QStringLiteral("custom-%1").arg(transactionID);
    t.memo = QStringLiteral("Thanks & greetings <3");
    t.salesTax = QStringLiteral("1.60");
    t.auctionBuyerID = QStringLiteral("bidder42");
    t.auctionMultiItem = QStringLiteral("1");
    t.auctionClosingDate = timestamp - 3600LL * 1000000;
    FakePaymentItem shirt;
    shirt.name = QStringLiteral("T-Shirt");
    shirt.number = QStringLiteral("TS-1");
    shirt.quantity = QStringLiteral("2");
    shirt.salesTax = QStringLiteral("0.80");
    shirt.shippingAmount = QStringLiteral("2.45");
    shirt.handlingAmount = QStringLiteral("0.00");
    shirt.amount = {currency, QStringLiteral("4.00")};
    shirt.options = {{QStringLiteral("Size"), QStringLiteral("L")}, {QStringLiteral("Colour"), QStringLiteral("red")}};
    FakePaymentItem mug;
    mug.name = QStringLiteral("Mug");
    mug.number = QStringLiteral("MG-7");
    mug.quantity = QStringLiteral("1");
    mug.amount = {currency, QStringLiteral("2.00")};
    t.items = {shirt, mug};
    t.giftMessage = QStringLiteral("Happy birthday!");
    t.giftReceipt = QStringLiteral("true");
    t.giftWrapName = QStringLiteral("Red ribbon");
    t.giftWrapAmount = {currency, QStringLiteral("1.50")};
    t.buyerEmailOptIn = QStringLiteral("true");
    t.surveyQuestion = QStringLiteral("How did you find us?");
    t.surveyChoicesSelected = {QStringLiteral("Search"), QStringLiteral("A friend")};
    t.shippingCalculationMode = QStringLiteral("Callback");
    t.insuranceOptionSelected = QStringLiteral("false");
    t.shippingOptionIsDefault = QStringLiteral("true");
    t.shippingOptionName = QStringLiteral("Express");
    t.shippingOptionAmount = {currency, QStringLiteral("4.90")};
    return t;
}

// Returns the first header of that name, ignoring case. An absent and an empty header both give an
// empty value; hasHeader() tells them apart.
QByteArray FakeCall::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool FakeCall::hasHeader(const QByteArray& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Sets up the routes; serving begins with start(). Posts to a path other than /redirected go to
// handle(), which logs the path but does not check it against apiURL().
FakePayPalService::FakePayPalService(Transport transport)
    : m_server(transport == Transport::Https ? LoopbackHttpServer::Tls::TestCA : LoopbackHttpServer::Tls::None, 24)
{
    auto& s = m_server.server();
    // Like common servers: a connection serves up to 100 calls (the library's default is 5), and
    // an answer goes out whole at once instead of its body waiting for the client to acknowledge its
    // header lines (which on a kept connection costs each call the client's delayed ACK).
    s.set_keep_alive_max_count(100);
    s.set_tcp_nodelay(true);
    // Target of the Redirect fault. It answers 404 and counts, which shows whether a client
    // followed the redirect.
    auto redirected = [this](const httplib::Request&, httplib::Response& res) {
        ++m_redirectHits;
        res.status = 404;
    };
    // Registered before the catch-all: the library tries the patterns in order, and ".*" would
    // otherwise take the posts to this path.
    s.Get("/redirected", redirected);
    s.Post("/redirected", redirected);
    s.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
}

// The handlers capture `this`, so the server has to end before the members go.
FakePayPalService::~FakePayPalService() { stop(); }

bool FakePayPalService::start(int port) { return m_server.start(port); }
void FakePayPalService::stop() { m_server.stop(); }

QString FakePayPalService::apiURL() const { return m_server.baseUrl() + QStringLiteral("/2.0/"); }
QString FakePayPalService::redirectTargetURL() const { return m_server.baseUrl() + QStringLiteral("/redirected"); }

// Replaces an account of the same username, so usernames stay unique. The new one goes to the end
// and others may move up, which makes the stored indexes wrong.
void FakePayPalService::addAccount(const FakePayPalAccount& account)
{
    std::lock_guard lock(m_mutex);
    m_accounts.removeIf([&](const FakePayPalAccount& a) { return a.username == account.username; });
    m_accounts.append(account);
    invalidateIndexes();
}

void FakePayPalService::addTransaction(const QString& username, const FakeTransaction& transaction)
{
    updateAccount(username, [&](FakePayPalAccount& a) { a.transactions.append(transaction); });
}

// Runs `change` on the stored account while m_mutex is held, so it must not call back into this
// service. An unknown username changes nothing and is not reported.
void FakePayPalService::updateAccount(const QString& username, const std::function<void(FakePayPalAccount&)>& change)
{
    std::lock_guard lock(m_mutex);
    for (FakePayPalAccount& a : m_accounts) {
        if (a.username == username)
            change(a);
    }
    invalidateIndexes();
}

std::optional<FakePayPalAccount> FakePayPalService::account(const QString& username) const
{
    std::lock_guard lock(m_mutex);
    for (const FakePayPalAccount& a : m_accounts) {
        if (a.username == username)
            return a;
    }
    return std::nullopt;
}

void FakePayPalService::scriptFault(const FakeScriptedFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void FakePayPalService::scriptFaults(const QList<FakeScriptedFault>& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults.insert(m_faults.end(), faults.begin(), faults.end());
}

void FakePayPalService::clearScriptedFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Stays until replaced and serves calls that no queued fault matches; passing no value ends it.
void FakePayPalService::setStandingFault(std::optional<FakeScriptedFault> fault)
{
    std::lock_guard lock(m_mutex);
    m_standingFault = std::move(fault);
}

// Applies to calls answered from now on, as handle() reads it under the lock. The delay of a
// Latency fault comes on top.
void FakePayPalService::setLatency(std::chrono::milliseconds latency)
{
    std::lock_guard lock(m_mutex);
    m_latency = latency;
}

// The clock is called with m_mutex held, so it must not use this service. An empty function brings
// back the system clock.
void FakePayPalService::setClock(std::function<qint64()> nowMicroseconds)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(nowMicroseconds);
}

QList<FakeCall> FakePayPalService::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

// An empty name counts the whole log, including requests that could not be read and so have no
// operation.
int FakePayPalService::callCount(const QString& operation) const
{
    std::lock_guard lock(m_mutex);
    if (operation.isEmpty())
        return int(m_calls.size());
    return int(std::count_if(m_calls.begin(), m_calls.end(), [&](const FakeCall& c) { return c.operation == operation; }));
}

// Counts the distinct client ports in the log: calls over one kept connection share a port, so ten
// calls from one port count as 1. Clearing the calls starts this over too.
int FakePayPalService::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    QSet<int> ports;
    for (const FakeCall& c : m_calls)
        ports.insert(c.clientPort);
    return int(ports.size());
}

void FakePayPalService::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

QList<FakeRefundRecord> FakePayPalService::refunds() const
{
    std::lock_guard lock(m_mutex);
    return m_refunds;
}

QList<FakeMassPayRecord> FakePayPalService::massPayments() const
{
    std::lock_guard lock(m_mutex);
    return m_massPayments;
}

qint64 FakePayPalService::now() const
{
    if (m_clock)
        return m_clock();
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

// Pads the counter to 15 digits: prefix "RF" and 7 give "RF000000000000007", 17 characters like
// the generated IDs. The counter belongs to the service, so accounts share it.
QString FakePayPalService::nextTransactionID(const QString& prefix)
{
    return QStringLiteral("%1%2").arg(prefix).arg(m_nextID++, 15, 10, QLatin1Char('0'));
}

// Gives the lookup tables of one account, building them on the first use after a change. They hold
// positions in the account's list, not copies, so the reference is good only until that list or
// the set of accounts changes.
const FakePayPalService::TransactionIndex& FakePayPalService::indexFor(qsizetype accountPosition)
{
    // A different number of accounts drops the tables of all of them, since a position may now
    // mean another account.
    if (m_indexes.size() != size_t(m_accounts.size()))
        m_indexes.assign(size_t(m_accounts.size()), {});
    TransactionIndex& index = m_indexes[size_t(accountPosition)];
    if (index.valid)
        return index;
    const QList<FakeTransaction>& transactions = m_accounts[accountPosition].transactions;
    // Positions are appended below, so old ones must go first; newestFirst needs no clearing, as
    // every slot is written again. An ID that occurs twice keeps both positions, in ascending
    // order.
    index.positionsByID.clear();
    index.newestFirst.resize(size_t(transactions.size()));
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        index.positionsByID[transactions[i].transactionID].append(i);
        index.newestFirst[size_t(i)] = i;
    }
    // Stable, so rows with the same timestamp keep the order of the list. TransactionSearch
    // depends on the falling order for its binary search.
    std::stable_sort(index.newestFirst.begin(), index.newestFirst.end(), [&](qsizetype a, qsizetype b) {
        return transactions[a].timestamp > transactions[b].timestamp;
    });
    index.valid = true;
    return index;
}

// Queued faults come first, in order, and a matching one is used up; an empty operation matches
// any call. With a GetBalance fault queued before one for any operation, a TransactionSearch takes
// the second and leaves the first. A queued fault of kind None is used up as well, and lets one
// call through despite a standing fault.
std::optional<FakeScriptedFault> FakePayPalService::takeFault(const QString& operation)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->operation.isEmpty() || it->operation == operation) {
            FakeScriptedFault fault = *it;
            m_faults.erase(it);
            return fault;
        }
    }
    if (m_standingFault && (m_standingFault->operation.isEmpty() || m_standingFault->operation == operation))
        return m_standingFault;
    return std::nullopt;
}

// Serves one call in two parts. Under the lock it chooses the fault, works out the true answer and
// logs the call; then it waits and sends that answer or a spoiled one. The operation is carried
// out even if its answer gets lost: a valid MassPay cut off halfway has its debit in the account.
// Of the faults, InvalidCredentials alone prevents that.
void FakePayPalService::handle(const httplib::Request& request, httplib::Response& response)
{
    const int inFlight = ++m_inFlight;
    // Raises the peak without a lock. If another thread changed it meanwhile, the exchange fails
    // and loads the new value into `peak`; the loop ends once ours is stored or theirs is as high.
    for (int peak = m_peakInFlight.load(); inFlight > peak && !m_peakInFlight.compare_exchange_weak(peak, inFlight);) {
    }
    // Counts down on whichever return is taken. Bodies from a content provider go out after this
    // function, so they no longer count as in flight.
    struct Leave {
        std::atomic<int>& counter;
        ~Leave() { --counter; }
    } leave{m_inFlight};

    FakeCall call;
    call.path = QString::fromStdString(request.path);
    call.clientPort = request.remote_port;
    call.body = QByteArray::fromStdString(request.body);
    for (const auto& [name, value] : request.headers)
        call.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});

    std::optional<FakeScriptedFault> fault;
    std::chrono::milliseconds latency;
    Answer result;
    // The element pointers reach into this tree, so it has to live until the answer is made.
    // Parsing needs no shared state and stays outside the lock.
    const std::shared_ptr<FakeXmlElement> envelope = parseFakeXml(call.body);
    const FakeXmlElement* requestElement = readCall(call, envelope.get());
    {
        // One lock around choosing, answering and logging, so that no two calls take the same
        // queued fault and the log has the order in which the calls took effect. `call` is logged
        // after answer(), which sets `authenticated`.
        std::lock_guard lock(m_mutex);
        fault = takeFault(call.operation);
        if (fault && fault->kind == FakeFault::InvalidCredentials)
            result = {200, responseEnvelope(call.operation, now(), QStringLiteral("Failure"), {kAuthenticationFailed}, {})};
        else
            result = answer(call, request, envelope.get(), requestElement);
        latency = m_latency;
        if (fault && fault->kind != FakeFault::None)
            call.fault = fakeFaultName(fault->kind);
        m_calls.append(call);
    }
    // Waits without the lock, so other calls go on meanwhile. If the service stops during the
    // wait, the call returns with no answer filled in.
    if (latency > 0ms && m_server.waitForStop(latency))
        return;

    const std::string contentType = "text/xml; charset=utf-8";
    const FakeFault kind = fault ? fault->kind : FakeFault::None;
    switch (kind) {
    case FakeFault::None:
        break;
    case FakeFault::EmptyBody:
        response.status = 200;
        return;
    case FakeFault::NonXml:
        response.status = 200;
        response.set_content("<html><body>Service Temporarily Unavailable", "text/html");
        return;
    case FakeFault::InvalidCredentials:
        break;
    case FakeFault::Http500:
        response.status = 500;
        response.set_content("<html><head><title>500 Internal Server Error</title></head><body><h1>Internal "
                             "Server Error</h1></body></html>",
                             "text/html");
        return;
    case FakeFault::SoapFault500:
        response.status = 500;
        response.set_content(soapFault(QStringLiteral("Timeout processing request")).toStdString(), contentType);
        return;
    case FakeFault::Redirect:
        response.status = 302;
        response.set_header("Location", redirectTargetURL().toStdString());
        response.set_content("moved", "text/plain");
        return;
    case FakeFault::Stall:
        m_server.waitForStop(10min);
        return;
    case FakeFault::Latency:
        if (m_server.waitForStop(std::chrono::milliseconds(fault->delayMs)))
            return;
        break;
    // Sends 32 bytes per delay: an answer of 3200 bytes at 100 ms takes 100 waits, about 10
    // seconds. Data keeps arriving, so a client's timeout on silence does not fire if it is longer
    // than the delay.
    case FakeFault::SlowTrickle: {
        // The provider runs after handle() has returned, so a shared pointer holds the body; a
        // reference to `result` would dangle.
        auto body = std::make_shared<std::string>(result.body.toStdString());
        const auto delay = std::chrono::milliseconds(std::max(1, fault->delayMs));
        response.status = result.status;
        response.set_chunked_content_provider(contentType, [this, body, delay](size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            if (m_server.waitForStop(delay))
                return false;
            const size_t piece = std::min<size_t>(32, body->size() - offset);
            return sink.write(body->data() + offset, piece);
        });
        return;
    }
    case FakeFault::Oversized: {
        // Made as it is sent, so that an answer of gigabytes costs the service nothing.
        auto body = std::make_shared<std::string>(result.body.toStdString());
        // At least the whole true answer, filled up with blanks behind the envelope, where XML
        // allows them. Without a size in the fault the default applies.
        const size_t length = std::max<size_t>(body->size(), size_t(fault->bytes > 0 ? fault->bytes : kFakeOversizedAnswerBytes));
        response.status = result.status;
        auto provide = [this, body, length](size_t offset, httplib::DataSink& sink) {
            static const std::string blanks(64 * 1024, ' ');
            if (offset >= length) {
                sink.done();
                return true;
            }
            if (m_server.isStopping())
                return false;
            // First the rest of the body, then blanks from one shared block of 65536. With a body
            // of 3000 and a length of 200000 the pieces are 3000, three full blocks and 392.
            const char* from = offset < body->size() ? body->data() + offset : blanks.data();
            const size_t available = offset < body->size() ? body->size() - offset : blanks.size();
            const size_t piece = std::min(available, length - offset);
            if (!sink.write(from, piece))
                return false;
            m_oversizedBytesSent += qint64(piece);
            return true;
        };
        // Chunked, the client learns the size only as it reads; otherwise Content-Length announces
        // it beforehand.
        if (fault->chunked)
            response.set_chunked_content_provider(contentType, provide);
        else
            response.set_content_provider(length, contentType,
                                          [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                              return provide(offset, sink);
                                          });
        return;
    }
    // Announces the full length, sends half of it and returns false, which makes the library drop
    // the connection: of 1001 bytes, 500 are sent.
    case FakeFault::ResetMidAnswer: {
        auto body = std::make_shared<std::string>(result.body.toStdString());
        response.status = result.status;
        response.set_content_provider(body->size(), contentType, [body](size_t, size_t, httplib::DataSink& sink) {
            sink.write(body->data(), body->size() / 2);
            return false;
        });
        return;
    }
    }
    // Reached without a fault, after a Latency fault, and with the refusal that InvalidCredentials
    // put into `result`.
    response.status = result.status;
    response.set_content(result.body.toStdString(), contentType);
}

// Fills `call` from the envelope and returns the request element, which belongs to the envelope's
// tree. Null means that no element ending in "Request" was found inside the first child of Body;
// the call then has no operation or SOAP credentials, and answer() turns it down.
const FakeXmlElement* FakePayPalService::readCall(FakeCall& call, const FakeXmlElement* envelope)
{
    const FakeXmlElement* body = envelope ? envelope->child(QStringLiteral("Body")) : nullptr;
    const FakeXmlElement* wrapper = body ? body->firstChildElement() : nullptr;
    const FakeXmlElement* requestElement = wrapper ? wrapper->firstChildElement() : nullptr;
    if (!requestElement || !requestElement->name.endsWith(QLatin1String("Request")))
        return nullptr;
    // "GetBalanceRequest" gives "GetBalance", the name that faults, log and answerOperation()
    // compare.
    call.operation = requestElement->name.chopped(int(qstrlen("Request")));
    for (const auto& child : requestElement->children) {
        // Takes only elements without children, and the first of a repeated name. Nested ones,
        // such as a MassPayItem with its fields, are read from the tree by their operation.
        if (child->children.isEmpty() && !call.fields.contains(child->name))
            call.fields.insert(child->name, child->text);
    }
    const FakeXmlElement* header = envelope->child(QStringLiteral("Header"));
    const FakeXmlElement* requester = header ? header->child(QStringLiteral("RequesterCredentials")) : nullptr;
    const FakeXmlElement* credentials = requester ? requester->child(QStringLiteral("Credentials")) : nullptr;
    if (credentials) {
        call.soapUsername = credentials->childText(QStringLiteral("Username"));
        call.soapPassword = credentials->childText(QStringLiteral("Password"));
        call.hasSoapSignature = credentials->child(QStringLiteral("Signature")) != nullptr;
        call.soapSignature = credentials->childText(QStringLiteral("Signature"));
    }
    return requestElement;
}

FakePayPalService::Answer FakePayPalService::answer(FakeCall& call, const httplib::Request& request,
                                                    const FakeXmlElement* envelope, const FakeXmlElement* requestElement)
{
    if (!requestElement)
        return {500, soapFault(QStringLiteral("The request is no PayPal API request"))};
    const FakeXmlElement* header = envelope->child(QStringLiteral("Header"));
    const FakeXmlElement* requester = header ? header->child(QStringLiteral("RequesterCredentials")) : nullptr;
    const FakeXmlElement* credentials = requester ? requester->child(QStringLiteral("Credentials")) : nullptr;

    const QString httpUsername = QString::fromStdString(request.get_header_value("Username"));
    const QString httpPassword = QString::fromStdString(request.get_header_value("Password"));
    const QString httpSignature = QString::fromStdString(request.get_header_value("Signature"));
    FakePayPalAccount* account = nullptr;
    qsizetype accountPosition = -1;
    for (qsizetype i = 0; i < m_accounts.size(); ++i) {
        if (m_accounts[i].username == httpUsername) {
            account = &m_accounts[i];
            accountPosition = i;
        }
    }
    // The login must be there twice, in the HTTP headers and in the SOAP header, and both must
    // match the account. The test for `account` comes before its use, as an unknown username
    // leaves it null.
    call.authenticated = credentials && account && account->password == httpPassword &&
                         account->signature == httpSignature && call.soapUsername == account->username &&
                         call.soapPassword == account->password && call.soapSignature == account->signature;
    if (!call.authenticated)
        return {200, responseEnvelope(call.operation, now(), QStringLiteral("Failure"), {kAuthenticationFailed}, {})};
    return answerOperation(call, *requestElement, accountPosition);
}

// Carries out one operation for an account already authenticated, so accountPosition is valid.
// RefundTransaction and MassPay append to the list and must invalidate the indexes afterwards; a
// reference from indexFor() must not be used beyond that.
FakePayPalService::Answer FakePayPalService::answerOperation(FakeCall& call, const FakeXmlElement& requestElement,
                                                             qsizetype accountPosition)
{
    FakePayPalAccount& account = m_accounts[accountPosition];
    const QString& operation = call.operation;
    const qint64 timestamp = now();
    auto success = [&](const QString& content, const QString& ack = QStringLiteral("Success"),
                       const QList<PayPalError>& errors = {}) {
        return Answer{200, responseEnvelope(operation, timestamp, ack, errors, content)};
    };
    auto failure = [&](const QString& code, const QString& shortMessage, const QString& longMessage) {
        return Answer{200, responseEnvelope(operation, timestamp, QStringLiteral("Failure"),
                                            {{code, shortMessage, longMessage}}, {})};
    };

    if (operation == u"TransactionSearch") {
        const std::optional<qint64> start = parseDateSeconds(requestElement.childText(QStringLiteral("StartDate")));
        if (!start)
            return failure(QStringLiteral("10004"), QStringLiteral("Transaction refused because of an invalid argument."),
                           QStringLiteral("The StartDate is missing or invalid."));
        // An absent EndDate leaves the search open towards the newest row, and so does one that
        // cannot be parsed.
        const QString endText = requestElement.childText(QStringLiteral("EndDate"));
        const std::optional<qint64> end = endText.isEmpty() ? std::optional<qint64>() : parseDateSeconds(endText);
        // Whole seconds fall as the timestamps do, so the matches are one run of the newest-first order.
        const std::vector<qsizetype>& order = indexFor(accountPosition).newestFirst;
        // Compares whole seconds, as requests have no finer time: a row at 10.9 s counts as second
        // 10 and matches an EndDate of 10. Both ends are included.
        auto seconds = [&](qsizetype position) { return account.transactions[position].timestamp / 1000000; };
        // Binary search on the falling order. With seconds 50, 40, 40, 30 and both dates at 40,
        // `first` is position 1 and `last` position 3, so the two middle rows match. A start after
        // the end gives an empty run.
        const auto first = end ? std::partition_point(order.begin(), order.end(),
                                                      [&](qsizetype p) { return seconds(p) > *end; })
                               : order.begin();
        const auto last = std::partition_point(first, order.end(), [&](qsizetype p) { return seconds(p) >= *start; });
        // As PayPal: a class other than "All" narrows the matches to the transactions it names.
        const QString searchClass = requestElement.childText(QStringLiteral("TransactionClass"));
        const bool filtered = !searchClass.isEmpty() && searchClass != u"All";
        // One more than a page is enough to tell a cut page.
        std::vector<qsizetype> matches;
        // With a page size of 100 this collects at most 101 matches, of which 100 are shown. The
        // order is newest first, so a cut page lacks the oldest matches. Without warnOnCutPage it
        // goes out with a plain Success.
        for (auto it = first; it != last && qsizetype(matches.size()) <= account.pageSize; ++it) {
            if (!filtered || fakeSearchClasses(account.transactions[*it]).contains(searchClass))
                matches.push_back(*it);
        }
        const qsizetype found = qsizetype(matches.size());
        const bool cut = found > account.pageSize;
        const qsizetype shown = cut ? qsizetype(account.pageSize) : found;
        QString content;
        for (qsizetype i = 0; i < shown; ++i)
            content += searchResultXml(account.transactions[matches[size_t(i)]]);
        if (cut && account.warnOnCutPage)
            return success(content, QStringLiteral("SuccessWithWarning"),
                           {{QStringLiteral("11002"), QStringLiteral("Search warning"),
                             QStringLiteral("The number of results were truncated. Please change your search "
                                            "parameters if you wish to see all your results."),
                             QStringLiteral("Warning")}});
        return success(content);
    }
    if (operation == u"GetTransactionDetails") {
        const QString id = requestElement.childText(QStringLiteral("TransactionID"));
        // Goes through the rows sharing this ID in list order and takes the first with details. A
        // row without details is refused like an unknown ID.
        for (qsizetype position : indexFor(accountPosition).positionsByID.value(id)) {
            const FakeTransaction& t = account.transactions[position];
            if (t.hasDetails)
                return success(detailsXml(t) + QStringLiteral("<ThreeDSecureDetails xmlns=\"urn:ebay:apis:eBLBaseComponents\" "
                                                              "xsi:type=\"ebl:ThreeDSecureInfoType\"></ThreeDSecureDetails>\n"));
        }
        return failure(QStringLiteral("10004"), QStringLiteral("Transaction refused because of an invalid argument. See additional error messages for details."),
                       QStringLiteral("The transaction id is not valid"));
    }
    if (operation == u"GetBalance") {
        ResponseWriter w;
        if (!account.balances.isEmpty())
            w.amount("Balance", account.balances.first());
        w.date("BalanceTimeStamp", timestamp);
        // Only the text "1" asks for the holdings, and they include the first balance again.
        if (requestElement.childText(QStringLiteral("ReturnAllCurrencies")) == u"1") {
            for (const FakeAmount& balance : account.balances)
                w.amount("BalanceHoldings", balance);
        }
        return success(w.xml());
    }
    if (operation == u"GetPalDetails") {
        ResponseWriter w;
        w.text("Pal", account.palID);
        w.text("Locale", account.locale);
        return success(w.xml());
    }
    // Refused attempts are recorded too, without a refund transaction ID. An accepted one marks
    // the original and appends a row of type Refund that names it as parent.
    if (operation == u"RefundTransaction") {
        FakeRefundRecord record;
        record.username = account.username;
        record.transactionID = requestElement.childText(QStringLiteral("TransactionID"));
        record.refundType = requestElement.childText(QStringLiteral("RefundType"));
        record.memo = requestElement.childText(QStringLiteral("Memo"));
        if (const FakeXmlElement* amount = requestElement.child(QStringLiteral("Amount"))) {
            record.amountText = amount->text;
            record.currencyID = amount->attributes.value(QStringLiteral("currencyID"));
        }
        FakeTransaction* original = nullptr;
        const QList<qsizetype> positions = indexFor(accountPosition).positionsByID.value(record.transactionID);
        if (!positions.isEmpty())
            original = &account.transactions[positions.last()];
        // A full refund takes the amount from the original and ignores the request's; a partial
        // one needs it. The sign is dropped below, so "-5" in a request refunds 5.
        const bool full = record.refundType == u"Full";
        std::optional<double> refund;
        if (original)
            refund = full ? parseAmount(original->grossAmount.value) : parseAmount(record.amountText);
        if (refund)
            refund = std::abs(*refund);
        Answer result;
        // The order of the tests matters: `original` must exist before its status is read, and
        // `refund` must hold a value before it is compared. A second partial refund passes; a full
        // one after a partial one does not.
        if (!original) {
            result = failure(QStringLiteral("10004"), QStringLiteral("Transaction refused because of an invalid argument. See additional error messages for details."),
                             QStringLiteral("The transaction id is not valid"));
        } else if (original->paymentStatus == u"Refunded" || (full && original->paymentStatus == u"Partially-Refunded")) {
            // Refunded already: PayPal no longer refunds it (in full).
            result = failure(QStringLiteral("10009"), QStringLiteral("Transaction refused"),
                             QStringLiteral("You can not refund this type of transaction"));
        } else if (!refund || *refund <= 0 || (!full && record.refundType != u"Partial")) {
            result = failure(QStringLiteral("10009"), QStringLiteral("Transaction refused"),
                             QStringLiteral("The partial refund amount must be a positive amount"));
        } else {
            const QString currency = full ? original->grossAmount.currencyID : record.currencyID;
            // `original` points into the list that append() below may move, so its fields are
            // copied and its status is set before that. The negative gross bears no fee, so net
            // equals gross.
            FakeTransaction refundTransaction = FakeTransaction::example(nextTransactionID(QStringLiteral("RF")),
                                                                         timestamp, amountText(-*refund), currency);
            refundTransaction.type = QStringLiteral("Refund");
            refundTransaction.payer = original->payer;
            refundTransaction.payerDisplayName = original->payerDisplayName;
            refundTransaction.parentTransactionID = original->transactionID;
            refundTransaction.feeAmount = {currency, QStringLiteral("0.00")};
            refundTransaction.netAmount = refundTransaction.grossAmount;
            refundTransaction.transactionType = QStringLiteral("none");
            refundTransaction.receiverID = account.palID;
            refundTransaction.memo = record.memo;
            refundTransaction.items.clear();
            original->status = full ? QStringLiteral("Refunded") : QStringLiteral("Partially Refunded");
            original->paymentStatus = full ? QStringLiteral("Refunded") : QStringLiteral("Partially-Refunded");
            record.refundTransactionID = refundTransaction.transactionID;
            account.transactions.append(refundTransaction);
            invalidateIndexes();
            ResponseWriter w;
            w.text("RefundTransactionID", record.refundTransactionID);
            w.amount("NetRefundAmount", {currency, amountText(*refund)});
            w.amount("FeeRefundAmount", {currency, QStringLiteral("0.00")});
            w.amount("GrossRefundAmount", {currency, amountText(*refund)});
            w.amount("TotalRefundedAmount", {currency, amountText(*refund)});
            w.open("RefundInfo");
            w.text("RefundStatus", QStringLiteral("Instant"));
            w.text("PendingReason", QStringLiteral("none"));
            w.close("RefundInfo");
            result = success(w.xml());
        }
        m_refunds.append(record);
        return result;
    }
    // Books one debit for the whole payment or none at all: one bad item refuses everything. The
    // record keeps the items as sent, also for a refused payment, which then has no transaction
    // ID.
    if (operation == u"MassPay") {
        FakeMassPayRecord record;
        record.username = account.username;
        record.emailSubject = requestElement.childText(QStringLiteral("EmailSubject"));
        record.receiverType = requestElement.childText(QStringLiteral("ReceiverType"));
        record.timestamp = timestamp;
        double total = 0;
        bool valid = true;
        QString currency;
        for (const FakeXmlElement* item : requestElement.childrenNamed(QStringLiteral("MassPayItem"))) {
            FakeMassPayItemRecord itemRecord;
            itemRecord.receiverEmail = item->childText(QStringLiteral("ReceiverEmail"));
            itemRecord.uniqueId = item->childText(QStringLiteral("UniqueId"));
            itemRecord.note = item->childText(QStringLiteral("Note"));
            if (const FakeXmlElement* amount = item->child(QStringLiteral("Amount"))) {
                itemRecord.amountText = amount->text;
                itemRecord.currencyID = amount->attributes.value(QStringLiteral("currencyID"));
            }
            const std::optional<double> value = parseAmount(itemRecord.amountText);
            // An item needs a positive amount, a receiver and the currency of the items before it.
            // `valid` is part of the condition, so a later good item cannot undo a bad one.
            // `currency` is taken over only after the comparison.
            valid = valid && value && *value > 0 && !itemRecord.receiverEmail.isEmpty() &&
                    (currency.isEmpty() || currency == itemRecord.currencyID);
            currency = itemRecord.currencyID;
            total += value.value_or(0);
            record.items.append(itemRecord);
        }
        Answer result;
        // Without items `valid` is still true, so the empty list needs its own test.
        if (!valid || record.items.isEmpty()) {
            result = failure(QStringLiteral("10314"), QStringLiteral("Invalid Parameter"),
                             QStringLiteral("The masspay receiver or amount is not valid"));
        } else {
            // Three items of 5.00 become one row of -15.00. It stands for the whole group of
            // receivers: the receiver ID is cleared and only the first one's address is kept.
            FakeTransaction debit = FakeTransaction::example(nextTransactionID(QStringLiteral("MP")), timestamp,
                                                             amountText(-total), currency);
            debit.payer = account.username;
            debit.payerDisplayName = account.username;
            debit.payerID = account.palID;
            debit.receiverEmail = record.items.first().receiverEmail;
            debit.receiverID.clear();
            debit.feeAmount = {currency, QStringLiteral("0.00")};
            debit.netAmount = debit.grossAmount;
            debit.transactionType = QStringLiteral("mass-pay");
            debit.subject = record.emailSubject;
            debit.items.clear();
            record.transactionID = debit.transactionID;
            account.transactions.append(debit);
            invalidateIndexes();
            result = success(QString());
        }
        m_massPayments.append(record);
        return result;
    }
    // An operation not handled above gets a fault with status 500 rather than a Failure answer.
    // Only a call with a valid login gets this far; others have been refused in answer().
    return {500, soapFault(QStringLiteral("Unknown operation %1").arg(operation))};
}

} // namespace fakepaypal
