/*
 * Declares PayPal's data as a tree of plain types, each made from two parts: a field list macro
 * and the QV_GENERATED_TYPE line that turns it into a type. The lists take another macro, X, as
 * their parameter, so one list can serve several expansions, and the generic reader and writer
 * code needs no knowledge of a single type. Small types come first and are nested by the larger
 * ones through OBJECT and LIST entries, up to PayPalPaymentTransactionType, which gathers payer,
 * receiver, payment and items. A nested type has to stand above the type that uses it, so keep
 * that order when adding one.
 */
#pragma once
// PayPal's data types: amounts, errors, credentials, search results and the tree of a transaction's
// details. Plain data; each type's field list below is its schema (see BWGeneratedObject.h for the form).

#include "soap/BWGeneratedObject.h"

// An entry gives the kind, then the field's name with a small and a capital first letter. INT64,
// DOUBLE and BOOL entries add a second pair, as in itemCountRef and itemCount. LIST entries end
// with the name of one item, and the field adds an "s" to it even after a plural: Discount gives
// discounts, ErrorParameters gives errorParameterss. SPECIAL kinds carry a string that the field's
// name does not yield, such as "Description" for discountDescription. Backslashes join a list into
// one line, so a line comment inside it would swallow the entries after it.
#define QV_FIELDS_PayPalBasicAmountType(X) \
    X(TEXT_ATTR, currencyID, CurrencyID) \
    X(TEXT, contents, Contents)
// The arguments are the type, its base, the type's name without the prefix and with a small first
// letter, and the list macro, passed by name without parentheses so that it can be expanded later.
// Types without fields, such as PayPalEnhancedPayerInfoType, still need an empty list, and other
// types nest them. Here both fields are text, so an amount keeps its exact digits. floatValue
// gives up that exactness: "1,234.50" becomes 1234.5, but "1,234,567.89" becomes 1234567.875, the
// nearest single-precision number. Use the text where cents matter.
QV_GENERATED_TYPE(PayPalBasicAmountType, BWGeneratedObject, basicAmountType, QV_FIELDS_PayPalBasicAmountType)

#define QV_FIELDS_PayPalAdditionalFeeType(X) \
    X(TEXT, type, Type) \
    X(OBJECT, amount, Amount, PayPalBasicAmountType)
QV_GENERATED_TYPE(PayPalAdditionalFeeType, BWGeneratedObject, additionalFeeType, QV_FIELDS_PayPalAdditionalFeeType)

#define QV_FIELDS_PayPalAddressType(X) \
    X(TEXT, name, Name) \
    X(TEXT, street1, Street1) \
    X(TEXT, street2, Street2) \
    X(TEXT, cityName, CityName) \
    X(TEXT, stateOrProvince, StateOrProvince) \
    X(TEXT, country, Country) \
    X(TEXT, countryName, CountryName) \
    X(TEXT, phone, Phone) \
    X(TEXT, postalCode, PostalCode) \
    X(TEXT, addressID, AddressID) \
    X(TEXT, addressOwner, AddressOwner) \
    X(TEXT, externalAddressID, ExternalAddressID) \
    X(TEXT, internationalName, InternationalName) \
    X(TEXT, internationalStateAndCity, InternationalStateAndCity) \
    X(TEXT, internationalStreet, InternationalStreet) \
    X(TEXT, addressStatus, AddressStatus) \
    X(TEXT, addressNormalizationStatus, AddressNormalizationStatus)
QV_GENERATED_TYPE(PayPalAddressType, BWGeneratedObject, addressType, QV_FIELDS_PayPalAddressType)

#define QV_FIELDS_PayPalAuctionInfoType(X) \
    X(TEXT_ATTR_SPECIAL, multiItem, MultiItem, "multiItem") \
    X(TEXT, buyerID, BuyerID) \
    X(DATE, closingDate, ClosingDate)
QV_GENERATED_TYPE(PayPalAuctionInfoType, BWGeneratedObject, auctionInfoType, QV_FIELDS_PayPalAuctionInfoType)

#define QV_FIELDS_PayPalBMLOfferInfoType(X) \
    X(TEXT, offerTrackingID, OfferTrackingID)
QV_GENERATED_TYPE(PayPalBMLOfferInfoType, BWGeneratedObject, bMLOfferInfoType, QV_FIELDS_PayPalBMLOfferInfoType)

#define QV_FIELDS_PayPalUserIdPasswordType(X) \
    X(TEXT, appId, AppId) \
    X(TEXT, devId, DevId) \
    X(TEXT, authCert, AuthCert) \
    X(TEXT, username, Username) \
    X(TEXT, password, Password) \
    X(TEXT, signature, Signature) \
    X(TEXT, subject, Subject) \
    X(TEXT, authToken, AuthToken)
QV_GENERATED_TYPE(PayPalUserIdPasswordType, BWGeneratedObject, userIdPasswordType, QV_FIELDS_PayPalUserIdPasswordType)

#define QV_FIELDS_PayPalCustomSecurityHeaderType(X) \
    X(TEXT_SPECIAL, eBayAuthToken, EBayAuthToken, "eBayAuthToken") \
    X(TEXT, hardExpirationWarning, HardExpirationWarning) \
    X(OBJECT, credentials, Credentials, PayPalUserIdPasswordType)
QV_GENERATED_TYPE(PayPalCustomSecurityHeaderType, BWGeneratedObject, customSecurityHeaderType, QV_FIELDS_PayPalCustomSecurityHeaderType)

#define QV_FIELDS_PayPalDiscountType(X) \
    X(TEXT, name, Name) \
    X(TEXT_SPECIAL, discountDescription, DiscountDescription, "Description") \
    X(OBJECT, amount, Amount, PayPalBasicAmountType) \
    X(TEXT, redeemedOfferType, RedeemedOfferType) \
    X(TEXT, redeemedOfferID, RedeemedOfferID)
QV_GENERATED_TYPE(PayPalDiscountType, BWGeneratedObject, discountType, QV_FIELDS_PayPalDiscountType)

#define QV_FIELDS_PayPalEnhancedPayerInfoType(X)
QV_GENERATED_TYPE(PayPalEnhancedPayerInfoType, BWGeneratedObject, enhancedPayerInfoType, QV_FIELDS_PayPalEnhancedPayerInfoType)

#define QV_FIELDS_PayPalEnhancedPaymentInfoType(X)
QV_GENERATED_TYPE(PayPalEnhancedPaymentInfoType, BWGeneratedObject, enhancedPaymentInfoType, QV_FIELDS_PayPalEnhancedPaymentInfoType)

#define QV_FIELDS_PayPalErrorParameterType(X) \
    X(TEXT_ATTR, paramID, ParamID) \
    X(TEXT, value, Value)
QV_GENERATED_TYPE(PayPalErrorParameterType, BWGeneratedObject, errorParameterType, QV_FIELDS_PayPalErrorParameterType)

#define QV_FIELDS_PayPalErrorType(X) \
    X(TEXT, shortMessage, ShortMessage) \
    X(TEXT, longMessage, LongMessage) \
    X(TEXT, errorCode, ErrorCode) \
    X(TEXT, severityCode, SeverityCode) \
    X(LIST, errorParameterss, ErrorParameterss, PayPalErrorParameterType, ErrorParameters)
QV_GENERATED_TYPE(PayPalErrorType, BWGeneratedObject, errorType, QV_FIELDS_PayPalErrorType)

#define QV_FIELDS_PayPalRiskFilterDetailsType(X) \
    X(INT64, idRef, IdRef, id, Id) \
    X(TEXT, name, Name) \
    X(TEXT_SPECIAL, filterDescription, FilterDescription, "Description")
QV_GENERATED_TYPE(PayPalRiskFilterDetailsType, BWGeneratedObject, riskFilterDetailsType, QV_FIELDS_PayPalRiskFilterDetailsType)

#define QV_FIELDS_PayPalRiskFilterListType(X) \
    X(LIST, filterss, Filterss, PayPalRiskFilterDetailsType, Filters)
QV_GENERATED_TYPE(PayPalRiskFilterListType, BWGeneratedObject, riskFilterListType, QV_FIELDS_PayPalRiskFilterListType)

#define QV_FIELDS_PayPalFMFDetailsType(X) \
    X(OBJECT, acceptFilters, AcceptFilters, PayPalRiskFilterListType) \
    X(OBJECT, pendingFilters, PendingFilters, PayPalRiskFilterListType) \
    X(OBJECT, denyFilters, DenyFilters, PayPalRiskFilterListType) \
    X(OBJECT, reportFilters, ReportFilters, PayPalRiskFilterListType)
QV_GENERATED_TYPE(PayPalFMFDetailsType, BWGeneratedObject, fMFDetailsType, QV_FIELDS_PayPalFMFDetailsType)

#define QV_FIELDS_PayPalInstrumentDetailsType(X) \
    X(TEXT, instrumentCategory, InstrumentCategory) \
    X(TEXT, instrumentID, InstrumentID)
QV_GENERATED_TYPE(PayPalInstrumentDetailsType, BWGeneratedObject, instrumentDetailsType, QV_FIELDS_PayPalInstrumentDetailsType)

#define QV_FIELDS_PayPalInvoiceItemType(X) \
    X(TEXT, name, Name) \
    X(TEXT_SPECIAL, itemDescription, ItemDescription, "Description") \
    X(TEXT, eAN, EAN) \
    X(TEXT, sKU, SKU) \
    X(TEXT, returnPolicyIdentifier, ReturnPolicyIdentifier) \
    X(OBJECT, price, Price, PayPalBasicAmountType) \
    X(OBJECT, itemPrice, ItemPrice, PayPalBasicAmountType) \
    X(DOUBLE, itemCountRef, ItemCountRef, itemCount, ItemCount) \
    X(TEXT, itemCountUnit, ItemCountUnit) \
    X(BOOL, taxableRef, TaxableRef, taxable, Taxable) \
    X(DOUBLE, taxRateRef, TaxRateRef, taxRate, TaxRate) \
    X(BOOL, reimbursableRef, ReimbursableRef, reimbursable, Reimbursable) \
    X(TEXT, mPN, MPN) \
    X(TEXT, iSBN, ISBN) \
    X(TEXT, pLU, PLU) \
    X(TEXT, modelNumber, ModelNumber) \
    X(TEXT, styleNumber, StyleNumber) \
    X(LIST, discounts, Discounts, PayPalDiscountType, Discount) \
    X(LIST, additionalFeess, AdditionalFeess, PayPalAdditionalFeeType, AdditionalFees)
QV_GENERATED_TYPE(PayPalInvoiceItemType, BWGeneratedObject, invoiceItemType, QV_FIELDS_PayPalInvoiceItemType)

#define QV_FIELDS_PayPalTupleType(X) \
    X(TEXT, key, Key) \
    X(TEXT, value, Value)
QV_GENERATED_TYPE(PayPalTupleType, BWGeneratedObject, tupleType, QV_FIELDS_PayPalTupleType)

#define QV_FIELDS_PayPalMerchantDataType(X) \
    X(LIST, merchantDataTuples, MerchantDataTuples, PayPalTupleType, MerchantDataTuple)
QV_GENERATED_TYPE(PayPalMerchantDataType, BWGeneratedObject, merchantDataType, QV_FIELDS_PayPalMerchantDataType)

#define QV_FIELDS_PayPalMerchantStoreDetailsType(X) \
    X(TEXT, storeID, StoreID) \
    X(TEXT, terminalID, TerminalID)
QV_GENERATED_TYPE(PayPalMerchantStoreDetailsType, BWGeneratedObject, merchantStoreDetailsType, QV_FIELDS_PayPalMerchantStoreDetailsType)

#define QV_FIELDS_PayPalOfferCouponInfoType(X) \
    X(TEXT, type, Type) \
    X(TEXT, iD, ID) \
    X(TEXT, amount, Amount) \
    X(TEXT, amountCurrency, AmountCurrency)
QV_GENERATED_TYPE(PayPalOfferCouponInfoType, BWGeneratedObject, offerCouponInfoType, QV_FIELDS_PayPalOfferCouponInfoType)

#define QV_FIELDS_PayPalOfferDetailsType(X) \
    X(TEXT, offerCode, OfferCode) \
    X(OBJECT, bMLOfferInfo, BMLOfferInfo, PayPalBMLOfferInfoType)
QV_GENERATED_TYPE(PayPalOfferDetailsType, BWGeneratedObject, offerDetailsType, QV_FIELDS_PayPalOfferDetailsType)

#define QV_FIELDS_PayPalOptionType(X) \
    X(TEXT_ATTR, name, Name) \
    X(TEXT_ATTR, value, Value)
QV_GENERATED_TYPE(PayPalOptionType, BWGeneratedObject, optionType, QV_FIELDS_PayPalOptionType)

#define QV_FIELDS_PayPalPersonNameType(X) \
    X(TEXT, salutation, Salutation) \
    X(TEXT, firstName, FirstName) \
    X(TEXT, middleName, MiddleName) \
    X(TEXT, lastName, LastName) \
    X(TEXT, suffix, Suffix)
QV_GENERATED_TYPE(PayPalPersonNameType, BWGeneratedObject, personNameType, QV_FIELDS_PayPalPersonNameType)

#define QV_FIELDS_PayPalTaxIdDetailsType(X) \
    X(TEXT, taxIdType, TaxIdType) \
    X(TEXT, taxId, TaxId)
QV_GENERATED_TYPE(PayPalTaxIdDetailsType, BWGeneratedObject, taxIdDetailsType, QV_FIELDS_PayPalTaxIdDetailsType)

#define QV_FIELDS_PayPalWalletItemsType(X) \
    X(TEXT, type, Type) \
    X(TEXT, id, Id) \
    X(TEXT_SPECIAL, itemsDescription, ItemsDescription, "Description")
QV_GENERATED_TYPE(PayPalWalletItemsType, BWGeneratedObject, walletItemsType, QV_FIELDS_PayPalWalletItemsType)

#define QV_FIELDS_PayPalPayerInfoType(X) \
    X(TEXT, payer, Payer) \
    X(TEXT, payerID, PayerID) \
    X(TEXT, payerStatus, PayerStatus) \
    X(OBJECT, payerName, PayerName, PayPalPersonNameType) \
    X(TEXT, payerCountry, PayerCountry) \
    X(TEXT, payerBusiness, PayerBusiness) \
    X(OBJECT, address, Address, PayPalAddressType) \
    X(TEXT, contactPhone, ContactPhone) \
    X(OBJECT, taxIdDetails, TaxIdDetails, PayPalTaxIdDetailsType) \
    X(OBJECT, enhancedPayerInfo, EnhancedPayerInfo, PayPalEnhancedPayerInfoType) \
    X(LIST, walletItemss, WalletItemss, PayPalWalletItemsType, WalletItems)
QV_GENERATED_TYPE(PayPalPayerInfoType, BWGeneratedObject, payerInfoType, QV_FIELDS_PayPalPayerInfoType)

#define QV_FIELDS_PayPalSellerDetailsType(X) \
    X(TEXT, sellerId, SellerId) \
    X(TEXT, sellerUserName, SellerUserName) \
    X(DATE, sellerRegistrationDate, SellerRegistrationDate) \
    X(TEXT, payPalAccountID, PayPalAccountID) \
    X(TEXT, secureMerchantAccountID, SecureMerchantAccountID)
QV_GENERATED_TYPE(PayPalSellerDetailsType, BWGeneratedObject, sellerDetailsType, QV_FIELDS_PayPalSellerDetailsType)

#define QV_FIELDS_PayPalPaymentInfoType(X) \
    X(TEXT, transactionID, TransactionID) \
    X(TEXT, ebayTransactionID, EbayTransactionID) \
    X(TEXT, parentTransactionID, ParentTransactionID) \
    X(TEXT, receiptID, ReceiptID) \
    X(TEXT, transactionType, TransactionType) \
    X(TEXT, paymentType, PaymentType) \
    X(TEXT, refundSourceCodeType, RefundSourceCodeType) \
    X(DATE, expectedeCheckClearDate, ExpectedeCheckClearDate) \
    X(DATE, paymentDate, PaymentDate) \
    X(OBJECT, grossAmount, GrossAmount, PayPalBasicAmountType) \
    X(OBJECT, feeAmount, FeeAmount, PayPalBasicAmountType) \
    X(OBJECT, settlementFeeAmount, SettlementFeeAmount, PayPalBasicAmountType) \
    X(OBJECT, financingFeeAmount, FinancingFeeAmount, PayPalBasicAmountType) \
    X(OBJECT, financingTotalCost, FinancingTotalCost, PayPalBasicAmountType) \
    X(OBJECT, financingMonthlyPayment, FinancingMonthlyPayment, PayPalBasicAmountType) \
    X(TEXT, financingTerm, FinancingTerm) \
    X(TEXT, isFinancing, IsFinancing) \
    X(OBJECT, financingDiscountAmount, FinancingDiscountAmount, PayPalBasicAmountType) \
    X(OBJECT, regularTakeFeeAmount, RegularTakeFeeAmount, PayPalBasicAmountType) \
    X(OBJECT, settleAmount, SettleAmount, PayPalBasicAmountType) \
    X(OBJECT, taxAmount, TaxAmount, PayPalBasicAmountType) \
    X(TEXT, exchangeRate, ExchangeRate) \
    X(TEXT, paymentStatus, PaymentStatus) \
    X(TEXT, pendingReason, PendingReason) \
    X(TEXT, reasonCode, ReasonCode) \
    X(TEXT, holdDecision, HoldDecision) \
    X(TEXT, shippingMethod, ShippingMethod) \
    X(TEXT, protectionEligibility, ProtectionEligibility) \
    X(TEXT, protectionEligibilityType, ProtectionEligibilityType) \
    X(TEXT, receiptReferenceNumber, ReceiptReferenceNumber) \
    X(TEXT, pOSTransactionType, POSTransactionType) \
    X(TEXT, shipAmount, ShipAmount) \
    X(TEXT, shipHandleAmount, ShipHandleAmount) \
    X(TEXT, shipDiscount, ShipDiscount) \
    X(TEXT, insuranceAmount, InsuranceAmount) \
    X(TEXT, subject, Subject) \
    X(TEXT, storeID, StoreID) \
    X(TEXT, terminalID, TerminalID) \
    X(OBJECT, sellerDetails, SellerDetails, PayPalSellerDetailsType) \
    X(TEXT, paymentRequestID, PaymentRequestID) \
    X(OBJECT, fMFDetails, FMFDetails, PayPalFMFDetailsType) \
    X(OBJECT, enhancedPaymentInfo, EnhancedPaymentInfo, PayPalEnhancedPaymentInfoType) \
    X(OBJECT, paymentError, PaymentError, PayPalErrorType) \
    X(OBJECT, instrumentDetails, InstrumentDetails, PayPalInstrumentDetailsType) \
    X(OBJECT, offerDetails, OfferDetails, PayPalOfferDetailsType) \
    X(TEXT, binEligibility, BinEligibility) \
    X(TEXT, softDescriptor, SoftDescriptor) \
    X(TEXT, softDescriptorCity, SoftDescriptorCity)
QV_GENERATED_TYPE(PayPalPaymentInfoType, BWGeneratedObject, paymentInfoType, QV_FIELDS_PayPalPaymentInfoType)

#define QV_FIELDS_PayPalPaymentItemType(X) \
    X(TEXT, ebayItemTxnId, EbayItemTxnId) \
    X(TEXT, name, Name) \
    X(TEXT, number, Number) \
    X(TEXT, quantity, Quantity) \
    X(TEXT, salesTax, SalesTax) \
    X(TEXT, shippingAmount, ShippingAmount) \
    X(TEXT, handlingAmount, HandlingAmount) \
    X(OBJECT, invoiceItemDetails, InvoiceItemDetails, PayPalInvoiceItemType) \
    X(TEXT, couponID, CouponID) \
    X(TEXT, couponAmount, CouponAmount) \
    X(TEXT, couponAmountCurrency, CouponAmountCurrency) \
    X(TEXT, loyaltyCardDiscountAmount, LoyaltyCardDiscountAmount) \
    X(TEXT, loyaltyCardDiscountCurrency, LoyaltyCardDiscountCurrency) \
    X(OBJECT, amount, Amount, PayPalBasicAmountType) \
    X(LIST, optionss, Optionss, PayPalOptionType, Options)
QV_GENERATED_TYPE(PayPalPaymentItemType, BWGeneratedObject, paymentItemType, QV_FIELDS_PayPalPaymentItemType)

#define QV_FIELDS_PayPalSubscriptionTermsType(X) \
    X(TEXT_ATTR_SPECIAL, period, Period, "period") \
    X(OBJECT, amount, Amount, PayPalBasicAmountType)
QV_GENERATED_TYPE(PayPalSubscriptionTermsType, BWGeneratedObject, subscriptionTermsType, QV_FIELDS_PayPalSubscriptionTermsType)

#define QV_FIELDS_PayPalSubscriptionInfoType(X) \
    X(TEXT_ATTR_SPECIAL, reattempt, Reattempt, "reattempt") \
    X(TEXT_ATTR_SPECIAL, recurring, Recurring, "recurring") \
    X(TEXT, subscriptionID, SubscriptionID) \
    X(DATE, subscriptionDate, SubscriptionDate) \
    X(DATE, effectiveDate, EffectiveDate) \
    X(DATE, retryTime, RetryTime) \
    X(TEXT, username, Username) \
    X(TEXT, password, Password) \
    X(TEXT, recurrences, Recurrences) \
    X(LIST, termss, Termss, PayPalSubscriptionTermsType, Terms)
QV_GENERATED_TYPE(PayPalSubscriptionInfoType, BWGeneratedObject, subscriptionInfoType, QV_FIELDS_PayPalSubscriptionInfoType)

#define QV_FIELDS_PayPalPaymentItemInfoType(X) \
    X(TEXT, invoiceID, InvoiceID) \
    X(TEXT, custom, Custom) \
    X(TEXT, memo, Memo) \
    X(TEXT, salesTax, SalesTax) \
    X(OBJECT, subscription, Subscription, PayPalSubscriptionInfoType) \
    X(OBJECT, auction, Auction, PayPalAuctionInfoType) \
    X(LIST, paymentItems, PaymentItems, PayPalPaymentItemType, PaymentItem)
QV_GENERATED_TYPE(PayPalPaymentItemInfoType, BWGeneratedObject, paymentItemInfoType, QV_FIELDS_PayPalPaymentItemInfoType)

#define QV_FIELDS_PayPalPaymentTransactionSearchResultType(X) \
    X(DATE, timestamp, Timestamp) \
    X(TEXT, timezone, Timezone) \
    X(TEXT, type, Type) \
    X(TEXT, payer, Payer) \
    X(TEXT, payerDisplayName, PayerDisplayName) \
    X(TEXT, transactionID, TransactionID) \
    X(TEXT, status, Status) \
    X(OBJECT, grossAmount, GrossAmount, PayPalBasicAmountType) \
    X(OBJECT, feeAmount, FeeAmount, PayPalBasicAmountType) \
    X(OBJECT, netAmount, NetAmount, PayPalBasicAmountType)
QV_GENERATED_TYPE(PayPalPaymentTransactionSearchResultType, BWGeneratedObject, paymentTransactionSearchResultType, QV_FIELDS_PayPalPaymentTransactionSearchResultType)

#define QV_FIELDS_PayPalReceiverInfoType(X) \
    X(TEXT, business, Business) \
    X(TEXT, receiver, Receiver) \
    X(TEXT, receiverID, ReceiverID)
QV_GENERATED_TYPE(PayPalReceiverInfoType, BWGeneratedObject, receiverInfoType, QV_FIELDS_PayPalReceiverInfoType)

#define QV_FIELDS_PayPalUserSelectedOptionType(X) \
    X(TEXT, shippingCalculationMode, ShippingCalculationMode) \
    X(TEXT, insuranceOptionSelected, InsuranceOptionSelected) \
    X(TEXT, shippingOptionIsDefault, ShippingOptionIsDefault) \
    X(OBJECT, shippingOptionAmount, ShippingOptionAmount, PayPalBasicAmountType) \
    X(TEXT, shippingOptionName, ShippingOptionName) \
    X(TEXT, scheduledShippingDate, ScheduledShippingDate) \
    X(TEXT, scheduledShippingPeriod, ScheduledShippingPeriod)
QV_GENERATED_TYPE(PayPalUserSelectedOptionType, BWGeneratedObject, userSelectedOptionType, QV_FIELDS_PayPalUserSelectedOptionType)

#define QV_FIELDS_PayPalPaymentTransactionType(X) \
    X(OBJECT, receiverInfo, ReceiverInfo, PayPalReceiverInfoType) \
    X(OBJECT, payerInfo, PayerInfo, PayPalPayerInfoType) \
    X(TEXT, tPLReferenceID, TPLReferenceID) \
    X(OBJECT, paymentInfo, PaymentInfo, PayPalPaymentInfoType) \
    X(OBJECT, paymentItemInfo, PaymentItemInfo, PayPalPaymentItemInfoType) \
    X(OBJECT, offerCouponInfo, OfferCouponInfo, PayPalOfferCouponInfoType) \
    X(OBJECT, secondaryAddress, SecondaryAddress, PayPalAddressType) \
    X(OBJECT, userSelectedOptions, UserSelectedOptions, PayPalUserSelectedOptionType) \
    X(TEXT, giftMessage, GiftMessage) \
    X(TEXT, giftReceipt, GiftReceipt) \
    X(TEXT, giftWrapName, GiftWrapName) \
    X(OBJECT, giftWrapAmount, GiftWrapAmount, PayPalBasicAmountType) \
    X(TEXT, buyerEmailOptIn, BuyerEmailOptIn) \
    X(TEXT, surveyQuestion, SurveyQuestion) \
    X(TEXT_LIST, surveyChoiceSelecteds, SurveyChoiceSelecteds, "text", SurveyChoiceSelected)
QV_GENERATED_TYPE(PayPalPaymentTransactionType, BWGeneratedObject, paymentTransactionType, QV_FIELDS_PayPalPaymentTransactionType)

#define QV_FIELDS_PayPalRefundInfoType(X) \
    X(TEXT, refundStatus, RefundStatus) \
    X(TEXT, pendingReason, PendingReason)
QV_GENERATED_TYPE(PayPalRefundInfoType, BWGeneratedObject, refundInfoType, QV_FIELDS_PayPalRefundInfoType)

#define QV_FIELDS_PayPalThreeDSecureRequestType(X) \
    X(TEXT, eci3ds, Eci3ds) \
    X(TEXT, cavv, Cavv) \
    X(TEXT, xid, Xid) \
    X(TEXT, mpiVendor3ds, MpiVendor3ds) \
    X(TEXT, authStatus3ds, AuthStatus3ds)
QV_GENERATED_TYPE(PayPalThreeDSecureRequestType, BWGeneratedObject, threeDSecureRequestType, QV_FIELDS_PayPalThreeDSecureRequestType)

#define QV_FIELDS_PayPalThreeDSecureResponseType(X) \
    X(TEXT, vpas, Vpas) \
    X(TEXT, eciSubmitted3DS, EciSubmitted3DS)
QV_GENERATED_TYPE(PayPalThreeDSecureResponseType, BWGeneratedObject, threeDSecureResponseType, QV_FIELDS_PayPalThreeDSecureResponseType)

#define QV_FIELDS_PayPalThreeDSecureInfoType(X) \
    X(OBJECT, threeDSecureRequest, ThreeDSecureRequest, PayPalThreeDSecureRequestType) \
    X(OBJECT, threeDSecureResponse, ThreeDSecureResponse, PayPalThreeDSecureResponseType)
QV_GENERATED_TYPE(PayPalThreeDSecureInfoType, BWGeneratedObject, threeDSecureInfoType, QV_FIELDS_PayPalThreeDSecureInfoType)

// The amount's text without thousands separators, as a single-precision number (0 when not numeric).
float floatValue(const PayPalBasicAmountType& amount);
