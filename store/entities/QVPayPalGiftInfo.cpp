/*
 * Defines the schema, relationships and CSV output of three records that each belong to a
 * transaction: gift data, selected options and a survey answer. The describe methods register
 * attributes and relationships under the same names the accessors use. For CSV, csvValueForKey
 * sends computed columns to their own methods and reads other keys straight from the string
 * attributes. The survey has no CSV output and instead converts its list of choices to and from
 * binary data.
 */
#include "store/entities/QVPayPalGiftInfo.h"

#include "store/entities/QVSecureValueTransformers.h"
#include "store/entities/QVEntities.h"

#include "store/entities/QVPayPalCurrencyAmount.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

// The last argument of each line is the relationship name, which has to match the one registered
// in describe().
QV_DEFINE_TO_ONE(QVPayPalGiftInfo, QVPayPalCurrencyAmount, giftWrapAmount, setGiftWrapAmount, "giftWrapAmount")
QV_DEFINE_TO_ONE(QVPayPalGiftInfo, QVPayPalTransaction, transaction, setTransaction, "transaction")
QV_DEFINE_TO_ONE(QVPayPalUserSelectedOptions, QVPayPalCurrencyAmount, shippingOptionAmount, setShippingOptionAmount, "shippingOptionAmount")
QV_DEFINE_TO_ONE(QVPayPalUserSelectedOptions, QVPayPalTransaction, transaction, setTransaction, "transaction")
QV_DEFINE_TO_ONE(QVPayPalSurvey, QVPayPalTransaction, transaction, setTransaction, "transaction")
using store::AttributeType;
using store::DeleteRule;

void QVPayPalGiftInfo::describe(store::EntityBuilder& e)
{
    for (const char* name : {"giftMessage", "giftReceipt", "giftWrapName"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    // The amount is deleted together with the gift record. Its inverse name is empty because a
    // currency amount has no relationship back to its owner.
    e.toOne(QStringLiteral("giftWrapAmount"), QStringLiteral("QVPayPalCurrencyAmount"), QString(), DeleteRule::Cascade)
        .toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("giftInfo"));
}

QString QVPayPalGiftInfo::giftWrapAmountCSVDescription() const
{
    const auto amount = giftWrapAmount();
    return amount ? amount->csvAmount() : QString();
}

QString QVPayPalGiftInfo::csvValueForKey(QStringView key) const
{
    // This key names a method, not an attribute, so it must be caught before the plain attribute
    // read below. Another computed column would need its own branch here.
    if (key == u"giftWrapAmountCSVDescription")
        return giftWrapAmountCSVDescription();
    return stringValue(key);
}

void QVPayPalUserSelectedOptions::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("shippingCalculationMode"), AttributeType::String)
        .attribute(QStringLiteral("shippingOptionName"), AttributeType::String)
        .attribute(QStringLiteral("insuranceOptionSelected"), AttributeType::Bool)
        .attribute(QStringLiteral("shippingOptionIsDefault"), AttributeType::Bool)
        .toOne(QStringLiteral("shippingOptionAmount"), QStringLiteral("QVPayPalCurrencyAmount"), QString(),
               DeleteRule::Cascade)
        .toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"),
               QStringLiteral("userSelectedOption"));
}

QString QVPayPalUserSelectedOptions::csvShippingOptionAmount() const
{
    const auto amount = shippingOptionAmount();
    return amount ? amount->csvAmount() : QString();
}

// The two flags are Bool attributes and the amount is a separate record, so each needs a
// conversion to text; a key such as shippingOptionName goes directly to stringValue.
QString QVPayPalUserSelectedOptions::csvValueForKey(QStringView key) const
{
    if (key == u"csvInsuranceOptionSelected")
        return csvInsuranceOptionSelected();
    if (key == u"csvShippingOptionIsDefault")
        return csvShippingOptionIsDefault();
    if (key == u"csvShippingOptionAmount")
        return csvShippingOptionAmount();
    return stringValue(key);
}

void QVPayPalSurvey::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("question"), AttributeType::String)
        .attribute(QStringLiteral("choiceSelected"), AttributeType::Binary)
        .toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("survey"));
}

// A failed decode becomes an empty list, so callers cannot tell unreadable data from a survey
// without a choice.
QStringList QVPayPalSurvey::choiceSelected() const
{
    return QVSecureUnarchiveFromDataTransformer::stringListFromData(binaryValue(u"choiceSelected"))
        .value_or(QStringList());
}

void QVPayPalSurvey::setChoiceSelected(const QStringList& choices)
{
    // An empty list clears the attribute, so no encoded empty array is ever written by this
    // setter.
    if (choices.isEmpty()) {
        setValue(u"choiceSelected", store::Value());
        return;
    }
    setValue(u"choiceSelected", store::Value(QVSecureUnarchiveFromDataTransformer::dataFromStringList(choices)));
}
