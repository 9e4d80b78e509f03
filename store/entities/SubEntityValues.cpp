/*
 * Turns the plain fields of payers, addresses, receivers, items and notes into display texts,
 * table cells, change dates and CSV column lists. The functions take values instead of stored
 * entities, and keep nothing between calls except the column and key lists, which are built on
 * first use. The cache of receiver names belongs to the caller and is passed in. Most functions
 * treat an empty text as "not there" and fall back to the next best value.
 */
#include "store/entities/SubEntityValues.h"

#include "store/entities/Localized.h"
#include "store/entities/QVLocaleFormatting.h"

#include <QtCore/QDateTime>

namespace qv::values {

QString fullName(const NameParts& parts)
{
    QString name;
    // Each part brings its own separator, so missing parts leave no double spaces: "Anna", no
    // middle name and "Berg" give "Anna Berg ".
    for (const QString* part : {&parts.salutation, &parts.firstName, &parts.middleName, &parts.lastName}) {
        if (!part->isEmpty())
            name += *part + u' ';
    }
    if (!parts.suffix.isEmpty())
        name += parts.suffix;
    // Removes the separator left over when there is no suffix. A name of nothing but spaces
    // shrinks to empty here and so falls back to the display name.
    while (name.endsWith(u' '))
        name.chop(1);
    return name.isEmpty() ? parts.displayName : name;
}

QString payerNameForTableView(const QString& firstName, const QString& lastName, const QString& displayName)
{
    QString name;
    if (!firstName.isEmpty())
        name += firstName + u' ';
    if (!lastName.isEmpty())
        name += lastName + u' ';
    // The display name is used only when both the first and the last name are empty; one of them
    // is enough to win over it.
    return name.isEmpty() ? displayName : name;
}

QVTwoLinesData payerTwoLineDescription(const QString& payerBusiness, const QString& fullName,
                                       const QString& payerEmail)
{
    // Both places are filled in one pass, so a business name that contains "%2" is left as it is.
    // The cell gets no sort value and therefore sorts by its lines.
    const QString first =
        payerBusiness.isEmpty() ? fullName : QStringLiteral("%1 (%2)").arg(payerBusiness, fullName);
    return QVTwoLinesData(first, payerEmail);
}

QString country(const QString& countryCode, const QString& countryNameFromPayPal)
{
    const QString name = qv::format::countryDisplayName(countryCode);
    // A result under four characters, such as an empty one or a bare two-letter code, is not taken
    // for a country name, and the name delivered with the address is used.
    if (name.size() < 4)
        return countryNameFromPayPal;
    return name;
}

// Collects the lines from the street down to the phone and puts the name on top at the very end,
// because a name alone does not make an address. Empty parts leave no blank lines.
QString fullAddress(const AddressParts& a, const QString& payerFullName, const QString& payerContactPhone)
{
    QStringList lines;
    if (!a.street1.isEmpty() && !a.street2.isEmpty())
        lines << a.street1 + u' ' + a.street2;
    else if (!a.street1.isEmpty())
        lines << a.street1;
    else if (!a.street2.isEmpty())
        lines << a.street2;

    // Lower case makes "DE" and "de" choose the same layout.
    const QString code = a.countryCode.toLower();
    const bool isUS = code == u"us";
    const bool postalCodeFirst = code == u"ch" || code == u"at" || code == u"fr" || code == u"de";
    const bool hasCity = !a.cityName.isEmpty();
    const bool hasPostalCode = !a.postalCode.isEmpty();
    const bool hasState = !a.stateOrProvince.isEmpty();
    // The one-line form, such as "Austin TX 78701", needs all three parts. A US address that lacks
    // one takes the general branch, where the state gets a line of its own.
    if (isUS && hasCity && hasPostalCode && hasState) {
        lines << QStringLiteral("%1 %2 %3").arg(a.cityName, a.stateOrProvince, a.postalCode);
    } else {
        if (hasCity && hasPostalCode) {
            // Code "de" gives "10115 Berlin"; a country not in the list above gives the city
            // first.
            lines << (postalCodeFirst ? QStringLiteral("%1 %2").arg(a.postalCode, a.cityName)
                                      : QStringLiteral("%1 %2").arg(a.cityName, a.postalCode));
        } else if (hasCity) {
            lines << a.cityName;
        } else if (hasPostalCode) {
            lines << a.postalCode;
        }
        if (hasState)
            lines << a.stateOrProvince;
    }
    const QString countryName = country(a.countryCode, a.countryNameFromPayPal);
    if (!countryName.isEmpty())
        lines << countryName;
    // The address's own phone wins; the payer's contact phone only fills in for it.
    if (!a.phone.isEmpty())
        lines << a.phone;
    else if (!payerContactPhone.isEmpty())
        lines << payerContactPhone;
    // Has to come before the name is added, or a payer without any address data would get a block
    // with just a name.
    if (lines.isEmpty())
        return {};
    if (!a.name.isEmpty())
        lines.prepend(a.name);
    else if (!payerFullName.isEmpty())
        lines.prepend(payerFullName);
    return lines.join(u'\n');
}

QString localizedAddressStatus(const QString& addressStatus)
{
    if (addressStatus.isEmpty())
        return {};
    return QStringLiteral("(%1)").arg(qv::localized(addressStatus));
}

QString addressBookDisplayName(const QString& firstName, const QString& lastName, const QString& organization)
{
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return QStringLiteral("%1 %2").arg(firstName, lastName);
    if (!firstName.isEmpty())
        return firstName;
    if (!lastName.isEmpty())
        return lastName;
    return organization;
}

// Shows the address book name above the address when there is one, otherwise just the address. The
// name found is kept in the caller's cache, and later calls for the same key use it without asking
// again.
QVTwoLinesData receiverTwoLineDescription(const QString& business, const QString& receiver,
                                          QHash<QString, QString>& nameCache,
                                          const std::function<QString(const QString&)>& nameInAddressBook)
{
    // The business address is preferred, and this same key serves the cache, the first lookup and
    // the visible line.
    const QString key = business.isEmpty() ? receiver : business;
    QString name;
    if (!key.isEmpty()) {
        const auto cached = nameCache.constFind(key);
        if (cached != nameCache.constEnd()) {
            name = *cached;
        } else {
            if (nameInAddressBook) {
                name = nameInAddressBook(key);
                // The second lookup runs only if the receiver is another, non-empty address;
                // repeating the first question would give nothing new.
                if (name.isEmpty() && !receiver.isEmpty() && receiver != key)
                    name = nameInAddressBook(receiver);
            }
            // A miss is stored as an empty name, so an unknown address does not cost a lookup for
            // every row. It stays a miss until the caller drops the entry.
            nameCache.insert(key, name);
        }
    }
    // Both results carry a text to sort by, so names and bare addresses sort together in one
    // order.
    if (!name.isEmpty())
        return QVTwoLinesData(name, key, QVSortValue::text(name));
    return QVTwoLinesData(key, QString(), QVSortValue::text(key));
}

std::optional<std::int64_t> noteChangeDateAfterSettingNote(const QString& previousPlainText,
                                                           const QString& newPlainText, std::int64_t now)
{
    // Only empty to empty gives no date. Clearing a note counts as a change, and so does setting
    // the same non-empty text again, as the two texts are not compared.
    if (!previousPlainText.isEmpty() || !newPlainText.isEmpty())
        return now;
    return std::nullopt;
}

std::optional<std::int64_t> stageChangeDateAfterSettingStage(const QString& previousStage,
                                                             const QString& newStage, std::int64_t now)
{
    // Same rule as for notes: one non-empty side is enough, even if the stage stays the same.
    if (!previousStage.isEmpty() || !newStage.isEmpty())
        return now;
    return std::nullopt;
}

std::optional<qsizetype> itemIndexFromKey(QStringView key)
{
    // Refuses "item" without digits and more than nine digits; the largest index, 999999999, fits
    // even a 32-bit qsizetype.
    if (!key.startsWith(u"item") || key.size() == 4 || key.size() > 4 + 9)
        return std::nullopt;
    qsizetype index = 0;
    for (QChar c : key.mid(4)) {
        // Accepts ASCII digits only, since the subtraction below is right for no others. A sign, a
        // space or a letter makes the whole key invalid.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // For "item12" the index goes 0, 1, 12. Leading zeros are allowed, so "item007" gives 7.
        index = index * 10 + (c.unicode() - u'0');
    }
    return index;
}

QString joinedDistinctValues(const QStringList& values)
{
    QStringList distinct;
    for (const QString& value : values) {
        // Keeps the first occurrence in its place: "a", "", "b", "a" become "a b". Values that
        // differ in letter case count as different.
        if (!value.isEmpty() && !distinct.contains(value))
            distinct << value;
    }
    return distinct.join(u' ');
}

QString closingDateDescription(std::optional<std::int64_t> closingDate)
{
    if (!closingDate)
        return {};
    // The date is in microseconds. Division cuts towards zero, so times before 1970 with a
    // remainder need one step down: -1 gives 0 with remainder -1 and becomes -1 ms, in the last
    // second of 1969. For 1500 the remainder is positive and the result stays 1.
    std::int64_t milliseconds = *closingDate / 1000;
    if (*closingDate % 1000 < 0)
        --milliseconds;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    // The offset can be a fixed text because the time is already in UTC.
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString csvFlag(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

namespace {

// The key names a value and is never translated; the header is the source text for its column
// title.
struct Column {
    const char* key;
    const char* header;
};

// Fills the key list and the header map from the same entries, so they cannot drift apart. The
// list keeps the order given, which the hash does not.
CsvColumns makeColumns(std::initializer_list<Column> columns, bool translate = true)
{
    CsvColumns result;
    for (const Column& column : columns) {
        const QString key = QString::fromLatin1(column.key);
        result.fullKeys << key;
        result.headerNames.insert(key, translate ? qv::localized(column.header) : QString::fromUtf8(column.header));
    }
    return result;
}

} // namespace

const CsvColumns& payerColumns()
{
    // QT_TRANSLATE_NOOP only marks the text for the translation tools; makeColumns translates it
    // on the first call. The list then stays as it is, so a translator installed later does not
    // change these headers. The same holds for the other column lists below.
    static const CsvColumns columns = makeColumns({
        {"payerEmail", QT_TRANSLATE_NOOP("Localizable", "payer email")},
        {"payerBusiness", QT_TRANSLATE_NOOP("Localizable", "payer business")},
        {"payerID", QT_TRANSLATE_NOOP("Localizable", "payer ID")},
        {"payerStatus", QT_TRANSLATE_NOOP("Localizable", "payer status")},
        {"contactPhone", QT_TRANSLATE_NOOP("Localizable", "payer contact phone")},
    });
    return columns;
}

const CsvColumns& addressColumns()
{
    static const CsvColumns columns = makeColumns({
        {"name", QT_TRANSLATE_NOOP("Localizable", "address name")},
        {"street1", QT_TRANSLATE_NOOP("Localizable", "street 1")},
        {"street2", QT_TRANSLATE_NOOP("Localizable", "street 2")},
        {"cityName", QT_TRANSLATE_NOOP("Localizable", "city")},
        {"postalCode", QT_TRANSLATE_NOOP("Localizable", "postal code")},
        {"stateOrProvince", QT_TRANSLATE_NOOP("Localizable", "state or province")},
        {"countryCode", QT_TRANSLATE_NOOP("Localizable", "country code")},
        {"country", QT_TRANSLATE_NOOP("Localizable", "country")},
        {"phone", QT_TRANSLATE_NOOP("Localizable", "phone")},
        {"addressOwner", QT_TRANSLATE_NOOP("Localizable", "address owner")},
        {"addressStatus", QT_TRANSLATE_NOOP("Localizable", "address status")},
        {"externalAddressID", QT_TRANSLATE_NOOP("Localizable", "external address id")},
        {"internationalName", QT_TRANSLATE_NOOP("Localizable", "intl name")},
        {"internationalStateAndCity", QT_TRANSLATE_NOOP("Localizable", "intl state and city")},
        {"internationalStreet", QT_TRANSLATE_NOOP("Localizable", "intl street")},
    });
    return columns;
}

const CsvColumns& payerNameColumns()
{
    static const CsvColumns columns = makeColumns({
        {"salutation", QT_TRANSLATE_NOOP("Localizable", "salutation")},
        {"firstName", QT_TRANSLATE_NOOP("Localizable", "first name")},
        {"middleName", QT_TRANSLATE_NOOP("Localizable", "middle name")},
        {"lastName", QT_TRANSLATE_NOOP("Localizable", "last name")},
        {"suffix", QT_TRANSLATE_NOOP("Localizable", "suffix")},
        {"payerNameForTableView", QT_TRANSLATE_NOOP("Localizable", "short name")},
    });
    return columns;
}

const CsvColumns& receiverColumns()
{
    // The same two addresses that receiverTwoLineDescription chooses between, here as separate
    // columns.
    static const CsvColumns columns = makeColumns({
        {"business", QT_TRANSLATE_NOOP("Localizable", "receiver used email")},
        {"receiver", QT_TRANSLATE_NOOP("Localizable", "receiver primary email")},
    });
    return columns;
}

const CsvColumns& additionalInfoColumns()
{
    static const CsvColumns columns = makeColumns({
        {"searchableNote", QT_TRANSLATE_NOOP("Localizable", "note")},
    });
    return columns;
}

const CsvColumns& paymentItemInfoColumns()
{
    static const CsvColumns columns = makeColumns({
        {"memo", QT_TRANSLATE_NOOP("Localizable", "memo")},
        {"invoiceID", QT_TRANSLATE_NOOP("Localizable", "invoice ID")},
    });
    return columns;
}

const CsvColumns& paymentItemColumns()
{
    // Built in a lambda because one header is added after makeColumns. This list therefore has one
    // header more than keys, and code that walks the headers instead of fullKeys would meet a
    // column that is not exported.
    static const CsvColumns columns = [] {
        CsvColumns c = makeColumns({
            {"quantity", QT_TRANSLATE_NOOP("Localizable", "quantity of item")},
            {"name", QT_TRANSLATE_NOOP("Localizable", "name of item")},
            {"number", QT_TRANSLATE_NOOP("Localizable", "number/ID of item")},
            {"salesTax", QT_TRANSLATE_NOOP("Localizable", "sales tax of item")},
            {"csvAmount", QT_TRANSLATE_NOOP("Localizable", "amount of item")},
            {"shippingAmount", QT_TRANSLATE_NOOP("Localizable", "shipping amount of item")},
            {"handlingAmount", QT_TRANSLATE_NOOP("Localizable", "handling amount of item")},
            {"options", QT_TRANSLATE_NOOP("Localizable", "options of item")},
        });
        // Named in the header texts although not among the exported keys.
        c.headerNames.insert(QStringLiteral("eBayItemTxnId"),
                             qv::localized(QT_TRANSLATE_NOOP("Localizable", "eBay item transaction id")));
        return c;
    }();
    return columns;
}

const QStringList& briefKeysItem()
{
    // These keys, like those of the normal selection below, also occur in paymentItemColumns,
    // which has their headers. A key added here needs an entry there.
    static const QStringList keys = {QStringLiteral("quantity"), QStringLiteral("name")};
    return keys;
}

const QStringList& normalKeysItem()
{
    static const QStringList keys = {QStringLiteral("quantity"), QStringLiteral("name"), QStringLiteral("number"),
                                     QStringLiteral("csvAmount")};
    return keys;
}

const CsvColumns& auctionInfoColumns()
{
    static const CsvColumns columns = makeColumns({
        {"buyerID", QT_TRANSLATE_NOOP("Localizable", "ebay buyer ID")},
        {"closingDateDescription", QT_TRANSLATE_NOOP("Localizable", "auction closing date")},
        {"multiItem", QT_TRANSLATE_NOOP("Localizable", "multi item")},
    });
    return columns;
}

const CsvColumns& giftInfoColumns()
{
    static const CsvColumns columns = makeColumns({
        {"giftMessage", QT_TRANSLATE_NOOP("Localizable", "gift message")},
        {"giftReceipt", QT_TRANSLATE_NOOP("Localizable", "gift receipt")},
        {"giftWrapName", QT_TRANSLATE_NOOP("Localizable", "gift wrap name")},
        {"giftWrapAmountCSVDescription", QT_TRANSLATE_NOOP("Localizable", "gift wrap amount")},
    });
    return columns;
}

const CsvColumns& userSelectedOptionsColumns()
{
    // A new column needs just one entry here, which supplies both its key and its header; its
    // place in the list is its place in fullKeys.
    static const CsvColumns columns = makeColumns({
        {"csvInsuranceOptionSelected", QT_TRANSLATE_NOOP("Localizable", "insurance option selected")},
        {"shippingCalculationMode", QT_TRANSLATE_NOOP("Localizable", "shipping calculation mode")},
        {"csvShippingOptionIsDefault", QT_TRANSLATE_NOOP("Localizable", "shipping option is default")},
        {"shippingOptionName", QT_TRANSLATE_NOOP("Localizable", "shipping option name")},
        {"csvShippingOptionAmount", QT_TRANSLATE_NOOP("Localizable", "shipping option amount")},
    });
    return columns;
}

} // namespace qv::values
