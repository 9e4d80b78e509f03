#pragma once
// Derived values of the transaction's sub-objects computed from plain stored values: names,
// postal address, two-line cells, CSV flags and dates, and the column keys and header texts of the
// CSV export. Nothing here fails on an absent value.

#include "store/entities/QVTwoLinesData.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace qv::values {

// --- payer name ---
struct NameParts {
    QString salutation, firstName, middleName, lastName, suffix, displayName;
};
// Salutation, first, middle and last name each followed by one blank when not empty, then the
// suffix; trailing blanks removed; the display name when nothing is left.
QString fullName(const NameParts& parts);
// First name + " " and last name + " " when not empty (the trailing blank stays); else the display name.
QString payerNameForTableView(const QString& firstName, const QString& lastName, const QString& displayName);

// --- payer ---
// First line "%@ (%@)" of business and full name when there is a business, else the full name;
// second line the e-mail; nothing to sort by.
QVTwoLinesData payerTwoLineDescription(const QString& payerBusiness, const QString& fullName,
                                       const QString& payerEmail);

// --- address ---
struct AddressParts {
    QString name, street1, street2, cityName, postalCode, stateOrProvince, countryCode, countryNameFromPayPal,
        phone;
};
// The current locale's name of the country code; PayPal's name when the locale has none or one
// shorter than 4 characters.
QString country(const QString& countryCode, const QString& countryNameFromPayPal);
// The postal address as lines joined by "\n"; empty when no line results (a name alone is no address).
QString fullAddress(const AddressParts& address, const QString& payerFullName, const QString& payerContactPhone);
// "(%@)" of the strings-table text of the status; empty for an empty status.
QString localizedAddressStatus(const QString& addressStatus);

// --- receiver ---
// The name of an address-book person: "first last", else the one present, else the organisation.
QString addressBookDisplayName(const QString& firstName, const QString& lastName, const QString& organization);
// The receiver cell. The key address is the used address, else the primary one. Its name comes from
// nameCache, else from the address book (the key, then the primary address), and is then cached,
// an empty name included, so that no address is searched twice.
QVTwoLinesData receiverTwoLineDescription(const QString& business, const QString& receiver,
                                          QHash<QString, QString>& nameCache,
                                          const std::function<QString(const QString&)>& nameInAddressBook);

// --- additional information ---
// The note's change date after setting a note: now when the old or the new plain text is not empty,
// else none.
std::optional<std::int64_t> noteChangeDateAfterSettingNote(const QString& previousPlainText,
                                                           const QString& newPlainText, std::int64_t now);
std::optional<std::int64_t> stageChangeDateAfterSettingStage(const QString& previousStage,
                                                             const QString& newStage, std::int64_t now);

// --- payment items ---
// "item" followed by a decimal integer (no sign, no blanks): the index; else none.
std::optional<qsizetype> itemIndexFromKey(QStringView key);
// The distinct non-empty values in the order first met, joined with one blank.
QString joinedDistinctValues(const QStringList& values);

// --- auction, options ---
// "yyyy-MM-dd HH:mm:ss +0000" in UTC; empty without a date.
QString closingDateDescription(std::optional<std::int64_t> closingDate);
// "1" when the flag is set, else "0".
QString csvFlag(bool flag);

// --- CSV column keys and header texts (strings-table text of the English header) ---
struct CsvColumns {
    QStringList fullKeys;
    QMap<QString, QString> headerNames;
};
const CsvColumns& payerColumns();
const CsvColumns& addressColumns();
const CsvColumns& payerNameColumns();
const CsvColumns& receiverColumns();
const CsvColumns& additionalInfoColumns();
const CsvColumns& paymentItemInfoColumns();
const CsvColumns& paymentItemColumns(); // fullKeysItem and headerNamesItem (not translated further)
const QStringList& briefKeysItem();
const QStringList& normalKeysItem();
const CsvColumns& auctionInfoColumns();
const CsvColumns& giftInfoColumns();
const CsvColumns& userSelectedOptionsColumns();

} // namespace qv::values
