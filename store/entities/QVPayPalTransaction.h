#pragma once
// One PayPal transaction of the store, at most one per PayPal transaction ID, with the derived
// values the table, the filters and the CSV export show. Main thread only.

#include "store/entities/QVEntitySupport.h"
#include "store/entities/QVTwoLinesData.h"
#include "store/entities/TransactionValues.h"
#include "store/persistence/FetchRequest.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/predicate/Predicate.h"

#include <QtGui/QImage>

class QVPayPalAccount;
class QVAdditionalTransactionInfo;
class QVPayPalPayer;
class QVPayPalReceiver;
class QVPayPalPaymentItemInfo;
class QVPayPalGiftInfo;
class QVPayPalSurvey;
class QVPayPalUserSelectedOptions;
class QVPayPalCurrencyAmount;

class QVPayPalTransaction : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalTransaction";
    static void describe(store::EntityBuilder& e);

    // --- class operations ---
    // The transaction with this ID; a new one (with the ID set) when the store has none. A failed
    // look-up is returned as the error and inserts nothing, so one ID never gets two records.
    static store::Result<std::shared_ptr<QVPayPalTransaction>> transactionWithPaypalTransactionID(
        const QString& transactionID, store::ManagedObjectContext& context);
    static store::Result<std::vector<std::shared_ptr<QVPayPalTransaction>>> transactionsWithPredicate(
        const std::optional<store::Predicate>& predicate, const std::vector<store::SortDescriptor>& sortDescriptors,
        store::ManagedObjectContext& context);
    static store::Result<std::vector<std::shared_ptr<QVPayPalTransaction>>> transactionsWithPredicate(
        const std::optional<store::Predicate>& predicate, store::ManagedObjectContext& context)
    {
        return transactionsWithPredicate(predicate, {}, context);
    }
    // Authorizations, payments, temporary holds, child records other than send-money, and PayPal
    // services without a receiver. Parsed once.
    static const store::Predicate& onTheFlyIsInternalPredicate();
    static long component(qv::transaction::CalendarUnit unit, store::Timestamp date);
    static QString componentString(qv::transaction::CalendarUnit unit, store::Timestamp date);

    // --- stored attributes ---
    QV_STRING_ATTRIBUTE(transactionID, setTransactionID, "transactionID")
    QV_STRING_ATTRIBUTE(parentTransactionID, setParentTransactionID, "parentTransactionID")
    QV_STRING_ATTRIBUTE(eBayTransactionID, setEBayTransactionID, "eBayTransactionID")
    QV_STRING_ATTRIBUTE(receiptID, setReceiptID, "receiptID")
    QV_STRING_ATTRIBUTE(transactionType, setTransactionType, "transactionType")
    QV_STRING_ATTRIBUTE(paymentType, setPaymentType, "paymentType")
    QV_STRING_ATTRIBUTE(paymentStatus, setPaymentStatus, "paymentStatus")
    QV_STRING_ATTRIBUTE(pendingReason, setPendingReason, "pendingReason")
    QV_STRING_ATTRIBUTE(reasonCode, setReasonCode, "reasonCode")
    QV_STRING_ATTRIBUTE(protectionEligibility, setProtectionEligibility, "protectionEligibility")
    QV_STRING_ATTRIBUTE(protectionEligibilityType, setProtectionEligibilityType, "protectionEligibilityType")
    QV_STRING_ATTRIBUTE(shippingMethod, setShippingMethod, "shippingMethod")
    QV_STRING_ATTRIBUTE(subject, setSubject, "subject")
    // Setting the payment date also sets month, quarter and year (cleared without a date).
    QV_DATE_ATTRIBUTE(paymentDate, setPaymentDate, "paymentDate")
    QV_STRING_ATTRIBUTE(month, setMonth, "month")
    QV_STRING_ATTRIBUTE(quarter, setQuarter, "quarter")
    std::optional<qint64> year() const { return intValue(u"year"); }
    void setYear(std::optional<qint64> value) { setValue(u"year", qv::entity::integer(value)); }
    QV_DOUBLE_ATTRIBUTE(exchangeRate, setExchangeRate, "exchangeRate")
    QV_DOUBLE_ATTRIBUTE(insuranceAmount, setInsuranceAmount, "insuranceAmount")
    QV_DOUBLE_ATTRIBUTE(shipAmount, setShipAmount, "shipAmount")
    QV_DOUBLE_ATTRIBUTE(shipDiscount, setShipDiscount, "shipDiscount")
    QV_DOUBLE_ATTRIBUTE(shipHandleAmount, setShipHandleAmount, "shipHandleAmount")
    QV_STRING_ATTRIBUTE(direction, setDirection, "direction")
    QV_STRING_ATTRIBUTE(xml, setXml, "xml")

    // --- relationships ---
    QV_TO_ONE(QVPayPalAccount, account, setAccount, "account")
    QV_TO_ONE(QVAdditionalTransactionInfo, additionalInfo, setAdditionalInfo, "additionalInfo")
    QV_TO_ONE(QVPayPalPayer, payer, setPayer, "payer")
    QV_TO_ONE(QVPayPalReceiver, receiver, setReceiver, "receiver")
    QV_TO_ONE(QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")
    QV_TO_ONE(QVPayPalGiftInfo, giftInfo, setGiftInfo, "giftInfo")
    QV_TO_ONE(QVPayPalSurvey, survey, setSurvey, "survey")
    QV_TO_ONE(QVPayPalUserSelectedOptions, userSelectedOption, setUserSelectedOption, "userSelectedOption")
    QV_TO_ONE(QVPayPalCurrencyAmount, grossAmount, setGrossAmount, "grossAmount")
    QV_TO_ONE(QVPayPalCurrencyAmount, feeAmount, setFeeAmount, "feeAmount")
    QV_TO_ONE(QVPayPalCurrencyAmount, netAmount, setNetAmount, "netAmount")
    QV_TO_ONE(QVPayPalCurrencyAmount, taxAmount, setTaxAmount, "taxAmount")
    QV_TO_ONE(QVPayPalCurrencyAmount, settleAmount, setSettleAmount, "settleAmount")

    // --- derived values ---
    // Sets month, quarter and year from the payment date (done whenever the date changes).
    void deriveDateParts();
    QString yearString() const; // empty without a date
    QString consolidatedTransactionType() const;
    QString transactionTypeDescription() const;
    QString consolidatedStatus() const;
    QString statusDescription() const;
    QString statusForSmartFolder() const;
    bool isInternal() const; // evaluated live, never stored
    qv::transaction::CellColor directionColor() const;
    qv::transaction::CellColor otherCellsColor() const;
    QString statusImageName() const;
    QImage statusImageForName(const QString& name, bool pending, bool message, bool paid) const;
    QImage bareStatusImage() const;
    QImage statusImage() const;
    QVTwoLinesData twoLineDate() const;
    QVTwoLinesData twoLineAmount() const;
    QVTwoLinesData twoLineItems() const;
    QString localizedShipAmount() const;

protected:
    void didChangeValue(const store::AttributeDescription& attribute) override;
};
