/*
 * Defines the schema and derived texts of a payer, its postal address and its name parts. The
 * payer sits in the middle: it owns the other two records, and each of them points back to it. The
 * address uses that link to fetch the payer's full name and phone for its printed form, and the
 * payer asks its name record for the full name. Formatting itself is done by qv::values from plain
 * strings, while the name record keeps one stored text, payerNameForTableView, up to date through
 * didChangeValue.
 */
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVEntities.h"

#include "store/entities/Localized.h"

QV_DEFINE_TO_ONE(QVPayPalPayer, QVPayPalAddress, address, setAddress, "address")
QV_DEFINE_TO_ONE(QVPayPalPayer, QVPayPalPayerName, payerName, setPayerName, "payerName")
QV_DEFINE_TO_ONE(QVPayPalPayer, QVPayPalTransaction, transaction, setTransaction, "transaction")
QV_DEFINE_TO_ONE(QVPayPalAddress, QVPayPalPayer, payer, setPayer, "payer")
QV_DEFINE_TO_ONE(QVPayPalPayerName, QVPayPalPayer, payer, setPayer, "payer")
using store::AttributeType;
using store::DeleteRule;

void QVPayPalPayer::describe(store::EntityBuilder& e)
{
    for (const char* name : {"payerEmail", "payerBusiness", "payerID", "payerStatus", "payerCountry", "contactPhone"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    // Deleting a payer also deletes its address and name records. The inverse names must agree
    // with the "payer" relationships that those two types describe.
    e.toOne(QStringLiteral("address"), QStringLiteral("QVPayPalAddress"), QStringLiteral("payer"), DeleteRule::Cascade)
        .toOne(QStringLiteral("payerName"), QStringLiteral("QVPayPalPayerName"), QStringLiteral("payer"),
               DeleteRule::Cascade)
        .toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("payer"));
}

QVTwoLinesData QVPayPalPayer::twoLineDescription() const
{
    const auto name = payerName();
    // A payer without a name record passes an empty full name, so the business and e-mail can
    // still be used.
    return qv::values::payerTwoLineDescription(payerBusiness(), name ? name->fullName() : QString(), payerEmail());
}

QString QVPayPalPayer::localizedPayerStatus() const
{
    return qv::localized(payerStatus());
}

QString QVPayPalPayer::csvValueForKey(QStringView key) const
{
    return stringValue(key);
}

void QVPayPalAddress::describe(store::EntityBuilder& e)
{
    for (const char* name : {"name", "street1", "street2", "cityName", "postalCode", "stateOrProvince", "countryCode",
                             "countryNameFromPayPal", "phone", "addressID", "addressOwner", "addressStatus",
                             "externalAddressID", "internationalName", "internationalStateAndCity",
                             "internationalStreet"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    e.toOne(QStringLiteral("payer"), QStringLiteral("QVPayPalPayer"), QStringLiteral("address"));
}

// Both the code and the name sent by PayPal are handed over; the choice between them is made in
// qv::values::country.
QString QVPayPalAddress::country() const
{
    return qv::values::country(countryCode(), countryNameFromPayPal());
}

QString QVPayPalAddress::fullAddress() const
{
    // The country code and PayPal's country name are copied separately, not as the result of
    // country(), so the helper works from the raw values.
    qv::values::AddressParts parts;
    parts.name = name();
    parts.street1 = street1();
    parts.street2 = street2();
    parts.cityName = cityName();
    parts.postalCode = postalCode();
    parts.stateOrProvince = stateOrProvince();
    parts.countryCode = countryCode();
    parts.countryNameFromPayPal = countryNameFromPayPal();
    parts.phone = phone();
    QString payerFullName;
    QString contactPhone;
    // The payer and its name record may each be missing. The phone is taken as soon as there is a
    // payer, even if that payer has no name record; whatever is not found stays an empty string.
    if (const auto owner = payer()) {
        contactPhone = owner->contactPhone();
        if (const auto names = owner->payerName())
            payerFullName = names->fullName();
    }
    return qv::values::fullAddress(parts, payerFullName, contactPhone);
}

QString QVPayPalAddress::localizedAddressStatus() const
{
    return qv::values::localizedAddressStatus(addressStatus());
}

QString QVPayPalAddress::csvValueForKey(QStringView key) const
{
    // "country" is a computed column with no attribute of that name, so it cannot be read through
    // stringValue.
    if (key == u"country")
        return country();
    return stringValue(key);
}

void QVPayPalPayerName::describe(store::EntityBuilder& e)
{
    for (const char* name :
         {"salutation", "firstName", "middleName", "lastName", "suffix", "displayName", "payerNameForTableView"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    e.toOne(QStringLiteral("payer"), QStringLiteral("QVPayPalPayer"), QStringLiteral("payerName"));
}

// Salutation, middle name and suffix take no part here, in contrast to fullName(). displayName is
// read at the time of the call.
QString QVPayPalPayerName::generatePayerNameForTableView() const
{
    return qv::values::payerNameForTableView(firstName(), lastName(), displayName());
}

QString QVPayPalPayerName::fullName() const
{
    // The parts are passed by position, so their order here has to follow what the helper expects.
    return qv::values::fullName({salutation(), firstName(), middleName(), lastName(), suffix(), displayName()});
}

// Keeps the stored table text in step with the names. The test on the attribute name also stops
// the write to payerNameForTableView from starting another refresh. A displayName set before the
// first or last name is included in the refreshed text.
void QVPayPalPayerName::didChangeValue(const store::AttributeDescription& attribute)
{
    if (attribute.name == u"firstName" || attribute.name == u"lastName")
        setPayerNameForTableView(generatePayerNameForTableView());
}
