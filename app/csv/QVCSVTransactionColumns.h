#pragma once
// What the CSV export reads from a transaction: its own 39 columns with their value formatters, and
// the columns of its related objects reached by key paths such as "payer.address.cityName".
// Numbers and amounts are written with a point under every locale; dates of the "localized"
// columns follow the current locale, the others have fixed forms.

#include "store/entities/SubEntityValues.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QVPayPalTransaction;
class QVPayPalCurrencyAmount;
class QVPayPalPayer;
class QVPayPalPayerName;
class QVPayPalAddress;
class QVPayPalReceiver;
class QVAdditionalTransactionInfo;
class QVPayPalGiftInfo;
class QVPayPalUserSelectedOptions;
class QVPayPalPaymentItemInfo;
class QVPayPalPaymentItem;
class QVPayPalAuctionInfo;
namespace store {
class ManagedObject;
class EntityDescription;
struct RelationshipDescription;
}

// The transaction's own CSV columns, as functions of the transaction: each text as the export's
// line forms it (qv::csv::LineBatch), before the field rule.
namespace QVPayPalTransactionCSVExport {

const QStringList& fullKeys();
// Key -> English header text (the strings-table key).
const QMap<QString, QString>& headerNames();

QString second(const QVPayPalTransaction& transaction);
QString minute(const QVPayPalTransaction& transaction);
QString hour(const QVPayPalTransaction& transaction);
QString day(const QVPayPalTransaction& transaction);
QString quarter(const QVPayPalTransaction& transaction); // "q1".."q4" from the payment date
std::optional<qint64> year(const QVPayPalTransaction& transaction);
QString fee(const QVPayPalTransaction& transaction);
QString gross(const QVPayPalTransaction& transaction);
QString net(const QVPayPalTransaction& transaction);
QString tax(const QVPayPalTransaction& transaction);
QString settle(const QVPayPalTransaction& transaction);
QString insurance(const QVPayPalTransaction& transaction);
QString ship(const QVPayPalTransaction& transaction);
QString shipHandle(const QVPayPalTransaction& transaction);
QString csvShipDiscount(const QVPayPalTransaction& transaction);
QString currencyCode(const QVPayPalTransaction& transaction);
QString settleCurrencyCode(const QVPayPalTransaction& transaction);
QString paymentDateString(const QVPayPalTransaction& transaction);
QString paymentDateDesciption(const QVPayPalTransaction& transaction);
QString dateOnlyDescription(const QVPayPalTransaction& transaction);
QString timeOnlyDescription(const QVPayPalTransaction& transaction);
QString localizedDateOnlyDescription(const QVPayPalTransaction& transaction);
QString localizedTimeOnlyDescription(const QVPayPalTransaction& transaction);
QString exchangeRateCSVDescription(const QVPayPalTransaction& transaction);

// The value of a key of fullKeys(), else of a stored text attribute, else empty.
QString csvValueForKey(const QVPayPalTransaction& transaction, const QString& key);

} // namespace QVPayPalTransactionCSVExport

namespace qv::csv {

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor);
// Fixed-width decimal digits (at least width of them), faster than a format string per field.
void appendDigits(QString& text, int value, int width);
// "yyyy-MM-dd" and "HH:mm:ss", appended or as a text.
void appendIsoDate(QString& text, const QDate& date);
void appendIsoTime(QString& text, const QTime& time);
QString isoDate(const QDate& date);
QString isoTime(const QTime& time);

enum class OwnKey : quint8 {
    PaymentDateString, PaymentDateDesciption, DateOnlyDescription, TimeOnlyDescription,
    LocalizedDateOnlyDescription, LocalizedTimeOnlyDescription, YearString, Quarter, Month, Day, Hour, Minute,
    Second, TransactionID, ParentTransactionID, ReceiptID, PaymentType, TransactionType, PaymentStatus,
    PendingReason, StatusDescription, TransactionTypeDescription, Net, Gross, Fee, Tax, CurrencyCode, Settle,
    SettleCurrencyCode, ExchangeRateCSVDescription, ReasonCode, Direction, EBayTransactionID, Insurance, Ship,
    ShipHandle, CsvShipDiscount, ProtectionEligibility, Subject,
};

struct OwnColumn {
    OwnKey key;
    QString name;
    const char* header; // English, the strings-table key
    bool isValue;       // a date, amount or number column (no formula guard for plain numbers)
};
const std::vector<OwnColumn>& ownColumns();
std::optional<OwnKey> ownKeyForName(const QString& name);
bool ownKeyIsValue(OwnKey key);
// True for the keys whose value is the stored text attribute of the same name.
bool ownKeyIsStoredText(OwnKey key);
// The text at an attribute slot; empty for another kind.
QString storedStringAtSlot(const store::ManagedObject& object, int slot);
// The same without a copy; null for another kind.
const QString* storedTextAtSlot(const store::ManagedObject& object, int slot);

// A stored text attribute of any store object by name; empty for other kinds or unknown names.
QString storedString(const store::ManagedObject& object, const QString& name);

// The relationships and attributes read on every line, found by name once per export: a look-up
// by name per value cost more than reading the value. Null (or -1) where the model has none.
struct StoreLinks {
    using Link = const store::RelationshipDescription*;
    explicit StoreLinks(const store::EntityDescription& transactionEntity);
    // The relationship paths of a transaction these links follow, to read ahead from the file.
    static const QStringList& readAheadPaths();

    const store::EntityDescription* transactionEntity = nullptr;
    Link payer = nullptr, payerName = nullptr, address = nullptr, receiver = nullptr, additionalInfo = nullptr,
         giftInfo = nullptr, userSelectedOption = nullptr, paymentItemInfo = nullptr, auctionInfo = nullptr,
         paymentItems = nullptr, itemAmount = nullptr;
    Link gross = nullptr, fee = nullptr, net = nullptr, tax = nullptr, settle = nullptr;
    int paymentDate = -1, exchangeRate = -1, insurance = -1, ship = -1, shipHandle = -1, shipDiscount = -1;
    int amount = -1, currencyID = -1; // of a currency amount

    // The target of link from object (held in hold); null when either is missing.
    static const store::ManagedObject* follow(const store::ManagedObject* object, Link link,
                                              std::shared_ptr<store::ManagedObject>& hold);
};

// The related objects of one transaction, looked up once each when first asked.
class RelatedObjects {
public:
    enum class Path : quint8 { PayerName, Address, Payer, Receiver, AdditionalInfo, GiftInfo, UserSelectedOption,
                               PaymentItemInfo, AuctionInfo };
    // The paths in catalogue order: "payer.payerName", "payer.address", "payer", ...
    static const QStringList& pathNames();
    static std::optional<Path> pathForName(QStringView name);
    static const qv::values::CsvColumns& columns(Path path);
    static bool keyIsValue(Path path, const QString& key);
    static bool itemKeyIsValue(const QString& key);

    RelatedObjects(const QVPayPalTransaction& transaction, const StoreLinks& links)
        : m_transaction(transaction), m_links(links)
    {
    }
    bool has(Path path) const;
    // The object's value for a catalogue key, else for a stored text attribute; empty when missing.
    QString value(Path path, const QString& key) const;
    // The same for the path's object found elsewhere (null: none).
    static QString valueOf(Path path, const store::ManagedObject* found, const QString& key);
    // A computed value that only formats a stored one: a flag attribute as "1" or "0", the amount of
    // a linked currency amount, the name of the address's country, or a date attribute in UTC.
    struct ComputedValue {
        enum class Form { Flag, Amount, Country, UtcDate };
        Form form;
        QString read; // the flag or date attribute, or the amount link
    };
    static std::optional<ComputedValue> computedValue(Path path, const QString& key);
    // The path the object of path hangs on (nothing: the transaction), and the link from there.
    static std::optional<Path> parentPath(Path path);
    static StoreLinks::Link linkFromParent(Path path, const StoreLinks& links);

private:
    const store::ManagedObject* object(Path path) const;
    const QVPayPalTransaction& m_transaction;
    const StoreLinks& m_links;
    mutable std::array<std::optional<std::shared_ptr<store::ManagedObject>>, 9> m_objects;
};

} // namespace qv::csv
