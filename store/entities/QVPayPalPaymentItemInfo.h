/*
 * Declares the store records that say what a payment was for. One info record links to a set of
 * items and, where present, to an auction record and a subscription record, whose terms sit in a
 * record of their own. The shown accessors read their values by key, so the keys here have to
 * agree with the attribute and relationship names that describe registers. The CSV side pairs a
 * list of column keys with a csvValueForKey that turns one key into text.
 */
#pragma once
// The item information of a transaction with its items, auction and subscription data.

#include "store/entities/QVEntitySupport.h"
#include "store/entities/SubEntityValues.h"

// Forward declarations are enough because the links are handed out as pointers, and the classes
// below refer to each other in both directions. Code that reads a member of a linked record needs
// that record's full header.
class QVPayPalTransaction;
class QVPayPalPaymentItem;
class QVPayPalAuctionInfo;
class QVPayPalSubscriptionInfo;
class QVPayPalSubscriptionTerms;
class QVPayPalCurrencyAmount;

class QVPayPalPaymentItemInfo : public store::ManagedObject {
public:
    // Other entities repeat this name as a literal in their describe, as QVPayPalTransaction does
    // for its paymentItemInfo link, so renaming it means changing those too.
    static constexpr const char* entityName = "QVPayPalPaymentItemInfo";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(memo, setMemo, "memo")
    QV_STRING_ATTRIBUTE(invoiceID, setInvoiceID, "invoiceID")
    QV_STRING_ATTRIBUTE(custom, setCustom, "custom")
    QV_STRING_ATTRIBUTE(salesTax, setSalesTax, "salesTax")
    // Derived from the items: their distinct names, numbers and options joined with one blank.
    QString itemNames() const { return stringValue(u"itemNames"); }
    // Has no setter here, like its two neighbours: it is read under its own key and refilled from
    // the items, not assigned by callers.
    QString itemNumbers() const { return stringValue(u"itemNumbers"); }
    QString itemOptions() const { return stringValue(u"itemOptions"); }
    QV_TO_ONE(QVPayPalAuctionInfo, auctionInfo, setAuctionInfo, "auctionInfo")
    QV_TO_ONE(QVPayPalSubscriptionInfo, subscriptionInfo, setSubscriptionInfo, "subscriptionInfo")
    QV_TO_ONE(QVPayPalTransaction, transaction, setTransaction, "transaction")

    // The items in the set's own order (stable while the set is unchanged).
    std::vector<std::shared_ptr<QVPayPalPaymentItem>> paymentItems() const;
    // Asks the relationship for its count by key, without building the vector that paymentItems
    // returns.
    qsizetype itemCount() const { return toManyCount(u"paymentItems"); }
    // The index is a position in the order of paymentItems, so one kept across an add or remove
    // may stand for another item.
    std::shared_ptr<QVPayPalPaymentItem> itemWithIndex(qsizetype index) const;
    // "item" + N answers itemWithIndex(N); other keys nothing.
    std::shared_ptr<QVPayPalPaymentItem> itemForKey(QStringView key) const;
    // Changing the items refreshes the derived strings.
    void addPaymentItemsObject(const std::shared_ptr<QVPayPalPaymentItem>& item);
    void removePaymentItemsObject(const std::shared_ptr<QVPayPalPaymentItem>& item);
    void addPaymentItems(const std::vector<std::shared_ptr<QVPayPalPaymentItem>>& items);
    void removePaymentItems(const std::vector<std::shared_ptr<QVPayPalPaymentItem>>& items);
    // Rebuilds the three joined strings from the current items. Two items named Cup and one named
    // Pen put each word into itemNames once, with a blank between them.
    void updateItemComponentStrings();
    // A plain look-up by key is enough for text attributes. The item and auction classes declare
    // their own version because they also offer an amount and a date.
    QString csvValueForKey(QStringView key) const { return stringValue(key); }

    // Keys and header texts come from the same column table, so a new column is added in one
    // place.
    static const QStringList& fullKeys() { return qv::values::paymentItemInfoColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::paymentItemInfoColumns().headerNames; }
    // The lists ending in Item describe the columns of QVPayPalPaymentItem, not of this class;
    // their keys belong to that class's csvValueForKey.
    static const QStringList& briefKeysItem() { return qv::values::briefKeysItem(); }
    static const QStringList& normalKeysItem() { return qv::values::normalKeysItem(); }
    static const QStringList& fullKeysItem() { return qv::values::paymentItemColumns().fullKeys; }
    static const QMap<QString, QString>& headerNamesItem() { return qv::values::paymentItemColumns().headerNames; }
};

// Quantity, tax, shipping and handling are held as text, so arithmetic on them needs a conversion
// first. Only amount is a linked currency record.
class QVPayPalPaymentItem : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalPaymentItem";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(name, setName, "name")
    QV_STRING_ATTRIBUTE(number, setNumber, "number")
    QV_STRING_ATTRIBUTE(quantity, setQuantity, "quantity")
    QV_STRING_ATTRIBUTE(salesTax, setSalesTax, "salesTax")
    QV_STRING_ATTRIBUTE(shippingAmount, setShippingAmount, "shippingAmount")
    QV_STRING_ATTRIBUTE(handlingAmount, setHandlingAmount, "handlingAmount")
    QV_STRING_ATTRIBUTE(options, setOptions, "options")
    QV_STRING_ATTRIBUTE(eBayItemTxnId, setEBayItemTxnId, "eBayItemTxnId")
    QV_TO_ONE(QVPayPalCurrencyAmount, amount, setAmount, "amount")
    QV_TO_ONE(QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")

    QString amountDescription() const; // empty without an amount
    // Derived from the linked amount and not an attribute, which is why csvValueForKey has to know
    // this key by name.
    QString csvAmount() const;         // empty without an amount
    // The CSV value of one of fullKeysItem (csvAmount included).
    QString csvValueForKey(QStringView key) const;
};

// multiItem is text, not a flag, while closingDate is a real date that needs
// closingDateDescription to become text.
class QVPayPalAuctionInfo : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalAuctionInfo";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(buyerID, setBuyerID, "buyerID")
    QV_DATE_ATTRIBUTE(closingDate, setClosingDate, "closingDate")
    QV_STRING_ATTRIBUTE(multiItem, setMultiItem, "multiItem")
    QV_TO_ONE(QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")

    // "yyyy-MM-dd HH:mm:ss +0000"; empty without a date.
    QString closingDateDescription() const;
    QString csvValueForKey(QStringView key) const;

    static const QStringList& fullKeys() { return qv::values::auctionInfoColumns().fullKeys; }
    static const QMap<QString, QString>& headerNames() { return qv::values::auctionInfoColumns().headerNames; }
};

class QVPayPalSubscriptionInfo : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalSubscriptionInfo";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(subscriptionID, setSubscriptionID, "subscriptionID")
    QV_DATE_ATTRIBUTE(subscriptionDate, setSubscriptionDate, "subscriptionDate")
    QV_DATE_ATTRIBUTE(effectiveDate, setEffectiveDate, "effectiveDate")
    QV_DATE_ATTRIBUTE(retryTime, setRetryTime, "retryTime")
    QV_STRING_ATTRIBUTE(username, setUsername, "username")
    QV_STRING_ATTRIBUTE(password, setPassword, "password")
    QV_STRING_ATTRIBUTE(recurrences, setRecurrences, "recurrences")
    QV_STRING_ATTRIBUTE(recurring, setRecurring, "recurring")
    QV_STRING_ATTRIBUTE(reattempt, setReattempt, "reattempt")
    QV_TO_ONE(QVPayPalSubscriptionTerms, terms, setTerms, "terms")
    QV_TO_ONE(QVPayPalPaymentItemInfo, paymentItemInfo, setPaymentItemInfo, "paymentItemInfo")
};

// Holds the period and its price. A subscription reaches them through terms, and subscriptionInfo
// leads back.
class QVPayPalSubscriptionTerms : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalSubscriptionTerms";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(period, setPeriod, "period")
    QV_TO_ONE(QVPayPalCurrencyAmount, amount, setAmount, "amount")
    QV_TO_ONE(QVPayPalSubscriptionInfo, subscriptionInfo, setSubscriptionInfo, "subscriptionInfo")
};
