/*
 * Builds the messages of the calls on two shared bases, one for requests and one for responses,
 * with the same field list form as the data types. Each call has a request type and a response
 * type, and their lists name only what the call adds to its base. Amounts, names, invoice items
 * and transaction details are nested from the data types. A search response holds a list of short
 * results, whose transactionID is what a details or refund request takes to name one payment.
 * PayPalMassPayRequestItemType is no message of its own: it derives from BWGeneratedObject
 * directly and travels in the massPayItems list.
 */
#pragma once
// Request and response types of the six PayPal calls (TransactionSearch, GetTransactionDetails,
// GetBalance, GetPalDetails, RefundTransaction, MassPay) and the mass payment's item.

#include "soap/paypal_types/PayPalDataTypes.h"

// These fields belong to every request, so a change here reaches all six calls, and a derived list
// must not repeat one of these names. The response base does the same for ack, correlationID and
// the errors, which lets calling code check the outcome of any call through
// PayPalAbstractResponseType. TEXT_LIST differs from LIST in its fourth argument:
// "PayPalDetailLevelCodeType" is a quoted string, not a C++ type, so no type of that name has to
// be declared. The items are plain text, as with surveyChoiceSelecteds.
#define QV_FIELDS_PayPalAbstractRequestType(X) \
    X(TEXT, errorLanguage, ErrorLanguage) \
    X(TEXT, version, Version) \
    X(TEXT_LIST, detailLevels, DetailLevels, "PayPalDetailLevelCodeType", DetailLevel)
// The second argument sets the base: BWGeneratedObject here, this type for the requests below, and
// PayPalAbstractResponseType for the responses. Both bases must therefore be declared before the
// types that derive from them. A call that adds nothing still gets its own type with an empty
// list: PayPalGetPalDetailsRequestType and PayPalMassPayResponseType have just their base's
// fields, yet stay distinct by type and by name. A new call needs a list and a type line for both
// directions, and any nested item type must come first, as PayPalMassPayRequestItemType does.
QV_GENERATED_TYPE(PayPalAbstractRequestType, BWGeneratedObject, abstractRequestType, QV_FIELDS_PayPalAbstractRequestType)

#define QV_FIELDS_PayPalAbstractResponseType(X) \
    X(DATE, timestamp, Timestamp) \
    X(TEXT, ack, Ack) \
    X(TEXT, correlationID, CorrelationID) \
    X(TEXT, version, Version) \
    X(TEXT, build, Build) \
    X(LIST, errorss, Errorss, PayPalErrorType, Errors)
QV_GENERATED_TYPE(PayPalAbstractResponseType, BWGeneratedObject, abstractResponseType, QV_FIELDS_PayPalAbstractResponseType)

#define QV_FIELDS_PayPalTransactionSearchRequestType(X) \
    X(DATE, startDate, StartDate) \
    X(DATE, endDate, EndDate) \
    X(TEXT, payer, Payer) \
    X(TEXT, receiver, Receiver) \
    X(TEXT, receiptID, ReceiptID) \
    X(TEXT, transactionID, TransactionID) \
    X(TEXT, profileID, ProfileID) \
    X(OBJECT, payerName, PayerName, PayPalPersonNameType) \
    X(TEXT, auctionItemNumber, AuctionItemNumber) \
    X(TEXT, invoiceID, InvoiceID) \
    X(TEXT, cardNumber, CardNumber) \
    X(TEXT, transactionClass, TransactionClass) \
    X(OBJECT, amount, Amount, PayPalBasicAmountType) \
    X(TEXT, currencyCode, CurrencyCode) \
    X(TEXT, status, Status)
QV_GENERATED_TYPE(PayPalTransactionSearchRequestType, PayPalAbstractRequestType, transactionSearchRequestType, QV_FIELDS_PayPalTransactionSearchRequestType)

#define QV_FIELDS_PayPalTransactionSearchResponseType(X) \
    X(LIST, paymentTransactionss, PaymentTransactionss, PayPalPaymentTransactionSearchResultType, PaymentTransactions)
QV_GENERATED_TYPE(PayPalTransactionSearchResponseType, PayPalAbstractResponseType, transactionSearchResponseType, QV_FIELDS_PayPalTransactionSearchResponseType)

#define QV_FIELDS_PayPalGetTransactionDetailsRequestType(X) \
    X(TEXT, transactionID, TransactionID)
QV_GENERATED_TYPE(PayPalGetTransactionDetailsRequestType, PayPalAbstractRequestType, getTransactionDetailsRequestType, QV_FIELDS_PayPalGetTransactionDetailsRequestType)

#define QV_FIELDS_PayPalGetTransactionDetailsResponseType(X) \
    X(OBJECT, paymentTransactionDetails, PaymentTransactionDetails, PayPalPaymentTransactionType) \
    X(OBJECT, threeDSecureDetails, ThreeDSecureDetails, PayPalThreeDSecureInfoType)
QV_GENERATED_TYPE(PayPalGetTransactionDetailsResponseType, PayPalAbstractResponseType, getTransactionDetailsResponseType, QV_FIELDS_PayPalGetTransactionDetailsResponseType)

#define QV_FIELDS_PayPalGetBalanceRequestType(X) \
    X(TEXT, returnAllCurrencies, ReturnAllCurrencies)
QV_GENERATED_TYPE(PayPalGetBalanceRequestType, PayPalAbstractRequestType, getBalanceRequestType, QV_FIELDS_PayPalGetBalanceRequestType)

#define QV_FIELDS_PayPalGetBalanceResponseType(X) \
    X(OBJECT, balance, Balance, PayPalBasicAmountType) \
    X(DATE, balanceTimeStamp, BalanceTimeStamp) \
    X(LIST, balanceHoldingss, BalanceHoldingss, PayPalBasicAmountType, BalanceHoldings)
QV_GENERATED_TYPE(PayPalGetBalanceResponseType, PayPalAbstractResponseType, getBalanceResponseType, QV_FIELDS_PayPalGetBalanceResponseType)

#define QV_FIELDS_PayPalGetPalDetailsRequestType(X)
QV_GENERATED_TYPE(PayPalGetPalDetailsRequestType, PayPalAbstractRequestType, getPalDetailsRequestType, QV_FIELDS_PayPalGetPalDetailsRequestType)

#define QV_FIELDS_PayPalGetPalDetailsResponseType(X) \
    X(TEXT, pal, Pal) \
    X(TEXT, locale, Locale)
QV_GENERATED_TYPE(PayPalGetPalDetailsResponseType, PayPalAbstractResponseType, getPalDetailsResponseType, QV_FIELDS_PayPalGetPalDetailsResponseType)

#define QV_FIELDS_PayPalRefundTransactionRequestType(X) \
    X(TEXT, transactionID, TransactionID) \
    X(TEXT, payerID, PayerID) \
    X(TEXT, invoiceID, InvoiceID) \
    X(TEXT, refundType, RefundType) \
    X(OBJECT, amount, Amount, PayPalBasicAmountType) \
    X(OBJECT, shippingAmount, ShippingAmount, PayPalBasicAmountType) \
    X(OBJECT, taxAmount, TaxAmount, PayPalBasicAmountType) \
    X(TEXT, memo, Memo) \
    X(DATE, retryUntil, RetryUntil) \
    X(TEXT, refundSource, RefundSource) \
    X(BOOL, refundAdviceRef, RefundAdviceRef, refundAdvice, RefundAdvice) \
    X(OBJECT, merchantStoreDetails, MerchantStoreDetails, PayPalMerchantStoreDetailsType) \
    X(TEXT, msgSubID, MsgSubID) \
    X(OBJECT, merchantData, MerchantData, PayPalMerchantDataType) \
    X(LIST, refundItemDetailss, RefundItemDetailss, PayPalInvoiceItemType, RefundItemDetails)
QV_GENERATED_TYPE(PayPalRefundTransactionRequestType, PayPalAbstractRequestType, refundTransactionRequestType, QV_FIELDS_PayPalRefundTransactionRequestType)

#define QV_FIELDS_PayPalRefundTransactionResponseType(X) \
    X(TEXT, refundTransactionID, RefundTransactionID) \
    X(OBJECT, netRefundAmount, NetRefundAmount, PayPalBasicAmountType) \
    X(OBJECT, feeRefundAmount, FeeRefundAmount, PayPalBasicAmountType) \
    X(OBJECT, grossRefundAmount, GrossRefundAmount, PayPalBasicAmountType) \
    X(OBJECT, totalRefundedAmount, TotalRefundedAmount, PayPalBasicAmountType) \
    X(OBJECT, refundInfo, RefundInfo, PayPalRefundInfoType) \
    X(TEXT, receiptData, ReceiptData) \
    X(TEXT, msgSubID, MsgSubID)
QV_GENERATED_TYPE(PayPalRefundTransactionResponseType, PayPalAbstractResponseType, refundTransactionResponseType, QV_FIELDS_PayPalRefundTransactionResponseType)

#define QV_FIELDS_PayPalMassPayRequestItemType(X) \
    X(TEXT, receiverEmail, ReceiverEmail) \
    X(TEXT, receiverPhone, ReceiverPhone) \
    X(TEXT, receiverID, ReceiverID) \
    X(OBJECT, amount, Amount, PayPalBasicAmountType) \
    X(TEXT, uniqueId, UniqueId) \
    X(TEXT, note, Note)
QV_GENERATED_TYPE(PayPalMassPayRequestItemType, BWGeneratedObject, massPayRequestItemType, QV_FIELDS_PayPalMassPayRequestItemType)

#define QV_FIELDS_PayPalMassPayRequestType(X) \
    X(TEXT, emailSubject, EmailSubject) \
    X(TEXT, receiverType, ReceiverType) \
    X(TEXT, buttonSource, ButtonSource) \
    X(LIST, massPayItems, MassPayItems, PayPalMassPayRequestItemType, MassPayItem)
QV_GENERATED_TYPE(PayPalMassPayRequestType, PayPalAbstractRequestType, massPayRequestType, QV_FIELDS_PayPalMassPayRequestType)

#define QV_FIELDS_PayPalMassPayResponseType(X)
QV_GENERATED_TYPE(PayPalMassPayResponseType, PayPalAbstractResponseType, massPayResponseType, QV_FIELDS_PayPalMassPayResponseType)
