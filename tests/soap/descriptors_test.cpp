// The descriptor tables derived from the type declarations, pinned against PayPal's field tables,
// and the runtime's lookups, hooks and number views.
#include "soap/paypal_types/PayPalOperationTypes.h"

#include "platform/Assert.h"

#include <gtest/gtest.h>

namespace {

// One entry per descriptor: "xmlName=name:type[multiType]" plus "@" for an attribute, "!" for a boolean.
QString describe(const BWDescriptorTable& table)
{
    // Descriptors are rendered in table order, so comparing the resulting text checks the order of
    // the fields as well as their content.
    QStringList parts;
    for (const BWPropertyDescriptor& d : table) {
        // The XML name comes first and the property name second. A plain text field reads
        // "Ack=ack:text", and an object field has the class name as its type, as in
        // "Amount=amount:PayPalBasicAmountType".
        QString s = d.xmlName + QLatin1Char('=') + d.name + QLatin1Char(':') + d.type;
        // A list has the type "list" and keeps its item type separately, so both are printed:
        // "Errors=errorss:list[PayPalErrorType]".
        if (d.multi)
            s += QLatin1Char('[') + d.multiType + QLatin1Char(']');
        if (d.attribute)
            s += QLatin1Char('@');
        // Booleans are stored with the type "number", so this mark is what tells
        // "Taxable=taxable:number!" from a true number such as "ItemCount=itemCount:number".
        if (d.isBool)
            s += QLatin1Char('!');
        parts.append(s);
    }
    // The separator is a single space and none of the parts contains one, so a pinned string
    // splits cleanly into fields. A table without descriptors gives an empty string.
    return parts.join(QLatin1Char(' '));
}

// Pairs a type with the exact text that describe() must produce for it.
struct Pin {
    // A function pointer rather than a reference to the type info, so building the array does not
    // call staticType(). The call is made inside the test.
    const BWTypeInfo& (*type)();
    // Compared as a whole string, so spacing, field order and the trailing marks all count.
    const char* descriptors;
};

// One row per type. A derived type's row repeats its supertype's fields before its own, so a field
// added to PayPalAbstractRequestType or PayPalAbstractResponseType changes the row of every
// request or response type below it. List properties are named after their element with an "s"
// added, even where the element is already plural: "DetailLevel" gives detailLevels and "Errors"
// gives errorss. Four types map the element "Description" to a longer property name, such as
// discountDescription or itemsDescription.
const Pin kPins[] = {
    {&PayPalAbstractRequestType::staticType, "ErrorLanguage=errorLanguage:text Version=version:text DetailLevel=detailLevels:list[PayPalDetailLevelCodeType]"},
    {&PayPalAbstractResponseType::staticType, "Timestamp=timestamp:date Ack=ack:text CorrelationID=correlationID:text Version=version:text Build=build:text Errors=errorss:list[PayPalErrorType]"},
    {&PayPalAdditionalFeeType::staticType, "Type=type:text Amount=amount:PayPalBasicAmountType"},
    {&PayPalAddressType::staticType, "Name=name:text Street1=street1:text Street2=street2:text CityName=cityName:text StateOrProvince=stateOrProvince:text Country=country:text CountryName=countryName:text Phone=phone:text PostalCode=postalCode:text AddressID=addressID:text AddressOwner=addressOwner:text ExternalAddressID=externalAddressID:text InternationalName=internationalName:text InternationalStateAndCity=internationalStateAndCity:text InternationalStreet=internationalStreet:text AddressStatus=addressStatus:text AddressNormalizationStatus=addressNormalizationStatus:text"},
    {&PayPalAuctionInfoType::staticType, "multiItem=multiItem:text@ BuyerID=buyerID:text ClosingDate=closingDate:date"},
    {&PayPalBMLOfferInfoType::staticType, "OfferTrackingID=offerTrackingID:text"},
    {&PayPalBasicAmountType::staticType, "currencyID=currencyID:text@ contents=contents:text"},
    {&PayPalCustomSecurityHeaderType::staticType, "eBayAuthToken=eBayAuthToken:text HardExpirationWarning=hardExpirationWarning:text Credentials=credentials:PayPalUserIdPasswordType"},
    {&PayPalDiscountType::staticType, "Name=name:text Description=discountDescription:text Amount=amount:PayPalBasicAmountType RedeemedOfferType=redeemedOfferType:text RedeemedOfferID=redeemedOfferID:text"},
    {&PayPalEnhancedPayerInfoType::staticType, ""},
    {&PayPalEnhancedPaymentInfoType::staticType, ""},
    {&PayPalErrorParameterType::staticType, "ParamID=paramID:text@ Value=value:text"},
    {&PayPalErrorType::staticType, "ShortMessage=shortMessage:text LongMessage=longMessage:text ErrorCode=errorCode:text SeverityCode=severityCode:text ErrorParameters=errorParameterss:list[PayPalErrorParameterType]"},
    {&PayPalFMFDetailsType::staticType, "AcceptFilters=acceptFilters:PayPalRiskFilterListType PendingFilters=pendingFilters:PayPalRiskFilterListType DenyFilters=denyFilters:PayPalRiskFilterListType ReportFilters=reportFilters:PayPalRiskFilterListType"},
    {&PayPalGetBalanceRequestType::staticType, "ErrorLanguage=errorLanguage:text Version=version:text DetailLevel=detailLevels:list[PayPalDetailLevelCodeType] ReturnAllCurrencies=returnAllCurrencies:text"},
    {&PayPalGetBalanceResponseType::staticType, "Timestamp=timestamp:date Ack=ack:text CorrelationID=correlationID:text Version=version:text Build=build:text Errors=errorss:list[PayPalErrorType] Balance=balance:PayPalBasicAmountType BalanceTimeStamp=balanceTimeStamp:date BalanceHoldings=balanceHoldingss:list[PayPalBasicAmountType]"},
    {&PayPalGetPalDetailsRequestType::staticType, "ErrorLanguage=errorLanguage:text Version=version:text DetailLevel=detailLevels:list[PayPalDetailLevelCodeType]"},
    {&PayPalGetPalDetailsResponseType::staticType, "Timestamp=timestamp:date Ack=ack:text CorrelationID=correlationID:text Version=version:text Build=build:text Errors=errorss:list[PayPalErrorType] Pal=pal:text Locale=locale:text"},
    {&PayPalGetTransactionDetailsRequestType::staticType, "ErrorLanguage=errorLanguage:text Version=version:text DetailLevel=detailLevels:list[PayPalDetailLevelCodeType] TransactionID=transactionID:text"},
    {&PayPalGetTransactionDetailsResponseType::staticType, "Timestamp=timestamp:date Ack=ack:text CorrelationID=correlationID:text Version=version:text Build=build:text Errors=errorss:list[PayPalErrorType] PaymentTransactionDetails=paymentTransactionDetails:PayPalPaymentTransactionType ThreeDSecureDetails=threeDSecureDetails:PayPalThreeDSecureInfoType"},
    {&PayPalInstrumentDetailsType::staticType, "InstrumentCategory=instrumentCategory:text InstrumentID=instrumentID:text"},
    {&PayPalInvoiceItemType::staticType, "Name=name:text Description=itemDescription:text EAN=eAN:text SKU=sKU:text ReturnPolicyIdentifier=returnPolicyIdentifier:text Price=price:PayPalBasicAmountType ItemPrice=itemPrice:PayPalBasicAmountType ItemCount=itemCount:number ItemCountUnit=itemCountUnit:text Taxable=taxable:number! TaxRate=taxRate:number Reimbursable=reimbursable:number! MPN=mPN:text ISBN=iSBN:text PLU=pLU:text ModelNumber=modelNumber:text StyleNumber=styleNumber:text Discount=discounts:list[PayPalDiscountType] AdditionalFees=additionalFeess:list[PayPalAdditionalFeeType]"},
    {&PayPalMassPayRequestItemType::staticType, "ReceiverEmail=receiverEmail:text ReceiverPhone=receiverPhone:text ReceiverID=receiverID:text Amount=amount:PayPalBasicAmountType UniqueId=uniqueId:text Note=note:text"},
    {&PayPalMassPayRequestType::staticType, "ErrorLanguage=errorLanguage:text Version=version:text DetailLevel=detailLevels:list[PayPalDetailLevelCodeType] EmailSubject=emailSubject:text ReceiverType=receiverType:text ButtonSource=buttonSource:text MassPayItem=massPayItems:list[PayPalMassPayRequestItemType]"},
    {&PayPalMassPayResponseType::staticType, "Timestamp=timestamp:date Ack=ack:text CorrelationID=correlationID:text Version=version:text Build=build:text Errors=errorss:list[PayPalErrorType]"},
    {&PayPalMerchantDataType::staticType, "MerchantDataTuple=merchantDataTuples:list[PayPalTupleType]"},
    {&PayPalMerchantStoreDetailsType::staticType, "StoreID=storeID:text TerminalID=terminalID:text"},
    {&PayPalOfferCouponInfoType::staticType, "Type=type:text ID=iD:text Amount=amount:text AmountCurrency=amountCurrency:text"},
    {&PayPalOfferDetailsType::staticType, "OfferCode=offerCode:text BMLOfferInfo=bMLOfferInfo:PayPalBMLOfferInfoType"},
    {&PayPalOptionType::staticType, "name=name:text@ value=value:text@"},
    {&PayPalPayerInfoType::staticType, "Payer=payer:text PayerID=payerID:text PayerStatus=payerStatus:text PayerName=payerName:PayPalPersonNameType PayerCountry=payerCountry:text PayerBusiness=payerBusiness:text Address=address:PayPalAddressType ContactPhone=contactPhone:text TaxIdDetails=taxIdDetails:PayPalTaxIdDetailsType EnhancedPayerInfo=enhancedPayerInfo:PayPalEnhancedPayerInfoType WalletItems=walletItemss:list[PayPalWalletItemsType]"},
    {&PayPalPaymentInfoType::staticType, "TransactionID=transactionID:text EbayTransactionID=ebayTransactionID:text ParentTransactionID=parentTransactionID:text ReceiptID=receiptID:text TransactionType=transactionType:text PaymentType=paymentType:text RefundSourceCodeType=refundSourceCodeType:text ExpectedeCheckClearDate=expectedeCheckClearDate:date PaymentDate=paymentDate:date GrossAmount=grossAmount:PayPalBasicAmountType FeeAmount=feeAmount:PayPalBasicAmountType SettlementFeeAmount=settlementFeeAmount:PayPalBasicAmountType FinancingFeeAmount=financingFeeAmount:PayPalBasicAmountType FinancingTotalCost=financingTotalCost:PayPalBasicAmountType FinancingMonthlyPayment=financingMonthlyPayment:PayPalBasicAmountType FinancingTerm=financingTerm:text IsFinancing=isFinancing:text FinancingDiscountAmount=financingDiscountAmount:PayPalBasicAmountType RegularTakeFeeAmount=regularTakeFeeAmount:PayPalBasicAmountType SettleAmount=settleAmount:PayPalBasicAmountType TaxAmount=taxAmount:PayPalBasicAmountType ExchangeRate=exchangeRate:text PaymentStatus=paymentStatus:text PendingReason=pendingReason:text ReasonCode=reasonCode:text HoldDecision=holdDecision:text ShippingMethod=shippingMethod:text ProtectionEligibility=protectionEligibility:text ProtectionEligibilityType=protectionEligibilityType:text ReceiptReferenceNumber=receiptReferenceNumber:text POSTransactionType=pOSTransactionType:text ShipAmount=shipAmount:text ShipHandleAmount=shipHandleAmount:text ShipDiscount=shipDiscount:text InsuranceAmount=insuranceAmount:text Subject=subject:text StoreID=storeID:text TerminalID=terminalID:text SellerDetails=sellerDetails:PayPalSellerDetailsType PaymentRequestID=paymentRequestID:text FMFDetails=fMFDetails:PayPalFMFDetailsType EnhancedPaymentInfo=enhancedPaymentInfo:PayPalEnhancedPaymentInfoType PaymentError=paymentError:PayPalErrorType InstrumentDetails=instrumentDetails:PayPalInstrumentDetailsType OfferDetails=offerDetails:PayPalOfferDetailsType BinEligibility=binEligibility:text SoftDescriptor=softDescriptor:text SoftDescriptorCity=softDescriptorCity:text"},
    {&PayPalPaymentItemInfoType::staticType, "InvoiceID=invoiceID:text Custom=custom:text Memo=memo:text SalesTax=salesTax:text Subscription=subscription:PayPalSubscriptionInfoType Auction=auction:PayPalAuctionInfoType PaymentItem=paymentItems:list[PayPalPaymentItemType]"},
    {&PayPalPaymentItemType::staticType, "EbayItemTxnId=ebayItemTxnId:text Name=name:text Number=number:text Quantity=quantity:text SalesTax=salesTax:text ShippingAmount=shippingAmount:text HandlingAmount=handlingAmount:text InvoiceItemDetails=invoiceItemDetails:PayPalInvoiceItemType CouponID=couponID:text CouponAmount=couponAmount:text CouponAmountCurrency=couponAmountCurrency:text LoyaltyCardDiscountAmount=loyaltyCardDiscountAmount:text LoyaltyCardDiscountCurrency=loyaltyCardDiscountCurrency:text Amount=amount:PayPalBasicAmountType Options=optionss:list[PayPalOptionType]"},
    {&PayPalPaymentTransactionSearchResultType::staticType, "Timestamp=timestamp:date Timezone=timezone:text Type=type:text Payer=payer:text PayerDisplayName=payerDisplayName:text TransactionID=transactionID:text Status=status:text GrossAmount=grossAmount:PayPalBasicAmountType FeeAmount=feeAmount:PayPalBasicAmountType NetAmount=netAmount:PayPalBasicAmountType"},
    {&PayPalPaymentTransactionType::staticType, "ReceiverInfo=receiverInfo:PayPalReceiverInfoType PayerInfo=payerInfo:PayPalPayerInfoType TPLReferenceID=tPLReferenceID:text PaymentInfo=paymentInfo:PayPalPaymentInfoType PaymentItemInfo=paymentItemInfo:PayPalPaymentItemInfoType OfferCouponInfo=offerCouponInfo:PayPalOfferCouponInfoType SecondaryAddress=secondaryAddress:PayPalAddressType UserSelectedOptions=userSelectedOptions:PayPalUserSelectedOptionType GiftMessage=giftMessage:text GiftReceipt=giftReceipt:text GiftWrapName=giftWrapName:text GiftWrapAmount=giftWrapAmount:PayPalBasicAmountType BuyerEmailOptIn=buyerEmailOptIn:text SurveyQuestion=surveyQuestion:text SurveyChoiceSelected=surveyChoiceSelecteds:list[text]"},
    {&PayPalPersonNameType::staticType, "Salutation=salutation:text FirstName=firstName:text MiddleName=middleName:text LastName=lastName:text Suffix=suffix:text"},
    {&PayPalReceiverInfoType::staticType, "Business=business:text Receiver=receiver:text ReceiverID=receiverID:text"},
    {&PayPalRefundInfoType::staticType, "RefundStatus=refundStatus:text PendingReason=pendingReason:text"},
    {&PayPalRefundTransactionRequestType::staticType, "ErrorLanguage=errorLanguage:text Version=version:text DetailLevel=detailLevels:list[PayPalDetailLevelCodeType] TransactionID=transactionID:text PayerID=payerID:text InvoiceID=invoiceID:text RefundType=refundType:text Amount=amount:PayPalBasicAmountType ShippingAmount=shippingAmount:PayPalBasicAmountType TaxAmount=taxAmount:PayPalBasicAmountType Memo=memo:text RetryUntil=retryUntil:date RefundSource=refundSource:text RefundAdvice=refundAdvice:number! MerchantStoreDetails=merchantStoreDetails:PayPalMerchantStoreDetailsType MsgSubID=msgSubID:text MerchantData=merchantData:PayPalMerchantDataType RefundItemDetails=refundItemDetailss:list[PayPalInvoiceItemType]"},
    {&PayPalRefundTransactionResponseType::staticType, "Timestamp=timestamp:date Ack=ack:text CorrelationID=correlationID:text Version=version:text Build=build:text Errors=errorss:list[PayPalErrorType] RefundTransactionID=refundTransactionID:text NetRefundAmount=netRefundAmount:PayPalBasicAmountType FeeRefundAmount=feeRefundAmount:PayPalBasicAmountType GrossRefundAmount=grossRefundAmount:PayPalBasicAmountType TotalRefundedAmount=totalRefundedAmount:PayPalBasicAmountType RefundInfo=refundInfo:PayPalRefundInfoType ReceiptData=receiptData:text MsgSubID=msgSubID:text"},
    {&PayPalRiskFilterDetailsType::staticType, "Id=id:number Name=name:text Description=filterDescription:text"},
    {&PayPalRiskFilterListType::staticType, "Filters=filterss:list[PayPalRiskFilterDetailsType]"},
    {&PayPalSellerDetailsType::staticType, "SellerId=sellerId:text SellerUserName=sellerUserName:text SellerRegistrationDate=sellerRegistrationDate:date PayPalAccountID=payPalAccountID:text SecureMerchantAccountID=secureMerchantAccountID:text"},
    {&PayPalSubscriptionInfoType::staticType, "reattempt=reattempt:text@ recurring=recurring:text@ SubscriptionID=subscriptionID:text SubscriptionDate=subscriptionDate:date EffectiveDate=effectiveDate:date RetryTime=retryTime:date Username=username:text Password=password:text Recurrences=recurrences:text Terms=termss:list[PayPalSubscriptionTermsType]"},
    {&PayPalSubscriptionTermsType::staticType, "period=period:text@ Amount=amount:PayPalBasicAmountType"},
    {&PayPalTaxIdDetailsType::staticType, "TaxIdType=taxIdType:text TaxId=taxId:text"},
    {&PayPalThreeDSecureInfoType::staticType, "ThreeDSecureRequest=threeDSecureRequest:PayPalThreeDSecureRequestType ThreeDSecureResponse=threeDSecureResponse:PayPalThreeDSecureResponseType"},
    {&PayPalThreeDSecureRequestType::staticType, "Eci3ds=eci3ds:text Cavv=cavv:text Xid=xid:text MpiVendor3ds=mpiVendor3ds:text AuthStatus3ds=authStatus3ds:text"},
    {&PayPalThreeDSecureResponseType::staticType, "Vpas=vpas:text EciSubmitted3DS=eciSubmitted3DS:text"},
    {&PayPalTransactionSearchRequestType::staticType, "ErrorLanguage=errorLanguage:text Version=version:text DetailLevel=detailLevels:list[PayPalDetailLevelCodeType] StartDate=startDate:date EndDate=endDate:date Payer=payer:text Receiver=receiver:text ReceiptID=receiptID:text TransactionID=transactionID:text ProfileID=profileID:text PayerName=payerName:PayPalPersonNameType AuctionItemNumber=auctionItemNumber:text InvoiceID=invoiceID:text CardNumber=cardNumber:text TransactionClass=transactionClass:text Amount=amount:PayPalBasicAmountType CurrencyCode=currencyCode:text Status=status:text"},
    {&PayPalTransactionSearchResponseType::staticType, "Timestamp=timestamp:date Ack=ack:text CorrelationID=correlationID:text Version=version:text Build=build:text Errors=errorss:list[PayPalErrorType] PaymentTransactions=paymentTransactionss:list[PayPalPaymentTransactionSearchResultType]"},
    {&PayPalTupleType::staticType, "Key=key:text Value=value:text"},
    {&PayPalUserIdPasswordType::staticType, "AppId=appId:text DevId=devId:text AuthCert=authCert:text Username=username:text Password=password:text Signature=signature:text Subject=subject:text AuthToken=authToken:text"},
    {&PayPalUserSelectedOptionType::staticType, "ShippingCalculationMode=shippingCalculationMode:text InsuranceOptionSelected=insuranceOptionSelected:text ShippingOptionIsDefault=shippingOptionIsDefault:text ShippingOptionAmount=shippingOptionAmount:PayPalBasicAmountType ShippingOptionName=shippingOptionName:text ScheduledShippingDate=scheduledShippingDate:text ScheduledShippingPeriod=scheduledShippingPeriod:text"},
    {&PayPalWalletItemsType::staticType, "Type=type:text Id=id:text Description=itemsDescription:text"},
};

// Runs every pin through describe() and then checks that the table agrees with the type's own
// field count and slot numbers. The checks are non-fatal, so one run reports all the types that
// differ.
TEST(Descriptors, EveryTypeMatchesItsFieldTable)
{
    // Guards against a row being dropped from the array, which the loop alone could not notice.
    // Adding or removing a type means changing this number together with the rows.
    EXPECT_EQ(std::size(kPins), 56u);
    for (const Pin& pin : kPins) {
        const BWTypeInfo& type = pin.type();
        // Names the type in the failure output. Without it, a failed comparison inside the loop
        // would not say directly which row it came from.
        SCOPED_TRACE(type.name().toStdString());
        EXPECT_EQ(describe(type.parsedProperties()), QString::fromLatin1(pin.descriptors));
        // The table is derived from the declarations, while fieldCount() is asked of the type
        // separately. The two must agree, with inherited fields included in both.
        EXPECT_EQ(int(type.parsedProperties().size()), type.fieldCount());
        // A descriptor's slot must equal its position in the full table, counting inherited
        // fields. In PayPalMassPayRequestType the three inherited fields take slots 0 to 2 and the
        // type's own start at 3, so MassPayItem is in slot 6. Slots that restarted at 0 in the
        // derived type would collide with the inherited ones.
        for (size_t i = 0; i < type.parsedProperties().size(); ++i)
            EXPECT_EQ(type.parsedProperties()[i].slot, int(i));
    }
}

// Checks the layout rule that a subtype's table is its supertype's table followed by its own
// fields. PayPalAbstractResponseType has 6 descriptors and the search response adds one, giving 7.
TEST(Descriptors, InheritedFieldsComeFirst)
{
    const BWDescriptorTable& base = PayPalAbstractResponseType::staticType().parsedProperties();
    const BWDescriptorTable& search = PayPalTransactionSearchResponseType::staticType().parsedProperties();
    // Fatal checks, because the code below indexes both tables up to base.size() and reads
    // base[5]. A shorter table would be read out of bounds.
    ASSERT_EQ(base.size(), 6u);
    ASSERT_EQ(search.size(), 7u);
    for (size_t i = 0; i < base.size(); ++i)
        EXPECT_EQ(search[i].xmlName, base[i].xmlName);
    EXPECT_EQ(base[5].xmlName, "Errors");
    // The doubled "s" is the real property name: the element is "Errors" and the list property
    // adds its own "s".
    EXPECT_EQ(base[5].name, "errorss");
    EXPECT_EQ(base[5].multiType, "PayPalErrorType");
    // Compared by address. The descriptor must point to the same type info object that
    // staticType() returns, not to an equal copy, so the item type can be reached from the table
    // without a lookup by name.
    EXPECT_EQ(base[5].objectType, &PayPalErrorType::staticType());
    // The one field the subtype adds comes after the inherited six.
    EXPECT_EQ(search.back().xmlName, "PaymentTransactions");
}

// Covers the step from XML element names to property names and the exceptions to it. The usual
// rule lowers the first letter and leaves the rest alone. Lists and renamed fields depart from it
// and are reported through specialXMLNames().
TEST(Descriptors, NamingRuleAndSpecialNames)
{
    const BWTypeInfo& invoice = PayPalInvoiceItemType::staticType();
    // The lookup takes the XML name and returns the property name, here "ItemCount" to
    // "itemCount".
    EXPECT_EQ(invoice.keyForElement("ItemCount"), "itemCount");
    EXPECT_EQ(invoice.keyForElement("TaxRate"), "taxRate");
    // The answer is the descriptor's storage type, so a boolean element such as "Taxable" is a
    // "number" here too and has to be told apart with isBooleanElement().
    EXPECT_EQ(invoice.classnameForElement("ItemCount"), "number");
    // A QStringList comparison is sensitive to order, so this also pins that booleans are returned
    // in table order.
    EXPECT_EQ(invoice.booleanElements(), QStringList({"Taxable", "Reimbursable"}));
    EXPECT_TRUE(invoice.isBooleanElement("Taxable"));
    EXPECT_FALSE(invoice.isBooleanElement("ItemCount"));
    // A renamed field: the plain rule would give "description".
    EXPECT_EQ(invoice.keyForElement("Description"), "itemDescription");
    // Only the first letter is lowered, even in an all-capitals name, so "EAN" becomes "eAN" and
    // not "ean".
    EXPECT_EQ(invoice.keyForElement("EAN"), "eAN");
    // For a list element the class name is that of the items, not "list". Whether the element
    // repeats is a separate question, answered by elementIsMulti().
    EXPECT_EQ(invoice.classnameForElement("Discount"), "PayPalDiscountType");
    EXPECT_TRUE(invoice.elementIsMulti("AdditionalFees"));
    // The pairs hold the property name first and the XML name second, in table order. They are the
    // fields whose XML name cannot be rebuilt by raising the property's first letter: "discounts"
    // would give "Discounts", while the element is "Discount". Fields such as itemCount follow the
    // rule and are left out.
    const QList<std::pair<QString, QString>> special = {{"itemDescription", "Description"},
                                                        {"discounts", "Discount"},
                                                        {"additionalFeess", "AdditionalFees"}};
    EXPECT_EQ(invoice.specialXMLNames(), special);

    const BWTypeInfo& amount = PayPalBasicAmountType::staticType();
    // Attributes and child elements are kept in separate maps. This type has one of each, so a
    // field landing in the wrong map fails here or in the next check.
    EXPECT_EQ(amount.attributeKeys(), (QHash<QString, QString>{{"currencyID", "currencyID"}}));
    EXPECT_EQ(amount.elements(), (QHash<QString, QString>{{"contents", "contents"}}));
    EXPECT_EQ(amount.attributeTypes(), (QHash<QString, QString>{{"currencyID", "text"}}));

    // The name already begins with a lower-case letter, so the rule leaves it unchanged.
    EXPECT_EQ(PayPalCustomSecurityHeaderType::staticType().keyForElement("eBayAuthToken"), "eBayAuthToken");
    // Shows the direction of the attribute map, which the currencyID entry cannot because both of
    // its sides are equal: the property name is the key and the XML name is the value.
    EXPECT_EQ(PayPalErrorParameterType::staticType().attributeKeys(),
              (QHash<QString, QString>{{"paramID", "ParamID"}}));
    // Another leading run of capitals where only the first letter changes.
    EXPECT_EQ(PayPalPaymentTransactionType::staticType().keyForElement("TPLReferenceID"), "tPLReferenceID");
    // A list may hold plain strings instead of objects, and its item type is then reported as
    // "text".
    EXPECT_EQ(PayPalPaymentTransactionType::staticType().classnameForElement("SurveyChoiceSelected"), "text");
    // This map is keyed by XML element name, unlike attributeKeys(), which is keyed by property
    // name.
    EXPECT_EQ(PayPalAbstractRequestType::staticType().multiElementsTypes(),
              (QHash<QString, QString>{{"DetailLevel", "PayPalDetailLevelCodeType"}}));
    // Hooks are merged with the supertype's: a request type sees the DetailLevel entry.
    EXPECT_EQ(PayPalMassPayRequestType::staticType().preparsedMultiElementTypes(),
              (QList<std::pair<QString, QString>>{{"MassPayItem", "PayPalMassPayRequestItemType"},
                                                  {"DetailLevel", "PayPalDetailLevelCodeType"}}));
    // Both attributes are listed in declaration order, and the type's child elements are not
    // included.
    EXPECT_EQ(PayPalSubscriptionInfoType::staticType().attributeNames(), QStringList({"reattempt", "recurring"}));
}

// Lookups have to match an element name exactly, including case. A miss is an ordinary result,
// false or a null string, and not an error.
TEST(Descriptors, UnknownNamesAndCaseDoNotMatch)
{
    const BWTypeInfo& type = PayPalGetBalanceResponseType::staticType();
    // "ack" is the property name and "ACK" differs only in case. Neither may find the element
    // "Ack", so callers cannot pass a property name where an XML name is expected.
    for (const QString& name : {QStringLiteral("NoSuchElement"), QStringLiteral("ack"), QStringLiteral("ACK"),
                                QStringLiteral("")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(type.isBooleanElement(name));
        EXPECT_FALSE(type.elementIsMulti(name));
        // isNull() is stricter than isEmpty(): a miss must return a null QString, which callers
        // can tell apart from an empty one.
        EXPECT_TRUE(type.keyForElement(name).isNull());
        EXPECT_TRUE(type.classnameForElement(name).isNull());
    }
    // The counterpart to the loop: the exact spelling is found on the same type, so the misses
    // above are not caused by a lookup that never matches.
    EXPECT_EQ(type.keyForElement("Ack"), "ack");
}

// BWGeneratedObject is the base of the generated types and has no descriptors of its own. Asking
// it for a table raises an assertion and, when the handler returns, yields an empty table.
TEST(Descriptors, TheRootTypeHasNoTable)
{
    QStringList messages;
    // The handler records messages instead of letting the default one act. It captures the local
    // list by reference, so it must be removed before this function returns.
    auto previous = platform::setAssertionHandler(
        [&](const platform::AssertionFailure& failure) { messages.append(failure.message); });
    // Non-fatal on purpose: a fatal check would return early on failure and leave the handler
    // installed with a dangling reference to messages.
    EXPECT_TRUE(BWGeneratedObject::staticType().parsedProperties().empty());
    // Puts back the handler that was active before, so assertions in later tests are reported as
    // usual.
    platform::setAssertionHandler(previous);
    // Comparing the whole list pins the number of assertions as well as the text: one lookup
    // raises exactly one.
    EXPECT_EQ(messages, QStringList({"implement in subclasses"}));
}

// Shows how each kind of field reports that it was never set: text is a null string, a date is an
// optional without a value, and a list is empty.
TEST(GeneratedObject, FieldsStartUnsetAndListsGrow)
{
    auto response = PayPalAbstractResponseType::abstractResponseType();
    EXPECT_TRUE(response->ack().isNull());
    EXPECT_FALSE(response->timestamp().has_value());
    EXPECT_TRUE(response->errorss().isEmpty());
    // The add method takes its name from the element, "Errors", while the getter uses the list
    // property's name, errorss(). It works on a list that was never set, so callers need not
    // create one first.
    response->addErrors(PayPalErrorType::errorType());
    response->addErrors(PayPalErrorType::errorType());
    EXPECT_EQ(response->errorss().size(), 2);
    auto item = PayPalPaymentTransactionType::paymentTransactionType();
    // For a list of text the add method takes the string itself, and the items are read back in
    // the order they were added.
    item->addSurveyChoiceSelected("a");
    item->addSurveyChoiceSelected("b");
    EXPECT_EQ(item->surveyChoiceSelecteds(), QStringList({"a", "b"}));
}

// Number fields have two kinds of accessor. The plain one returns a value in every case, and the
// Ref one returns an optional that also tells whether the field was set. The second half pins how
// text from a response becomes a double, an integer or a boolean.
TEST(GeneratedObject, NumberViews)
{
    auto invoice = PayPalInvoiceItemType::invoiceItemType();
    // An unset number reads as 0 and an unset boolean as false, so these getters cannot tell "not
    // sent" from a real zero. Use the Ref getter where that matters.
    EXPECT_EQ(invoice->itemCount(), 0.0);
    EXPECT_FALSE(invoice->taxable());
    EXPECT_FALSE(invoice->itemCountRef().has_value());
    invoice->setItemCount(2.5);
    // Comparing an optional with a plain value is true only if the optional holds that value, so
    // this also proves that the field is now set.
    EXPECT_EQ(invoice->itemCountRef(), 2.5);

    // One input text with the result expected from each of the three views of a number field.
    struct Case {
        const char* text;
        double asDouble;
        qint64 asInteger;
        bool asBool;
    };
    // The views read the same text by different rules. "-3.25e1x" is -32.5 as a double, since the
    // exponent counts and the trailing "x" is ignored, but -3 as an integer, because reading stops
    // at the decimal point. "yes" and "True" are true although their numeric value is 0. "+4" is
    // false although its numeric value is 4, so the boolean cannot be worked out from the number.
    // Leading spaces are skipped, as in "  7.50".
    const Case cases[] = {
        {"12", 12, 12, true},       {"  7.50", 7.5, 7, true}, {"-3.25e1x", -32.5, -3, false},
        {"yes", 0, 0, true},        {"True", 0, 0, true},     {"no", 0, 0, false},
        {"", 0, 0, false},          {"0", 0, 0, false},       {"9", 9, 9, true},
        {"+4", 4, 4, false},        {"abc", 0, 0, false},
    };
    // Both objects are reused for all cases. That works because every pass sets all three fields
    // again before reading them, so no value carries over.
    auto risk = PayPalRiskFilterDetailsType::riskFilterDetailsType();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        // The same text goes into a double field, a boolean field and an integer field. The
        // integer one belongs to another type, so the field index must come from the class of the
        // object it is used on.
        invoice->setNumberFromText(PayPalInvoiceItemType::f_taxRateRef, text);
        invoice->setNumberFromText(PayPalInvoiceItemType::f_taxableRef, text);
        risk->setNumberFromText(PayPalRiskFilterDetailsType::f_idRef, text);
        // Exact comparison is fine here because the expected values, such as 7.5 and -32.5, have
        // exact binary representations.
        EXPECT_EQ(invoice->taxRate(), c.asDouble);
        EXPECT_EQ(invoice->taxable(), c.asBool);
        EXPECT_EQ(risk->id(), c.asInteger);
    }
}

// Amounts are kept as text and may carry grouping commas, which floatValue() has to drop before it
// converts.
TEST(GeneratedObject, FloatValueIgnoresThousandsSeparators)
{
    auto amount = PayPalBasicAmountType::basicAmountType();
    // An amount whose contents were never set counts as zero, so callers need no null check first.
    EXPECT_EQ(floatValue(*amount), 0.0f);
    amount->setContents("1,234.56");
    // The comma is removed, so "1,234.56" is read as 1234.56, where a parse that stopped at the
    // comma would give 1. The comparison allows for rounding because 1234.56 has no exact float
    // form.
    EXPECT_FLOAT_EQ(floatValue(*amount), 1234.56f);
    amount->setContents("n/a");
    // Text that is not a number also gives 0, so the result alone does not show whether the amount
    // was zero, unset or unreadable. It also proves that the earlier 1234.56 is not kept.
    EXPECT_EQ(floatValue(*amount), 0.0f);
}

} // namespace
