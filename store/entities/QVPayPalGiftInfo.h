/*
 * Declares three record types attached to a transaction, two of which can be exported as CSV. For
 * those two, fullKeys() lists the columns, headerNames() supplies their titles and
 * csvValueForKey() delivers the text for one key. Column lists come from qv::values, so a computed
 * column added there also needs a branch in the matching csvValueForKey().
 */
#pragma once
// Gift data, the options the buyer selected and the survey answer of a transaction.

#include "store/entities/QVEntitySupport.h"
#include "store/entities/SubEntityValues.h"

class QVPayPalTransaction;
class QVPayPalCurrencyAmount;

class QVPayPalGiftInfo : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalGiftInfo";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(giftMessage, setGiftMessage, "giftMessage")
    QV_STRING_ATTRIBUTE(giftReceipt, setGiftReceipt, "giftReceipt")
    QV_STRING_ATTRIBUTE(giftWrapName, setGiftWrapName, "giftWrapName")
    QV_TO_ONE(QVPayPalCurrencyAmount, giftWrapAmount, setGiftWrapAmount, "giftWrapAmount")
    QV_TO_ONE(QVPayPalTransaction, transaction, setTransaction, "transaction")

    QString giftWrapAmountCSVDescription() const; // empty without an amount
    // Takes the computed key giftWrapAmountCSVDescription or the name of a string attribute.
    QString csvValueForKey(QStringView key) const;

    static const QStringList& fullKeys() { return qv::values::giftInfoColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::giftInfoColumns().headerNames; }
};

// Shipping and insurance choices of one transaction. The record owns its shipping amount, which is
// deleted with it.
class QVPayPalUserSelectedOptions : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalUserSelectedOptions";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(shippingCalculationMode, setShippingCalculationMode, "shippingCalculationMode")
    QV_STRING_ATTRIBUTE(shippingOptionName, setShippingOptionName, "shippingOptionName")
    QV_BOOL_ATTRIBUTE(insuranceOptionSelected, setInsuranceOptionSelected, "insuranceOptionSelected")
    QV_BOOL_ATTRIBUTE(shippingOptionIsDefault, setShippingOptionIsDefault, "shippingOptionIsDefault")
    QV_TO_ONE(QVPayPalCurrencyAmount, shippingOptionAmount, setShippingOptionAmount, "shippingOptionAmount")
    QV_TO_ONE(QVPayPalTransaction, transaction, setTransaction, "transaction")

    QString csvInsuranceOptionSelected() const { return qv::values::csvFlag(insuranceOptionSelected()); }
    // The attribute is a Bool, so it passes through csvFlag to become column text.
    QString csvShippingOptionIsDefault() const { return qv::values::csvFlag(shippingOptionIsDefault()); }
    QString csvShippingOptionAmount() const; // empty without an amount
    // The three csv... method names serve as keys alongside the string attribute names; renaming a
    // method means keeping its key string in step.
    QString csvValueForKey(QStringView key) const;

    static const QStringList& fullKeys() { return qv::values::userSelectedOptionsColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames()
    {
        return qv::values::userSelectedOptionsColumns().headerNames;
    }
};

// One question with its chosen answers. Unlike the two types above, it offers no CSV columns.
class QVPayPalSurvey : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalSurvey";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(question, setQuestion, "question")
    // Stored as a JSON array of strings; unreadable bytes read as no choice.
    QStringList choiceSelected() const;
    // Replaces the whole stored list; an empty list clears the attribute.
    void setChoiceSelected(const QStringList& choices);
    QV_TO_ONE(QVPayPalTransaction, transaction, setTransaction, "transaction")
};
