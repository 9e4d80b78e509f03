// The declaration records of the PayPal types: namespace, root element name and naming hooks.
#include "soap/paypal_types/PayPalOperationTypes.h"

namespace {
// These four strings are XML namespace names, which are compared character by character: a change
// of case, a missing colon or a trailing space makes a different namespace. They are constexpr
// arrays with static storage, so a pointer to one stays valid for the whole run. This one serves
// the shared building blocks, among them PayPalAbstractRequestType and PayPalAbstractResponseType,
// from which the operation messages derive.
constexpr char kEBL[] = "urn:ebay:apis:eBLBaseComponents";
// Used by one row only, PayPalBasicAmountType. An amount therefore belongs to a different
// namespace from the kEBL types around it, and moving its row to kEBL for uniformity would change
// its qualified name.
constexpr char kCC[] = "urn:ebay:apis:CoreComponentTypes";
// Used by the two enhanced-data rows, PayPalEnhancedPayerInfoType and
// PayPalEnhancedPaymentInfoType. The other payer and payment rows, such as PayPalPayerInfoType and
// PayPalPaymentInfoType, stay in kEBL, so the similar names are no guide to the namespace.
constexpr char kED[] = "urn:ebay:apis:EnhancedDataTypes";
// Spelled with "api" where the three above have "apis"; the difference is part of the name and
// must stay. The concrete request and response messages use it, although their abstract bases are
// declared in kEBL, so a message and the base it inherits from name different namespaces.
// PayPalMassPayRequestItemType is here too, but as a part of a message: it derives from
// BWGeneratedObject and has no root element name.
constexpr char kAPI[] = "urn:ebay:api:PayPalAPI";
} // namespace

// Each row gives the type, its base, its field list, its namespace, its root element name and two
// flags. The root name is nullptr except for the operation messages and
// PayPalCustomSecurityHeaderType. For a message it is the type name without "PayPal" and "Type",
// as PayPalGetBalanceRequestType gives "GetBalanceRequest"; the security header breaks that
// pattern with "RequesterCredentials". The flags are true, false except in two rows: this one has
// false, true and PayPalOptionType has false, false. Check them when copying a row. A new request
// names PayPalAbstractRequestType as its base, a new response PayPalAbstractResponseType.
QV_DEFINE_GENERATED_TYPE(PayPalBasicAmountType, BWGeneratedObject, QV_FIELDS_PayPalBasicAmountType, kCC, nullptr, false, true)
QV_DEFINE_GENERATED_TYPE(PayPalAdditionalFeeType, BWGeneratedObject, QV_FIELDS_PayPalAdditionalFeeType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalAddressType, BWGeneratedObject, QV_FIELDS_PayPalAddressType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalAuctionInfoType, BWGeneratedObject, QV_FIELDS_PayPalAuctionInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalBMLOfferInfoType, BWGeneratedObject, QV_FIELDS_PayPalBMLOfferInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalUserIdPasswordType, BWGeneratedObject, QV_FIELDS_PayPalUserIdPasswordType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalCustomSecurityHeaderType, BWGeneratedObject, QV_FIELDS_PayPalCustomSecurityHeaderType, kEBL, "RequesterCredentials", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalDiscountType, BWGeneratedObject, QV_FIELDS_PayPalDiscountType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalEnhancedPayerInfoType, BWGeneratedObject, QV_FIELDS_PayPalEnhancedPayerInfoType, kED, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalEnhancedPaymentInfoType, BWGeneratedObject, QV_FIELDS_PayPalEnhancedPaymentInfoType, kED, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalErrorParameterType, BWGeneratedObject, QV_FIELDS_PayPalErrorParameterType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalErrorType, BWGeneratedObject, QV_FIELDS_PayPalErrorType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalRiskFilterDetailsType, BWGeneratedObject, QV_FIELDS_PayPalRiskFilterDetailsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalRiskFilterListType, BWGeneratedObject, QV_FIELDS_PayPalRiskFilterListType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalFMFDetailsType, BWGeneratedObject, QV_FIELDS_PayPalFMFDetailsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalInstrumentDetailsType, BWGeneratedObject, QV_FIELDS_PayPalInstrumentDetailsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalInvoiceItemType, BWGeneratedObject, QV_FIELDS_PayPalInvoiceItemType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalTupleType, BWGeneratedObject, QV_FIELDS_PayPalTupleType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalMerchantDataType, BWGeneratedObject, QV_FIELDS_PayPalMerchantDataType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalMerchantStoreDetailsType, BWGeneratedObject, QV_FIELDS_PayPalMerchantStoreDetailsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalOfferCouponInfoType, BWGeneratedObject, QV_FIELDS_PayPalOfferCouponInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalOfferDetailsType, BWGeneratedObject, QV_FIELDS_PayPalOfferDetailsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalOptionType, BWGeneratedObject, QV_FIELDS_PayPalOptionType, kEBL, nullptr, false, false)
QV_DEFINE_GENERATED_TYPE(PayPalPersonNameType, BWGeneratedObject, QV_FIELDS_PayPalPersonNameType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalTaxIdDetailsType, BWGeneratedObject, QV_FIELDS_PayPalTaxIdDetailsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalWalletItemsType, BWGeneratedObject, QV_FIELDS_PayPalWalletItemsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalPayerInfoType, BWGeneratedObject, QV_FIELDS_PayPalPayerInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalSellerDetailsType, BWGeneratedObject, QV_FIELDS_PayPalSellerDetailsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalPaymentInfoType, BWGeneratedObject, QV_FIELDS_PayPalPaymentInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalPaymentItemType, BWGeneratedObject, QV_FIELDS_PayPalPaymentItemType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalSubscriptionTermsType, BWGeneratedObject, QV_FIELDS_PayPalSubscriptionTermsType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalSubscriptionInfoType, BWGeneratedObject, QV_FIELDS_PayPalSubscriptionInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalPaymentItemInfoType, BWGeneratedObject, QV_FIELDS_PayPalPaymentItemInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalPaymentTransactionSearchResultType, BWGeneratedObject, QV_FIELDS_PayPalPaymentTransactionSearchResultType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalReceiverInfoType, BWGeneratedObject, QV_FIELDS_PayPalReceiverInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalUserSelectedOptionType, BWGeneratedObject, QV_FIELDS_PayPalUserSelectedOptionType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalPaymentTransactionType, BWGeneratedObject, QV_FIELDS_PayPalPaymentTransactionType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalRefundInfoType, BWGeneratedObject, QV_FIELDS_PayPalRefundInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalThreeDSecureRequestType, BWGeneratedObject, QV_FIELDS_PayPalThreeDSecureRequestType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalThreeDSecureResponseType, BWGeneratedObject, QV_FIELDS_PayPalThreeDSecureResponseType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalThreeDSecureInfoType, BWGeneratedObject, QV_FIELDS_PayPalThreeDSecureInfoType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalAbstractRequestType, BWGeneratedObject, QV_FIELDS_PayPalAbstractRequestType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalAbstractResponseType, BWGeneratedObject, QV_FIELDS_PayPalAbstractResponseType, kEBL, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalTransactionSearchRequestType, PayPalAbstractRequestType, QV_FIELDS_PayPalTransactionSearchRequestType, kAPI, "TransactionSearchRequest", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalTransactionSearchResponseType, PayPalAbstractResponseType, QV_FIELDS_PayPalTransactionSearchResponseType, kAPI, "TransactionSearchResponse", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalGetTransactionDetailsRequestType, PayPalAbstractRequestType, QV_FIELDS_PayPalGetTransactionDetailsRequestType, kAPI, "GetTransactionDetailsRequest", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalGetTransactionDetailsResponseType, PayPalAbstractResponseType, QV_FIELDS_PayPalGetTransactionDetailsResponseType, kAPI, "GetTransactionDetailsResponse", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalGetBalanceRequestType, PayPalAbstractRequestType, QV_FIELDS_PayPalGetBalanceRequestType, kAPI, "GetBalanceRequest", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalGetBalanceResponseType, PayPalAbstractResponseType, QV_FIELDS_PayPalGetBalanceResponseType, kAPI, "GetBalanceResponse", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalGetPalDetailsRequestType, PayPalAbstractRequestType, QV_FIELDS_PayPalGetPalDetailsRequestType, kAPI, "GetPalDetailsRequest", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalGetPalDetailsResponseType, PayPalAbstractResponseType, QV_FIELDS_PayPalGetPalDetailsResponseType, kAPI, "GetPalDetailsResponse", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalRefundTransactionRequestType, PayPalAbstractRequestType, QV_FIELDS_PayPalRefundTransactionRequestType, kAPI, "RefundTransactionRequest", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalRefundTransactionResponseType, PayPalAbstractResponseType, QV_FIELDS_PayPalRefundTransactionResponseType, kAPI, "RefundTransactionResponse", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalMassPayRequestItemType, BWGeneratedObject, QV_FIELDS_PayPalMassPayRequestItemType, kAPI, nullptr, true, false)
QV_DEFINE_GENERATED_TYPE(PayPalMassPayRequestType, PayPalAbstractRequestType, QV_FIELDS_PayPalMassPayRequestType, kAPI, "MassPayRequest", true, false)
QV_DEFINE_GENERATED_TYPE(PayPalMassPayResponseType, PayPalAbstractResponseType, QV_FIELDS_PayPalMassPayResponseType, kAPI, "MassPayResponse", true, false)

float floatValue(const PayPalBasicAmountType& amount)
{
    // A local copy, because the next step edits the text in place; the amount object is const and
    // keeps its own text, commas included. Only the contents are read, so the result carries no
    // currency, and a caller that adds or compares amounts must check that the currencies match.
    QString text = amount.contents();
    // Every comma goes, wherever it stands, so it counts as a grouping mark and the point as the
    // decimal sign: "1,234,567.89" becomes "1234567.89". Text with a decimal comma does not fit
    // this rule, since "12,50" would turn into "1250".
    text.remove(QLatin1Char(','));
    // Parsed as a double, then narrowed to float, which holds about seven significant digits. The
    // text "1234567.89" comes back as 1234567.875, and above 16777216 not even every whole number
    // can be held. Where exact cents matter, work from the text instead. Empty text has no case of
    // its own here; doubleFromText decides what it yields.
    return float(BWGeneratedObject::doubleFromText(text));
}
