/*
 * Connects the column keys of a CSV export to the data of a transaction and the objects linked to
 * it. A table in OwnKey order describes the transaction's own columns, and a list of key paths in
 * Path order describes the related objects. StoreLinks turns names into links and attribute slots
 * from the entity model; RelatedObjects then follows those links for one transaction and remembers
 * what it found. The named functions at the end form no text themselves but run a batch of one
 * column and one transaction, so they share the export's formatting.
 */
#include "app/csv/QVCSVTransactionColumns.h"

#include "app/csv/QVCSVLineBatch.h"

#include "store/entities/QVEntities.h"
#include "store/persistence/Model.h"

#include <QtCore/QHash>

namespace qv::csv {

namespace {

// The cast is unchecked: T must be the class that belongs to the object's entity, which valueOf
// ensures by choosing T from the path. Keys in T's own catalogue win over a stored attribute of
// the same name.
template <typename T>
QString catalogueValue(const store::ManagedObject* object, const QString& key)
{
    const auto* typed = static_cast<const T*>(object);
    if (T::fullKeys().contains(key))
        return typed->csvValueForKey(key);
    // Any other key is tried as a stored text attribute, and gives an empty text if there is none.
    return storedString(*object, key);
}

} // namespace

// Rounds towards minus infinity, where the built-in division rounds towards zero. For -1 and 60
// the built-in quotient is 0 with remainder -1; the signs differ, so the result becomes -1. An
// exact division such as -60 by 60 keeps its -1. The divisor must not be zero.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

// Negative values are written as zero. The width only pads and never cuts: 7 with width 2 gives
// "07", while 123 with width 2 gives "123".
void appendDigits(QString& text, int value, int width)
{
    char digits[12];
    int n = 0;
    unsigned v = unsigned(value < 0 ? 0 : value);
    // The digits come out lowest first, so they are collected here and appended backwards below.
    // The test stands at the end so that zero still yields one digit.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 11);
    for (int i = n; i < width; ++i)
        text += u'0';
    while (n > 0)
        text += QChar(u'0' + (digits[--n] - '0'));
}

void appendIsoDate(QString& text, const QDate& date)
{
    // Years outside four digits go through Qt, since appendDigits would turn a negative year into
    // 0000 and lose it.
    if (date.year() < 0 || date.year() > 9999) {
        text += date.toString(QStringLiteral("yyyy-MM-dd"));
        return;
    }
    appendDigits(text, date.year(), 4);
    text += u'-';
    appendDigits(text, date.month(), 2);
    text += u'-';
    appendDigits(text, date.day(), 2);
}

// An invalid QTime reports -1 for its parts, which appendDigits writes as zero, so it reads
// "00:00:00".
void appendIsoTime(QString& text, const QTime& time)
{
    appendDigits(text, time.hour(), 2);
    text += u':';
    appendDigits(text, time.minute(), 2);
    text += u':';
    appendDigits(text, time.second(), 2);
}

QString isoDate(const QDate& date)
{
    QString text;
    text.reserve(10);
    appendIsoDate(text, date);
    return text;
}

QString isoTime(const QTime& time)
{
    QString text;
    text.reserve(8);
    appendIsoTime(text, time);
    return text;
}

// The rows must stand in the order of OwnKey, because ownKeyIsValue and ownValue use the enum
// value as an index into this table. A row inserted in only one of the two places would shift
// every later key to the wrong column. The order is also the one fullKeys() reports. Names are
// matched letter for letter by ownKeyForName, so even an odd spelling is part of the key.
const std::vector<OwnColumn>& ownColumns()
{
    // QT_TRANSLATE_NOOP only marks the header for the translation tools; the table itself holds
    // the English text, and translating it is left to the reader of the table.
    static const std::vector<OwnColumn> columns = {
        {OwnKey::PaymentDateString, QStringLiteral("paymentDateString"), QT_TRANSLATE_NOOP("Localizable", "date"), true},
        {OwnKey::PaymentDateDesciption, QStringLiteral("paymentDateDesciption"),
         QT_TRANSLATE_NOOP("Localizable", "international date"), true},
        {OwnKey::DateOnlyDescription, QStringLiteral("dateOnlyDescription"), QT_TRANSLATE_NOOP("Localizable", "date only"),
         true},
        {OwnKey::TimeOnlyDescription, QStringLiteral("timeOnlyDescription"), QT_TRANSLATE_NOOP("Localizable", "time only"),
         true},
        {OwnKey::LocalizedDateOnlyDescription, QStringLiteral("localizedDateOnlyDescription"),
         QT_TRANSLATE_NOOP("Localizable", "date only localized"), true},
        {OwnKey::LocalizedTimeOnlyDescription, QStringLiteral("localizedTimeOnlyDescription"),
         QT_TRANSLATE_NOOP("Localizable", "time only localized"), true},
        {OwnKey::YearString, QStringLiteral("yearString"), QT_TRANSLATE_NOOP("Localizable", "date year"), true},
        {OwnKey::Quarter, QStringLiteral("quarter"), QT_TRANSLATE_NOOP("Localizable", "date quarter"), true},
        {OwnKey::Month, QStringLiteral("month"), QT_TRANSLATE_NOOP("Localizable", "date month"), true},
        {OwnKey::Day, QStringLiteral("day"), QT_TRANSLATE_NOOP("Localizable", "date day"), true},
        {OwnKey::Hour, QStringLiteral("hour"), QT_TRANSLATE_NOOP("Localizable", "date hour"), true},
        {OwnKey::Minute, QStringLiteral("minute"), QT_TRANSLATE_NOOP("Localizable", "date minute"), true},
        {OwnKey::Second, QStringLiteral("second"), QT_TRANSLATE_NOOP("Localizable", "date second"), true},
        {OwnKey::TransactionID, QStringLiteral("transactionID"), QT_TRANSLATE_NOOP("Localizable", "transaction id"),
         false},
        {OwnKey::ParentTransactionID, QStringLiteral("parentTransactionID"),
         QT_TRANSLATE_NOOP("Localizable", "parent transaction id"), false},
        {OwnKey::ReceiptID, QStringLiteral("receiptID"), QT_TRANSLATE_NOOP("Localizable", "receipt id"), false},
        {OwnKey::PaymentType, QStringLiteral("paymentType"), QT_TRANSLATE_NOOP("Localizable", "payment type"), false},
        {OwnKey::TransactionType, QStringLiteral("transactionType"), QT_TRANSLATE_NOOP("Localizable", "transaction type"),
         false},
        {OwnKey::PaymentStatus, QStringLiteral("paymentStatus"), QT_TRANSLATE_NOOP("Localizable", "payment status"),
         false},
        {OwnKey::PendingReason, QStringLiteral("pendingReason"), QT_TRANSLATE_NOOP("Localizable", "pending reason"),
         false},
        {OwnKey::StatusDescription, QStringLiteral("statusDescription"),
         QT_TRANSLATE_NOOP("Localizable", "status description"), false},
        {OwnKey::TransactionTypeDescription, QStringLiteral("transactionTypeDescription"),
         QT_TRANSLATE_NOOP("Localizable", "transaction type description"), false},
        {OwnKey::Net, QStringLiteral("net"), QT_TRANSLATE_NOOP("Localizable", "net amount"), true},
        {OwnKey::Gross, QStringLiteral("gross"), QT_TRANSLATE_NOOP("Localizable", "gross amount"), true},
        {OwnKey::Fee, QStringLiteral("fee"), QT_TRANSLATE_NOOP("Localizable", "fee amount"), true},
        {OwnKey::Tax, QStringLiteral("tax"), QT_TRANSLATE_NOOP("Localizable", "tax amount"), true},
        {OwnKey::CurrencyCode, QStringLiteral("currencyCode"), QT_TRANSLATE_NOOP("Localizable", "currency code"), false},
        {OwnKey::Settle, QStringLiteral("settle"), QT_TRANSLATE_NOOP("Localizable", "conversion settle amount"), true},
        {OwnKey::SettleCurrencyCode, QStringLiteral("settleCurrencyCode"),
         QT_TRANSLATE_NOOP("Localizable", "conversion settle currency code"), false},
        {OwnKey::ExchangeRateCSVDescription, QStringLiteral("exchangeRateCSVDescription"),
         QT_TRANSLATE_NOOP("Localizable", "conversion exchange rate"), true},
        {OwnKey::ReasonCode, QStringLiteral("reasonCode"), QT_TRANSLATE_NOOP("Localizable", "reason code"), false},
        {OwnKey::Direction, QStringLiteral("direction"), QT_TRANSLATE_NOOP("Localizable", "direction"), false},
        {OwnKey::EBayTransactionID, QStringLiteral("eBayTransactionID"),
         QT_TRANSLATE_NOOP("Localizable", "eBay transaction id"), false},
        {OwnKey::Insurance, QStringLiteral("insurance"), QT_TRANSLATE_NOOP("Localizable", "insurance"), true},
        {OwnKey::Ship, QStringLiteral("ship"), QT_TRANSLATE_NOOP("Localizable", "shipping"), true},
        {OwnKey::ShipHandle, QStringLiteral("shipHandle"), QT_TRANSLATE_NOOP("Localizable", "ship handling"), true},
        {OwnKey::CsvShipDiscount, QStringLiteral("csvShipDiscount"), QT_TRANSLATE_NOOP("Localizable", "ship discount"),
         true},
        {OwnKey::ProtectionEligibility, QStringLiteral("protectionEligibility"),
         QT_TRANSLATE_NOOP("Localizable", "protection eligibility"), false},
        {OwnKey::Subject, QStringLiteral("subject"), QT_TRANSLATE_NOOP("Localizable", "subject"), false},
    };
    return columns;
}

std::optional<OwnKey> ownKeyForName(const QString& name)
{
    // Built from the table on the first call and kept, so a new row can be found by name without
    // any change here.
    static const QHash<QString, OwnKey> keys = [] {
        QHash<QString, OwnKey> map;
        for (const OwnColumn& column : ownColumns())
            map.insert(column.name, column.key);
        return map;
    }();
    const auto it = keys.constFind(name);
    if (it == keys.constEnd())
        return std::nullopt;
    return *it;
}

// Direct indexing, valid only while the table order matches the enum.
bool ownKeyIsValue(OwnKey key)
{
    return ownColumns()[size_t(key)].isValue;
}

// Month is in this list although Day, Hour and the other date parts are not: its text is stored
// under that name, while theirs is formed. A key that is not listed counts as formed, so a new
// stored column has to be added here.
bool ownKeyIsStoredText(OwnKey key)
{
    switch (key) {
    case OwnKey::TransactionID:
    case OwnKey::ParentTransactionID:
    case OwnKey::ReceiptID:
    case OwnKey::PaymentType:
    case OwnKey::TransactionType:
    case OwnKey::PaymentStatus:
    case OwnKey::PendingReason:
    case OwnKey::Month:
    case OwnKey::ReasonCode:
    case OwnKey::Direction:
    case OwnKey::EBayTransactionID:
    case OwnKey::ProtectionEligibility:
    case OwnKey::Subject:
        return true;
    default:
        return false;
    }
}

// The caller borrows the pointer and does not own it; storedStringAtSlot copies the text at once
// for callers that want to keep it.
const QString* storedTextAtSlot(const store::ManagedObject& object, int slot)
{
    return object.storedValue(slot).stringPointer();
}

QString storedStringAtSlot(const store::ManagedObject& object, int slot)
{
    const QString* text = storedTextAtSlot(object, slot);
    return text ? *text : QString();
}

// --- links ---

namespace {

// A null entity gives a null link, so look-ups can be chained through destinationOf without checks
// in between. A to-many relationship is refused because follow() reads links with toOne.
const store::RelationshipDescription* linkOf(const store::EntityDescription* entity, QStringView name)
{
    const store::RelationshipDescription* r = entity ? entity->relationship(name) : nullptr;
    return r && !r->toMany ? r : nullptr;
}

const store::EntityDescription* destinationOf(const store::RelationshipDescription* link)
{
    return link ? link->destination : nullptr;
}

// Gives -1 for a missing entity, the same mark that the slot fields of StoreLinks start with.
int attributeOf(const store::EntityDescription* entity, QStringView name)
{
    return entity ? entity->attributeIndex(name) : -1;
}

} // namespace

// The order matters: payerName and address are looked up in the entity that payer leads to, and
// auctionInfo in that of paymentItemInfo, so the outer link has to be set first. If the model
// lacks an outer link, the inner ones become null as well instead of failing.
StoreLinks::StoreLinks(const store::EntityDescription& entity)
    : transactionEntity(&entity)
{
    payer = linkOf(&entity, u"payer");
    payerName = linkOf(destinationOf(payer), u"payerName");
    address = linkOf(destinationOf(payer), u"address");
    receiver = linkOf(&entity, u"receiver");
    additionalInfo = linkOf(&entity, u"additionalInfo");
    giftInfo = linkOf(&entity, u"giftInfo");
    userSelectedOption = linkOf(&entity, u"userSelectedOption");
    paymentItemInfo = linkOf(&entity, u"paymentItemInfo");
    auctionInfo = linkOf(destinationOf(paymentItemInfo), u"auctionInfo");
    if (const store::EntityDescription* info = destinationOf(paymentItemInfo)) {
        // Looked up directly rather than with linkOf, which would refuse it: this is the one link
        // that must be to-many.
        const store::RelationshipDescription* items = info->relationship(u"paymentItems");
        paymentItems = items && items->toMany ? items : nullptr;
        // Taken from the entity of a single item; if paymentItems was refused above, destinationOf
        // gives null and this link stays null too.
        itemAmount = linkOf(destinationOf(paymentItems), u"amount");
    }
    gross = linkOf(&entity, u"grossAmount");
    fee = linkOf(&entity, u"feeAmount");
    net = linkOf(&entity, u"netAmount");
    tax = linkOf(&entity, u"taxAmount");
    settle = linkOf(&entity, u"settleAmount");
    paymentDate = attributeOf(&entity, u"paymentDate");
    exchangeRate = attributeOf(&entity, u"exchangeRate");
    insurance = attributeOf(&entity, u"insuranceAmount");
    ship = attributeOf(&entity, u"shipAmount");
    shipHandle = attributeOf(&entity, u"shipHandleAmount");
    shipDiscount = attributeOf(&entity, u"shipDiscount");
    // Both slots are read from the entity behind the gross link. Using them on an amount reached
    // through another link, such as fee or tax, relies on that link leading to the same entity.
    amount = attributeOf(destinationOf(gross), u"amount");
    currencyID = attributeOf(destinationOf(gross), u"currencyID");
}

const QStringList& StoreLinks::readAheadPaths()
{
    // Each link set in the constructor appears here as a step of some path, for example payer and
    // address in "payer.address". A link added there needs its path here to be read ahead.
    static const QStringList paths = {
        QStringLiteral("payer.payerName"), QStringLiteral("payer.address"), QStringLiteral("receiver"),
        QStringLiteral("additionalInfo"), QStringLiteral("giftInfo"), QStringLiteral("userSelectedOption"),
        QStringLiteral("paymentItemInfo.auctionInfo"), QStringLiteral("paymentItemInfo.paymentItems.amount"),
        QStringLiteral("grossAmount"), QStringLiteral("feeAmount"), QStringLiteral("netAmount"),
        QStringLiteral("taxAmount"), QStringLiteral("settleAmount"),
    };
    return paths;
}

const store::ManagedObject* StoreLinks::follow(const store::ManagedObject* object, Link link,
                                               std::shared_ptr<store::ManagedObject>& hold)
{
    // The returned pointer is good only while hold keeps the object alive. Hold is overwritten in
    // every case, so a missing object or link also clears what it held before.
    hold = object && link ? object->toOne(*link) : nullptr;
    return hold.get();
}

// Searches the name on each call; code that reads the same attribute for many objects can find the
// slot once and use storedStringAtSlot.
QString storedString(const store::ManagedObject& object, const QString& name)
{
    const int index = object.entity().attributeIndex(name);
    return index < 0 ? QString() : storedStringAtSlot(object, index);
}

// --- related objects ---

const QStringList& RelatedObjects::pathNames()
{
    // Must keep the order of the Path enum, since pathForName casts the position in this list to a
    // Path.
    static const QStringList names = {
        QStringLiteral("payer.payerName"), QStringLiteral("payer.address"),      QStringLiteral("payer"),
        QStringLiteral("receiver"),        QStringLiteral("additionalInfo"),     QStringLiteral("giftInfo"),
        QStringLiteral("userSelectedOption"), QStringLiteral("paymentItemInfo"),
        QStringLiteral("paymentItemInfo.auctionInfo"),
    };
    return names;
}

// Matches the whole path without a column key: "payer" is found at position 2 and becomes
// Path::Payer, while "payer.address.cityName" gives nothing, so the key has to be split off first.
std::optional<RelatedObjects::Path> RelatedObjects::pathForName(QStringView name)
{
    const qsizetype index = pathNames().indexOf(name);
    if (index < 0)
        return std::nullopt;
    return Path(index);
}

const qv::values::CsvColumns& RelatedObjects::columns(Path path)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a Path is added.
    switch (path) {
    case Path::PayerName:
        return qv::values::payerNameColumns();
    case Path::Address:
        return qv::values::addressColumns();
    case Path::Payer:
        return qv::values::payerColumns();
    case Path::Receiver:
        return qv::values::receiverColumns();
    case Path::AdditionalInfo:
        return qv::values::additionalInfoColumns();
    case Path::GiftInfo:
        return qv::values::giftInfoColumns();
    case Path::UserSelectedOption:
        return qv::values::userSelectedOptionsColumns();
    case Path::PaymentItemInfo:
        return qv::values::paymentItemInfoColumns();
    case Path::AuctionInfo:
        return qv::values::auctionInfoColumns();
    }
    return qv::values::payerColumns();
}

// The answer depends on the path as well as the key: "closingDateDescription" is a value under
// AuctionInfo only. Keys not named here count as text.
bool RelatedObjects::keyIsValue(Path path, const QString& key)
{
    switch (path) {
    case Path::GiftInfo:
        return key == u"giftWrapAmountCSVDescription";
    case Path::UserSelectedOption:
        return key == u"csvShippingOptionAmount" || key == u"csvInsuranceOptionSelected"
            || key == u"csvShippingOptionIsDefault";
    case Path::AuctionInfo:
        return key == u"closingDateDescription";
    default:
        return false;
    }
}

// Payment items hang on a to-many relationship and so have no Path of their own; their keys are
// tested separately.
bool RelatedObjects::itemKeyIsValue(const QString& key)
{
    return key == u"quantity" || key == u"salesTax" || key == u"csvAmount" || key == u"shippingAmount"
        || key == u"handlingAmount";
}

// Translates a catalogue key into the stored name behind it and the way to format it. Under
// UserSelectedOption, "csvShippingOptionAmount" becomes the form Amount with the link
// "shippingOptionAmount". An empty result means that the key has none of these simple forms, not
// that it is unknown.
std::optional<RelatedObjects::ComputedValue> RelatedObjects::computedValue(Path path, const QString& key)
{
    using Form = ComputedValue::Form;
    switch (path) {
    case Path::UserSelectedOption:
        if (key == u"csvInsuranceOptionSelected")
            return ComputedValue{Form::Flag, QStringLiteral("insuranceOptionSelected")};
        if (key == u"csvShippingOptionIsDefault")
            return ComputedValue{Form::Flag, QStringLiteral("shippingOptionIsDefault")};
        if (key == u"csvShippingOptionAmount")
            return ComputedValue{Form::Amount, QStringLiteral("shippingOptionAmount")};
        return std::nullopt;
    case Path::GiftInfo:
        if (key == u"giftWrapAmountCSVDescription")
            return ComputedValue{Form::Amount, QStringLiteral("giftWrapAmount")};
        return std::nullopt;
    case Path::Address:
        // The form alone says what to do here, so there is no attribute or link to name.
        if (key == u"country")
            return ComputedValue{Form::Country, {}};
        return std::nullopt;
    case Path::AuctionInfo:
        if (key == u"closingDateDescription")
            return ComputedValue{Form::UtcDate, QStringLiteral("closingDate")};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Has to agree with linkFromParent: the link given there starts at the object of the path named
// here. Paths that fall to the default start at the transaction itself.
std::optional<RelatedObjects::Path> RelatedObjects::parentPath(Path path)
{
    switch (path) {
    case Path::PayerName:
    case Path::Address:
        return Path::Payer;
    case Path::AuctionInfo:
        return Path::PaymentItemInfo;
    default:
        return std::nullopt;
    }
}

// The link is relative to the parent, not to the transaction: for AuctionInfo it leads from the
// PaymentItemInfo object. It is null where the model has no such relationship.
StoreLinks::Link RelatedObjects::linkFromParent(Path path, const StoreLinks& links)
{
    switch (path) {
    case Path::PayerName:
        return links.payerName;
    case Path::Address:
        return links.address;
    case Path::Payer:
        return links.payer;
    case Path::Receiver:
        return links.receiver;
    case Path::AdditionalInfo:
        return links.additionalInfo;
    case Path::GiftInfo:
        return links.giftInfo;
    case Path::UserSelectedOption:
        return links.userSelectedOption;
    case Path::PaymentItemInfo:
        return links.paymentItemInfo;
    case Path::AuctionInfo:
        return links.auctionInfo;
    }
    return nullptr;
}

const store::ManagedObject* RelatedObjects::object(Path path) const
{
    // An empty slot means not looked up yet, and a slot holding a null pointer means looked up and
    // missing, so an absent object is not searched for again. The array is indexed by Path and
    // needs one place for each enumerator. As const calls fill it, one instance must not be used
    // from several threads without a lock.
    auto& slot = m_objects[size_t(path)];
    if (!slot) {
        const auto parent = parentPath(path);
        std::shared_ptr<store::ManagedObject> found;
        // Asking for Address first asks for Payer, which fills its own slot, so a later request
        // for PayerName finds the payer ready. If the payer is missing, follow() receives null and
        // the address is recorded as missing too.
        StoreLinks::follow(parent ? object(*parent) : &m_transaction, linkFromParent(path, m_links), found);
        // The cache takes over the ownership, which keeps the raw pointers handed out valid as
        // long as this RelatedObjects lives.
        slot = std::move(found);
    }
    return slot->get();
}

bool RelatedObjects::has(Path path) const
{
    return object(path) != nullptr;
}

QString RelatedObjects::value(Path path, const QString& key) const
{
    return valueOf(path, object(path), key);
}

// Static, so that a caller that has already loaded the object can use it without the cache. The
// object must be the one that belongs to the path, because the path alone decides which class it
// is cast to.
QString RelatedObjects::valueOf(Path path, const store::ManagedObject* found, const QString& key)
{
    if (!found)
        return {};
    switch (path) {
    case Path::PayerName:
        return catalogueValue<QVPayPalPayerName>(found, key);
    case Path::Address:
        return catalogueValue<QVPayPalAddress>(found, key);
    case Path::Payer:
        return catalogueValue<QVPayPalPayer>(found, key);
    case Path::Receiver:
        return catalogueValue<QVPayPalReceiver>(found, key);
    case Path::AdditionalInfo:
        return catalogueValue<QVAdditionalTransactionInfo>(found, key);
    case Path::GiftInfo:
        return catalogueValue<QVPayPalGiftInfo>(found, key);
    case Path::UserSelectedOption:
        return catalogueValue<QVPayPalUserSelectedOptions>(found, key);
    case Path::PaymentItemInfo:
        return catalogueValue<QVPayPalPaymentItemInfo>(found, key);
    case Path::AuctionInfo:
        return catalogueValue<QVPayPalAuctionInfo>(found, key);
    }
    return {};
}

} // namespace qv::csv

// --- the transaction's own columns as named functions ---

namespace QVPayPalTransactionCSVExport {

using qv::csv::OwnKey;

// Keeps the table's order, unlike headerNames(), whose map is sorted by key.
const QStringList& fullKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const qv::csv::OwnColumn& column : qv::csv::ownColumns())
            list.append(column.name);
        return list;
    }();
    return keys;
}

const QMap<QString, QString>& headerNames()
{
    static const QMap<QString, QString> names = [] {
        QMap<QString, QString> map;
        // The map is for looking up a header by key; walking through it does not give the columns
        // in their export order.
        for (const qv::csv::OwnColumn& column : qv::csv::ownColumns())
            map.insert(column.name, QString::fromLatin1(column.header));
        return map;
    }();
    return names;
}

namespace {

// The text of one column as the export's line forms it.
QString columnText(const QVPayPalTransaction& transaction, const QString& key)
{
    // Plans a line with this one key and no second list, then reads a single transaction, which
    // leaves the wanted text at 0, 0. Plan and batch are built anew on each call, so fetching many
    // fields this way costs far more than one batch over all of them.
    qv::csv::LinePlan plan({key}, {}, u',');
    qv::csv::LineBatch batch(plan);
    batch.read({&transaction}, 0);
    return batch.text(0, 0);
}

// Goes from the enum to the name through the table, so it too depends on the table's order.
QString ownValue(const QVPayPalTransaction& transaction, OwnKey key)
{
    return columnText(transaction, qv::csv::ownColumns()[size_t(key)].name);
}

} // namespace

// Defines one public function per column, each passing its key to ownValue. Columns without such a
// function, for example the month, can be had through csvValueForKey.
#define QV_OWN_VALUE(function, key)                                                                          \
    QString function(const QVPayPalTransaction& transaction) { return ownValue(transaction, OwnKey::key); }

QV_OWN_VALUE(second, Second)
QV_OWN_VALUE(minute, Minute)
QV_OWN_VALUE(hour, Hour)
QV_OWN_VALUE(day, Day)
QV_OWN_VALUE(quarter, Quarter)
QV_OWN_VALUE(fee, Fee)
QV_OWN_VALUE(gross, Gross)
QV_OWN_VALUE(net, Net)
QV_OWN_VALUE(tax, Tax)
QV_OWN_VALUE(settle, Settle)
QV_OWN_VALUE(insurance, Insurance)
QV_OWN_VALUE(ship, Ship)
QV_OWN_VALUE(shipHandle, ShipHandle)
QV_OWN_VALUE(csvShipDiscount, CsvShipDiscount)
QV_OWN_VALUE(currencyCode, CurrencyCode)
QV_OWN_VALUE(settleCurrencyCode, SettleCurrencyCode)
QV_OWN_VALUE(paymentDateString, PaymentDateString)
QV_OWN_VALUE(paymentDateDesciption, PaymentDateDesciption)
QV_OWN_VALUE(dateOnlyDescription, DateOnlyDescription)
QV_OWN_VALUE(timeOnlyDescription, TimeOnlyDescription)
QV_OWN_VALUE(localizedDateOnlyDescription, LocalizedDateOnlyDescription)
QV_OWN_VALUE(localizedTimeOnlyDescription, LocalizedTimeOnlyDescription)
QV_OWN_VALUE(exchangeRateCSVDescription, ExchangeRateCSVDescription)

#undef QV_OWN_VALUE

std::optional<qint64> year(const QVPayPalTransaction& transaction)
{
    // Read back from the column's text, so the number agrees with what the export writes. An empty
    // text becomes no value rather than year 0.
    const QString text = ownValue(transaction, OwnKey::YearString);
    if (text.isEmpty())
        return std::nullopt;
    return text.toLongLong();
}

// "subject" gives the column's text, while "payer.address.cityName" gives an empty one even if the
// payer has an address; such keys belong to RelatedObjects.
QString csvValueForKey(const QVPayPalTransaction& transaction, const QString& key)
{
    // A key path of a related object is no column of the transaction's own.
    if (key.contains(u'.'))
        return {};
    return columnText(transaction, key);
}

} // namespace QVPayPalTransactionCSVExport
