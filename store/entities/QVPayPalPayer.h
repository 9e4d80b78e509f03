/*
 * Declares the payer record and the two records it owns, one for the postal address and one for
 * the parts of the name. Attributes are plain stored strings, and the remaining methods derive
 * display or CSV text from them on request. The exception is payerNameForTableView, a derived text
 * that is itself stored and refreshed through a change hook. All three types offer the same CSV
 * trio: fullKeys() for the columns, headerNames() for the titles and csvValueForKey() for a value.
 */
#pragma once
// The payer of a transaction with its name parts and postal address.

#include "store/entities/QVEntitySupport.h"
#include "store/entities/QVTwoLinesData.h"
#include "store/entities/SubEntityValues.h"

// These types refer to one another, so they are declared first; the relationship accessors are
// defined in the .cpp.
class QVPayPalTransaction;
class QVPayPalAddress;
class QVPayPalPayerName;

// Contact data of one transaction's payer. Address and name are separate records that may be
// absent, and both are deleted with the payer.
class QVPayPalPayer : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalPayer";
    // Registers the attributes and relationships under the same strings that the accessor macros
    // below use; a name changed in one place must be changed in the other.
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(payerEmail, setPayerEmail, "payerEmail")
    QV_STRING_ATTRIBUTE(payerBusiness, setPayerBusiness, "payerBusiness")
    QV_STRING_ATTRIBUTE(payerID, setPayerID, "payerID")
    QV_STRING_ATTRIBUTE(payerStatus, setPayerStatus, "payerStatus")
    QV_STRING_ATTRIBUTE(payerCountry, setPayerCountry, "payerCountry")
    QV_STRING_ATTRIBUTE(contactPhone, setContactPhone, "contactPhone")
    QV_TO_ONE(QVPayPalAddress, address, setAddress, "address")
    QV_TO_ONE(QVPayPalPayerName, payerName, setPayerName, "payerName")
    QV_TO_ONE(QVPayPalTransaction, transaction, setTransaction, "transaction")

    // "business (full name)" or the full name; the e-mail below; nothing to sort by.
    QVTwoLinesData twoLineDescription() const;
    // The stored status stays as it was received; only the returned text is localized.
    QString localizedPayerStatus() const;
    // The CSV value of one of fullKeys().
    QString csvValueForKey(QStringView key) const;

    // The column list is shared through qv::values, and each key must be one that csvValueForKey()
    // can answer.
    static const QStringList& fullKeys() { return qv::values::payerColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::payerColumns().headerNames; }
};

// Postal address of a payer. It reaches back through payer() for the name and phone used in
// fullAddress(), so an address without a payer has less to print.
class QVPayPalAddress : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalAddress";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(name, setName, "name")
    QV_STRING_ATTRIBUTE(street1, setStreet1, "street1")
    QV_STRING_ATTRIBUTE(street2, setStreet2, "street2")
    QV_STRING_ATTRIBUTE(cityName, setCityName, "cityName")
    QV_STRING_ATTRIBUTE(postalCode, setPostalCode, "postalCode")
    QV_STRING_ATTRIBUTE(stateOrProvince, setStateOrProvince, "stateOrProvince")
    QV_STRING_ATTRIBUTE(countryCode, setCountryCode, "countryCode")
    QV_STRING_ATTRIBUTE(countryNameFromPayPal, setCountryNameFromPayPal, "countryNameFromPayPal")
    QV_STRING_ATTRIBUTE(phone, setPhone, "phone")
    QV_STRING_ATTRIBUTE(addressID, setAddressID, "addressID")
    QV_STRING_ATTRIBUTE(addressOwner, setAddressOwner, "addressOwner")
    QV_STRING_ATTRIBUTE(addressStatus, setAddressStatus, "addressStatus")
    QV_STRING_ATTRIBUTE(externalAddressID, setExternalAddressID, "externalAddressID")
    QV_STRING_ATTRIBUTE(internationalName, setInternationalName, "internationalName")
    QV_STRING_ATTRIBUTE(internationalStateAndCity, setInternationalStateAndCity, "internationalStateAndCity")
    QV_STRING_ATTRIBUTE(internationalStreet, setInternationalStreet, "internationalStreet")
    QV_TO_ONE(QVPayPalPayer, payer, setPayer, "payer")

    QString country() const;
    // Lines joined by "\n"; empty when no line results.
    QString fullAddress() const;
    // Derived from addressStatus on each call; nothing is stored.
    QString localizedAddressStatus() const;
    // Accepts "country" for the computed country and otherwise the name of a string attribute.
    QString csvValueForKey(QStringView key) const;

    static const QStringList& fullKeys() { return qv::values::addressColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::addressColumns().headerNames; }
};

// The parts of a payer's name, plus a ready-made text for table views that is stored as an
// attribute of its own.
class QVPayPalPayerName : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalPayerName";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(salutation, setSalutation, "salutation")
    // Setting the first or last name refreshes payerNameForTableView (nothing else does).
    QV_STRING_ATTRIBUTE(firstName, setFirstName, "firstName")
    QV_STRING_ATTRIBUTE(middleName, setMiddleName, "middleName")
    QV_STRING_ATTRIBUTE(lastName, setLastName, "lastName")
    QV_STRING_ATTRIBUTE(suffix, setSuffix, "suffix")
    QV_STRING_ATTRIBUTE(displayName, setDisplayName, "displayName")
    QV_STRING_ATTRIBUTE(payerNameForTableView, setPayerNameForTableView, "payerNameForTableView")
    QV_TO_ONE(QVPayPalPayer, payer, setPayer, "payer")

    QString generatePayerNameForTableView() const;
    // Built from all six name parts on each call, including salutation and suffix, and never
    // stored.
    QString fullName() const;
    // Needs no special cases because every attribute of this type is a string.
    QString csvValueForKey(QStringView key) const { return stringValue(key); }

    static const QStringList& fullKeys() { return qv::values::payerNameColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::payerNameColumns().headerNames; }

protected:
    // Called with the description of the changed attribute. It is protected because the refresh
    // belongs to the store's change handling and is not meant to be called by users of the record.
    void didChangeValue(const store::AttributeDescription& attribute) override;
};
