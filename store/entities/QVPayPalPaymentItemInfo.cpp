/*
 * Defines what was bought in a transaction: a container record with its payment items and optional
 * auction and subscription details. Items are added and removed through the container, which
 * afterwards rebuilds three summary strings from the items it then holds. Items can be looked up
 * by position or by a key that encodes the position. Ownership runs downwards by cascading
 * deletes, from the container to items, auction and subscription, and on to terms and amounts.
 * Items and auction details also turn their keys into CSV text.
 */
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVEntities.h"

#include "store/entities/QVPayPalCurrencyAmount.h"

// Each line ties an accessor pair to a relationship name; that name must be the one registered by
// the owning type's describe().
QV_DEFINE_TO_ONE(QVPayPalPaymentItemInfo, QVPayPalAuctionInfo, auctionInfo, setAuctionInfo, "auctionInfo")
QV_DEFINE_TO_ONE(QVPayPalPaymentItemInfo, QVPayPalSubscriptionInfo, subscriptionInfo, setSubscriptionInfo, "subscriptionInfo")
QV_DEFINE_TO_ONE(QVPayPalPaymentItemInfo, QVPayPalTransaction, transaction, setTransaction, "transaction")
QV_DEFINE_TO_ONE(QVPayPalPaymentItem, QVPayPalCurrencyAmount, amount, setAmount, "amount")
QV_DEFINE_TO_ONE(QVPayPalPaymentItem, QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")
QV_DEFINE_TO_ONE(QVPayPalAuctionInfo, QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")
QV_DEFINE_TO_ONE(QVPayPalSubscriptionInfo, QVPayPalSubscriptionTerms, terms, setTerms, "terms")
QV_DEFINE_TO_ONE(QVPayPalSubscriptionInfo, QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")
QV_DEFINE_TO_ONE(QVPayPalSubscriptionTerms, QVPayPalCurrencyAmount, amount, setAmount, "amount")
QV_DEFINE_TO_ONE(QVPayPalSubscriptionTerms, QVPayPalSubscriptionInfo, subscriptionInfo, setSubscriptionInfo, "subscriptionInfo")
using store::AttributeType;
using store::DeleteRule;

void QVPayPalPaymentItemInfo::describe(store::EntityBuilder& e)
{
    // The last three names are not independent data: updateItemComponentStrings() overwrites them
    // from the payment items.
    for (const char* name : {"memo", "invoiceID", "custom", "salesTax", "itemNames", "itemNumbers", "itemOptions"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    // Deleting the container takes its items, auction and subscription records with it. The
    // transaction link has no cascade rule here because the container does not own its
    // transaction.
    e.toMany(QStringLiteral("paymentItems"), QStringLiteral("QVPayPalPaymentItem"), QStringLiteral("paymentItemInfo"),
             DeleteRule::Cascade)
        .toOne(QStringLiteral("auctionInfo"), QStringLiteral("QVPayPalAuctionInfo"), QStringLiteral("paymentItemInfo"),
               DeleteRule::Cascade)
        .toOne(QStringLiteral("subscriptionInfo"), QStringLiteral("QVPayPalSubscriptionInfo"),
               QStringLiteral("paymentItemInfo"), DeleteRule::Cascade)
        .toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("paymentItemInfo"));
}

std::vector<std::shared_ptr<QVPayPalPaymentItem>> QVPayPalPaymentItemInfo::paymentItems() const
{
    return toMany<QVPayPalPaymentItem>(u"paymentItems");
}

// Positions follow the order in which paymentItems() returns the items. With three items, 0 to 2
// return an item, while -1 and 3 return null.
std::shared_ptr<QVPayPalPaymentItem> QVPayPalPaymentItemInfo::itemWithIndex(qsizetype index) const
{
    const auto items = paymentItems();
    if (index < 0 || size_t(index) >= items.size())
        return nullptr;
    return items[size_t(index)];
}

std::shared_ptr<QVPayPalPaymentItem> QVPayPalPaymentItemInfo::itemForKey(QStringView key) const
{
    // Null has two causes that callers cannot tell apart: the key holds no index, or the index
    // lies outside the current items.
    const auto index = qv::values::itemIndexFromKey(key);
    return index ? itemWithIndex(*index) : nullptr;
}

void QVPayPalPaymentItemInfo::addPaymentItemsObject(const std::shared_ptr<QVPayPalPaymentItem>& item)
{
    // The relationship has to change first, because the rebuild reads the items back from it. In
    // the opposite order the new item would be missing from the summaries.
    addToMany(u"paymentItems", item);
    updateItemComponentStrings();
}

void QVPayPalPaymentItemInfo::removePaymentItemsObject(const std::shared_ptr<QVPayPalPaymentItem>& item)
{
    // Removing comes first for the same reason: otherwise the removed item's name, number and
    // options would stay in the summaries.
    removeToMany(u"paymentItems", item);
    updateItemComponentStrings();
}

// Links all items before a single rebuild, so adding ten items walks the list once, not ten times
// as with repeated addPaymentItemsObject() calls.
void QVPayPalPaymentItemInfo::addPaymentItems(const std::vector<std::shared_ptr<QVPayPalPaymentItem>>& items)
{
    for (const auto& item : items)
        addToMany(u"paymentItems", item);
    updateItemComponentStrings();
}

void QVPayPalPaymentItemInfo::removePaymentItems(const std::vector<std::shared_ptr<QVPayPalPaymentItem>>& items)
{
    for (const auto& item : items)
        removeToMany(u"paymentItems", item);
    // Runs even for an empty list, which simply recomputes the strings from the unchanged items.
    updateItemComponentStrings();
}

// Recomputes the summaries from scratch, so no earlier content survives. Each string covers
// distinct values only: items named "Mug", "Mug" and "Pen" contribute "Mug" once and "Pen" once.
// With no items, all three lists are empty when they are joined.
void QVPayPalPaymentItemInfo::updateItemComponentStrings()
{
    QStringList names, numbers, options;
    for (const auto& item : paymentItems()) {
        names << item->name();
        numbers << item->number();
        options << item->options();
    }
    // The three lists are joined independently, and repeated values drop out of each one
    // separately. Positions in one string therefore need not match those in another, and the
    // strings cannot be used to rebuild single items.
    setValue(u"itemNames", qv::values::joinedDistinctValues(names));
    setValue(u"itemNumbers", qv::values::joinedDistinctValues(numbers));
    setValue(u"itemOptions", qv::values::joinedDistinctValues(options));
}

// Quantity, tax, shipping and handling are kept as text; only the item's main amount is a currency
// record with a numeric value.
void QVPayPalPaymentItem::describe(store::EntityBuilder& e)
{
    for (const char* name :
         {"name", "number", "quantity", "salesTax", "shippingAmount", "handlingAmount", "options", "eBayItemTxnId"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    // The amount belongs to this item alone as far as deletion goes: it is removed with the item,
    // so it should not be shared with another record.
    e.toOne(QStringLiteral("amount"), QStringLiteral("QVPayPalCurrencyAmount"), QString(), DeleteRule::Cascade)
        .toOne(QStringLiteral("paymentItemInfo"), QStringLiteral("QVPayPalPaymentItemInfo"),
               QStringLiteral("paymentItems"));
}

// Meant for display, since it follows the current locale; csvAmount() below gives the
// locale-independent form. Both return an empty string when the item has no amount.
QString QVPayPalPaymentItem::amountDescription() const
{
    const auto value = amount();
    return value ? value->localizedDescription() : QString();
}

QString QVPayPalPaymentItem::csvAmount() const
{
    const auto value = amount();
    return value ? value->csvAmount() : QString();
}

QString QVPayPalPaymentItem::csvValueForKey(QStringView key) const
{
    // The amount is a related record, not a string attribute, so this key needs its own branch.
    // Keys such as quantity are read as stored.
    if (key == u"csvAmount")
        return csvAmount();
    return stringValue(key);
}

// Only the closing date has a type of its own; multiItem is text, not a number or flag.
void QVPayPalAuctionInfo::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("buyerID"), AttributeType::String)
        .attribute(QStringLiteral("closingDate"), AttributeType::Date)
        .attribute(QStringLiteral("multiItem"), AttributeType::String)
        .toOne(QStringLiteral("paymentItemInfo"), QStringLiteral("QVPayPalPaymentItemInfo"), QStringLiteral("auctionInfo"));
}

QString QVPayPalAuctionInfo::closingDateDescription() const
{
    const auto date = closingDate();
    // The date is passed as optional microseconds, so a missing date stays distinct from a time
    // value of 0.
    return qv::values::closingDateDescription(date ? std::optional<std::int64_t>(date->microseconds) : std::nullopt);
}

QString QVPayPalAuctionInfo::csvValueForKey(QStringView key) const
{
    // The raw closingDate is a Date attribute, so the CSV column uses this computed key to get it
    // as text.
    if (key == u"closingDateDescription")
        return closingDateDescription();
    return stringValue(key);
}

// The three points in time are Date attributes, whereas recurrences, recurring and reattempt are
// kept as text and must be interpreted by whoever reads them.
void QVPayPalSubscriptionInfo::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("subscriptionID"), AttributeType::String)
        .attribute(QStringLiteral("subscriptionDate"), AttributeType::Date)
        .attribute(QStringLiteral("effectiveDate"), AttributeType::Date)
        .attribute(QStringLiteral("retryTime"), AttributeType::Date);
    for (const char* name : {"username", "password", "recurrences", "recurring", "reattempt"})
        e.attribute(QString::fromLatin1(name), AttributeType::String);
    // Terms are deleted with the subscription, which in turn is deleted with its container.
    e.toOne(QStringLiteral("terms"), QStringLiteral("QVPayPalSubscriptionTerms"), QStringLiteral("subscriptionInfo"),
            DeleteRule::Cascade)
        .toOne(QStringLiteral("paymentItemInfo"), QStringLiteral("QVPayPalPaymentItemInfo"),
               QStringLiteral("subscriptionInfo"));
}

// Last link of the ownership chain: deleting the terms also deletes their amount. The period is
// stored as text.
void QVPayPalSubscriptionTerms::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("period"), AttributeType::String)
        .toOne(QStringLiteral("amount"), QStringLiteral("QVPayPalCurrencyAmount"), QString(), DeleteRule::Cascade)
        .toOne(QStringLiteral("subscriptionInfo"), QStringLiteral("QVPayPalSubscriptionInfo"), QStringLiteral("terms"));
}
