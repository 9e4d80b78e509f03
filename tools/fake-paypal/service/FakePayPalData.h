#pragma once
// The data of the fake PayPal service: accounts with their credentials, balances and transactions,
// and the records of what was asked of it. Texts left empty are not sent.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace fakepaypal {

struct FakeAmount {
    QString currencyID;
    QString value; // sent exactly as written, e.g. "1,234.56" or "-10.00"
    bool isSet() const { return !currencyID.isEmpty() || !value.isEmpty(); }
};

struct FakeAddress {
    QString name, street1, street2, cityName, stateOrProvince, country, countryName, phone, postalCode;
    QString addressID, addressOwner, externalAddressID, internationalName, internationalStateAndCity,
        internationalStreet, addressStatus;
};

struct FakePaymentItem {
    QString ebayItemTxnId, name, number, quantity, salesTax, shippingAmount, handlingAmount;
    FakeAmount amount;
    QList<QPair<QString, QString>> options; // name, value
};

struct FakeSubscriptionTerms {
    QString period;
    FakeAmount amount;
};

struct FakeSubscription {
    QString subscriptionID, reattempt, recurring, username, password, recurrences;
    qint64 subscriptionDate = 0, effectiveDate = 0, retryTime = 0; // microseconds, 0: not sent
    QList<FakeSubscriptionTerms> terms;
};

struct FakeTransaction {
    // What TransactionSearch lists.
    QString transactionID;
    qint64 timestamp = 0; // microseconds since 1970 UTC; sent in whole seconds
    QString timezone = QStringLiteral("GMT");
    QString type = QStringLiteral("Payment");
    QString payer;            // e-mail
    QString payerDisplayName;
    QString status = QStringLiteral("Completed");
    FakeAmount grossAmount, feeAmount, netAmount;
    // The TransactionClass values of a search that find it besides "All"; empty: those its type,
    // sign and payment kind give (fakeSearchClasses).
    QStringList searchClasses;

    // What GetTransactionDetails adds; without details the service answers error 10004.
    bool hasDetails = true;
    QString receiverBusiness, receiverEmail, receiverID;
    QString payerID, payerStatus, payerCountry, payerBusiness, contactPhone;
    QString salutation, firstName, middleName, lastName, suffix;
    FakeAddress address;
    QString parentTransactionID, ebayTransactionID, receiptID, transactionType, paymentType;
    qint64 paymentDate = 0; // 0: the timestamp
    FakeAmount settleAmount, taxAmount;
    QString exchangeRate, paymentStatus, pendingReason, reasonCode, shippingMethod, protectionEligibility;
    QString shipAmount, shipHandleAmount, shipDiscount, insuranceAmount, subject;
    QString invoiceID, custom, memo, salesTax;
    QString auctionBuyerID, auctionMultiItem;
    qint64 auctionClosingDate = 0;
    bool hasSubscription = false;
    FakeSubscription subscription;
    QList<FakePaymentItem> items;
    QString giftMessage, giftReceipt, giftWrapName;
    FakeAmount giftWrapAmount;
    QString buyerEmailOptIn, surveyQuestion;
    QStringList surveyChoicesSelected;
    QString shippingCalculationMode, insuranceOptionSelected, shippingOptionIsDefault, shippingOptionName;
    FakeAmount shippingOptionAmount;

    // A payment received, with every part of the details filled.
    static FakeTransaction example(const QString& transactionID, qint64 timestamp,
                                   const QString& gross = QStringLiteral("10.00"),
                                   const QString& currency = QStringLiteral("USD"));
};

// The TransactionClass values of a search that find the transaction besides "All".
QStringList fakeSearchClasses(const FakeTransaction& transaction);

struct FakePayPalAccount {
    QString username;
    QString password;
    QString signature; // empty: the account expects none
    QString palID;
    QString locale = QStringLiteral("en_US");
    QList<FakeAmount> balances; // the first is the primary balance
    QList<FakeTransaction> transactions;
    int pageSize = 100;          // most results of one TransactionSearch answer
    bool warnOnCutPage = false;  // a cut page answers "SuccessWithWarning" with error 11002
};

struct FakeRefundRecord {
    QString username;
    QString transactionID, refundType, currencyID, memo;
    QString amountText; // raw, blanks included
    QString refundTransactionID; // empty when refused
};

struct FakeMassPayItemRecord {
    QString receiverEmail, currencyID, uniqueId, note;
    QString amountText; // raw
};

struct FakeMassPayRecord {
    QString username;
    QString emailSubject, receiverType;
    QList<FakeMassPayItemRecord> items;
    QString transactionID; // of the debit added to the account
    qint64 timestamp = 0;  // the answer's Timestamp
};

// One HTTP request the service received.
struct FakeCall {
    QString path;
    QString operation; // "TransactionSearch", "GetBalance", ...; empty when unreadable
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Credentials of the SOAP header; the Signature line may be missing.
    QString soapUsername, soapPassword, soapSignature;
    bool hasSoapSignature = false;
    // The simple children of the request element (e.g. "StartDate", "TransactionID"), first occurrence.
    QMap<QString, QString> fields;
    bool authenticated = false;
    QString fault; // fakeFaultName() of the scripted fault that answered, if any
    int clientPort = -1; // of the connection the call came over
};

enum class FakeFault {
    None,          // answer normally (a placeholder in a script)
    EmptyBody,     // 200 with no body
    NonXml,        // 200 with a body that is no XML
    SoapFault500,  // 500 with a SOAP Fault
    Redirect,      // 302 to the redirect target
    Stall,         // accept the request and never answer (until the service stops)
    SlowTrickle,   // the normal answer, one small piece every delay
    Latency,       // the normal answer after the delay
    ResetMidAnswer, // announce the whole answer, send half, close the connection
    Http500,        // 500 with a web server's error page instead of SOAP
    InvalidCredentials, // error 10002 whatever the credentials, and nothing done
    Oversized           // the normal answer followed by blanks up to FakeScriptedFault::bytes
};

// What an Oversized answer weighs unless a fault says otherwise: twice what a client should read.
inline constexpr qint64 kFakeOversizedAnswerBytes = 32LL * 1024 * 1024;

QString fakeFaultName(FakeFault fault);

struct FakeScriptedFault {
    FakeFault kind = FakeFault::None;
    QString operation; // empty: the next call of any operation
    int delayMs = 0;   // SlowTrickle (between pieces) and Latency
    qint64 bytes = 0;  // Oversized: the whole answer's length (0: kFakeOversizedAnswerBytes)
    bool chunked = false; // Oversized: sent in chunks without announcing its length
};

} // namespace fakepaypal
