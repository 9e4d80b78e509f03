/*
 * Turns payment transactions into the lines of a CSV file, many rows at a time. LinePlan sorts the
 * chosen key paths into kinds of source and looks up, from the store's entities alone, the
 * attribute slots and row fields to read; LineBatch then fills a grid of cells, either from
 * objects with read() or from fetched fields with readRows(), and afterwards writes rows with
 * appendLine(), appendUtf8Line() or text(). Cells mostly hold addresses, not copies, so the
 * objects or the caller's fields have to stay alive until the lines are written. The plan also
 * carries the time-zone and short-date caches that reading fills, which is why threads work with
 * plans of their own.
 */
#include "app/csv/QVCSVLineBatch.h"

#include "kit/StringExtensions.h"
#include "store/entities/CurrencyValues.h"
#include "store/entities/QVEntities.h"
#include "store/entities/Localized.h"
#include "store/entities/QVLocaleFormatting.h"
#include "store/entities/SubEntityValues.h"
#include "store/entities/TransactionValues.h"
#include "store/persistence/Model.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qv::csv {

namespace {

constexpr qint64 kMSecsPerDay = 86'400'000;
// Stands in the day cache for "the offset changes within this day". Offsets are seconds, a few ten
// thousand at most, so the smallest int cannot be mistaken for one.
constexpr int kChanging = std::numeric_limits<int>::min();

// Spreadsheet programs take a cell that begins with one of these as a formula, so a text starting
// with one gets an apostrophe in front.
bool isGuardCharacter(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// A plain decimal number such as "-12.50" or "3": what amount and number columns may hold as is.
bool isPlainNumber(QStringView text)
{
    // "-12.50" passes: sign, 12, point, 50, end of text. "5." and ".5" pass too, as digits on one
    // side are enough, while "-", ".", "1e5" and "3 EUR" fail. The test for codes under 128 is
    // needed because isDigit() also accepts the digits of other scripts.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digits = false;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    return digits && i == text.size();
}

// A quick first test. A hit does not say that the character has to go, it just sends the value to
// cleanedField(), which decides; so this set may be wider than what is removed there, but must not
// be narrower.
bool isCleanField(const QString& value)
{
    return std::none_of(value.cbegin(), value.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == u',' || u == u'"' || u == u';' || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
}

// Most values need no change and are used as they are.
bool needsCleaning(const QString& value)
{
    // The test for an empty value comes first because front() needs a character.
    return !value.isEmpty() && (isGuardCharacter(value.front()) || !isCleanField(value));
}

// The slow path, taken just for values that needsCleaning() picks out; appendField() and
// fieldString() both go through it, so a value comes out the same either way.
QString cleanedField(const QString& value, FieldKind kind)
{
    QString out = bw::string::stringByRemovingCSVUnsafeCharacters(value);
    // Other line breaks end a record for many readers, and NUL cuts a cell short: they go like CR and LF.
    out.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0 || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
    // Tested after the removals, since they can bring a guard character to the front: a vertical
    // tab followed by "=1+1" has become "=1+1" by now and gets the apostrophe. In a Value column
    // "-12.50" stays a number, but "-12.50 EUR" is guarded; in a Text column even "-5" is.
    if (!out.isEmpty() && isGuardCharacter(out.front()) && (kind == FieldKind::Text || !isPlainNumber(out)))
        out.prepend(u'\'');
    return out;
}

// Appends a value as a field of the file (Clean) or as the bare text its column shows.
template <bool Clean>
void put(QString& line, const QString& value, FieldKind kind)
{
    if constexpr (Clean)
        appendField(line, value, kind);
    else
        line += value;
}

// "%.{precision}f" with a point, padded on the left with blanks to width like printf. A finite
// number gives a plain number, which is written as it is.
template <bool Clean>
void appendFixed(QString& line, double value, int precision, int width = 0)
{
    // Large enough for the largest double in fixed notation: 309 digits, a sign, a point and the 2
    // or 4 decimals asked for here. If the conversion failed all the same, the field would stay
    // empty.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return;
    const qsizetype length = result.ptr - buffer;
    // Infinities and NaN come out as words such as "inf" or "-inf". They are no plain numbers, so
    // they take the way through put(), where an unpadded "-inf" has its sign guarded.
    if (!std::isfinite(value)) {
        put<Clean>(line, QString(qMax<qsizetype>(0, width - length), u' ') + QLatin1StringView(buffer, length),
                   FieldKind::Value);
        return;
    }
    for (qsizetype i = length; i < width; ++i)
        line += u' ';
    line += QLatin1StringView(buffer, length);
}

// Digits alone can need no cleaning and are appended directly. A negative number, such as a year
// before 0, goes through put() as a Value, where "-5" is recognised as a plain number and keeps
// its sign unquoted.
template <bool Clean>
void appendNumber(QString& line, int value)
{
    if (value >= 0)
        appendDigits(line, value, 0);
    else
        put<Clean>(line, QString::number(value), FieldKind::Value);
}

// A date column's ISO date; a year outside 0..9999 is cleaned like any value (its sign guarded).
template <bool Clean>
void appendIsoDateField(QString& line, const QDate& date)
{
    if (date.year() < 0 || date.year() > 9999)
        put<Clean>(line, isoDate(date), FieldKind::Value);
    else
        appendIsoDate(line, date);
}

// A calendar date and time without a zone. Whether they are UTC or local depends on the
// milliseconds given to partsOf().
struct DateTimeParts {
    QDate date;
    QTime time;
};

// Rounds down, not towards zero, so that instants before 1970 fall on the right day: -1 gives day
// -1 and a remainder of 86,399,999, that is 1969-12-31 23:59:59.999. The remainder is never
// negative and fits an int.
DateTimeParts partsOf(qint64 msecs)
{
    const qint64 days = floorDiv(msecs, kMSecsPerDay);
    return {QDate(1970, 1, 1).addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs - days * kMSecsPerDay))};
}

// Seconds east of UTC at this instant, asked of the system's time zone. LocalClock keeps the
// answers by day so that this is not needed for every row.
int localOffsetAt(qint64 utcMSecs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::LocalTime).offsetFromUtc();
}

// The columns made from the payment date. A new date key has to be added here and in
// appendDateValue(): without this list the constructor leaves its source at None, without the
// other nothing is written, and in both cases the column is silently empty.
bool isDateKey(OwnKey key)
{
    switch (key) {
    case OwnKey::PaymentDateString:
    case OwnKey::PaymentDateDesciption:
    case OwnKey::DateOnlyDescription:
    case OwnKey::TimeOnlyDescription:
    case OwnKey::LocalizedDateOnlyDescription:
    case OwnKey::LocalizedTimeOnlyDescription:
    case OwnKey::YearString:
    case OwnKey::Quarter:
    case OwnKey::Day:
    case OwnKey::Hour:
    case OwnKey::Minute:
    case OwnKey::Second:
        return true;
    default:
        return false;
    }
}

// Which of the batch's amount objects an amount or currency column reads.
int amountIndex(OwnKey key)
{
    // The numbers are positions in the link arrays of rowLayout() and amountObjects(), both in the
    // order gross, fee, net, tax, settle; the three have to change together. A currency column
    // shares the object of its amount: the general currency comes from gross, the settle currency
    // from settle. -1 tells the constructor that the key is no amount.
    switch (key) {
    case OwnKey::Gross:
    case OwnKey::CurrencyCode:
        return 0;
    case OwnKey::Fee:
        return 1;
    case OwnKey::Net:
        return 2;
    case OwnKey::Tax:
        return 3;
    case OwnKey::Settle:
    case OwnKey::SettleCurrencyCode:
        return 4;
    default:
        return -1;
    }
}

} // namespace

QString fieldString(const QString& value, FieldKind kind)
{
    // Handed back shared, without a copy, when nothing changes.
    return needsCleaning(value) ? cleanedField(value, kind) : value;
}

// Gives the same text as fieldString(), but appends a clean value straight to the line without a
// string in between.
void appendField(QString& line, const QString& value, FieldKind kind)
{
    if (needsCleaning(value))
        line += cleanedField(value, kind);
    else
        line += value;
}

// --- local time ---

qint64 LocalClock::localMSecs(qint64 utcMSecs)
{
    // The cache is keyed by UTC day. When the offset is the same at the first and last millisecond
    // of the day, it serves the whole day: with 3600 seconds, the instant 1,000 becomes 3,601,000.
    // Otherwise the day is marked kChanging and each instant in it is asked for separately, so
    // times before and after a clock change both come out right.
    const qint64 day = floorDiv(utcMSecs, kMSecsPerDay);
    auto it = m_dayOffsets.find(day);
    if (it == m_dayOffsets.end()) {
        const int start = localOffsetAt(day * kMSecsPerDay);
        const int end = localOffsetAt(day * kMSecsPerDay + kMSecsPerDay - 1);
        it = m_dayOffsets.emplace(day, start == end ? start : kChanging).first;
    }
    const int offset = it->second == kChanging ? localOffsetAt(utcMSecs) : it->second;
    return utcMSecs + qint64(offset) * 1000;
}

// --- the plan ---

struct LinePlan::Column {
    // Decides how a column is looked up, read and written. findSlots(), rowLayout(), readColumn()
    // and appendValue() all switch on it, so a new source has to be considered in each of them.
    // None is what an unknown key path gets: an empty field that still keeps its place in the
    // line.
    enum class Source : quint8 { OwnText, OwnDate, OwnAmount, OwnCurrency, OwnNumber, OwnStatusDescription,
                                 OwnTypeDescription, TransactionAttribute, Related, RelatedFlag,
                                 RelatedAmount, RelatedCountry, RelatedUtcDate, None };
    Source source = Source::None;
    OwnKey ownKey = OwnKey::PaymentDateString;
    RelatedObjects::Path path = RelatedObjects::Path::Payer;
    QString key;
    FieldKind kind = FieldKind::Text;
    QString attribute; // what a computed related value reads: a flag attribute or an amount link
    // Found from the entities by linksFor(), then fixed for the export.
    int slot = -1;   // the attribute read (-1: none)
    int second = -1; // the second attribute a computed value reads
    // The fields of a row read from the file (RowLayout) in place of slot and second, and the field
    // telling whether the column's object exists (-1: none).
    int field = -1, secondField = -1, presentField = -1;
    const store::RelationshipDescription* link = nullptr; // the amount link of RelatedAmount
};

// Sorts each key path by its form alone; no entity is known yet, so slots and fields stay -1 until
// linksFor() and rowLayout() run. A name from the catalogue wins over a stored attribute of the
// same name. Anything else is cut at its last dot, so "payer.address.x" becomes the path
// "payer.address" and the key "x".
LinePlan::LinePlan(const QStringList& transactionKeyPaths, const QStringList& itemKeys, QChar separator)
    : m_keyPaths(transactionKeyPaths)
    , m_itemKeys(itemKeys)
    , m_separator(separator)
    , m_mediumTime(qv::format::mediumTimeFormatter())
{
    for (const QString& keyPath : transactionKeyPaths) {
        Column column;
        if (const auto own = ownKeyForName(keyPath)) {
            column.ownKey = *own;
            column.key = keyPath;
            column.kind = ownKeyIsValue(*own) ? FieldKind::Value : FieldKind::Text;
            // The order of these tests matters: amountIndex() gives the two currency keys an index
            // as well, so they have to be picked out before it is asked, or their text would be
            // read as a number. An own key that fits no test stays None and writes an empty field.
            if (ownKeyIsStoredText(*own))
                column.source = Column::Source::OwnText;
            else if (isDateKey(*own))
                column.source = Column::Source::OwnDate;
            else if (*own == OwnKey::CurrencyCode || *own == OwnKey::SettleCurrencyCode)
                column.source = Column::Source::OwnCurrency;
            else if (amountIndex(*own) >= 0)
                column.source = Column::Source::OwnAmount;
            else if (*own == OwnKey::ExchangeRateCSVDescription || *own == OwnKey::Insurance || *own == OwnKey::Ship
                     || *own == OwnKey::ShipHandle || *own == OwnKey::CsvShipDiscount)
                column.source = Column::Source::OwnNumber;
            else if (*own == OwnKey::StatusDescription)
                column.source = Column::Source::OwnStatusDescription;
            else if (*own == OwnKey::TransactionTypeDescription)
                column.source = Column::Source::OwnTypeDescription;
        } else if (const qsizetype dot = keyPath.lastIndexOf(u'.'); dot < 0) {
            // A stored attribute of the transaction that the catalogue does not offer.
            column.source = Column::Source::TransactionAttribute;
            // The kind stays Text, so a leading minus is guarded here even when the value is a
            // plain number.
            column.key = keyPath;
        } else if (const auto path = RelatedObjects::pathForName(QStringView(keyPath).left(dot))) {
            column.source = Column::Source::Related;
            column.path = *path;
            column.key = keyPath.mid(dot + 1);
            column.kind = RelatedObjects::keyIsValue(*path, column.key) ? FieldKind::Value : FieldKind::Text;
            // The computed values that only format stored ones are made with the line.
            if (const auto computed = RelatedObjects::computedValue(*path, column.key)) {
                // The column now reads this stored attribute or link, and the form replaces the
                // source Related, so the object's own code is not called for it. This is also what
                // lets such a column come from file rows, where no object exists.
                column.attribute = computed->read;
                switch (computed->form) {
                case RelatedObjects::ComputedValue::Form::Flag:
                    column.source = Column::Source::RelatedFlag;
                    break;
                case RelatedObjects::ComputedValue::Form::Amount:
                    column.source = Column::Source::RelatedAmount;
                    break;
                case RelatedObjects::ComputedValue::Form::Country:
                    column.source = Column::Source::RelatedCountry;
                    break;
                case RelatedObjects::ComputedValue::Form::UtcDate:
                    column.source = Column::Source::RelatedUtcDate;
                    break;
                }
            }
        }
        // Added even when nothing matched, so the columns keep the number and order of the key
        // paths.
        m_columns.push_back(std::move(column));
    }
    // Runs alongside m_itemKeys, one kind per key. The amount key is remembered by position
    // because its value lies on an object linked to the item, not on the item, and is written as a
    // number with two decimals.
    for (qsizetype k = 0; k < m_itemKeys.size(); ++k) {
        m_itemKinds.push_back(RelatedObjects::itemKeyIsValue(m_itemKeys[k]) ? FieldKind::Value : FieldKind::Text);
        if (m_itemKeys[k] == u"csvAmount")
            m_itemAmountKey = int(k);
    }
}

// Defined here because Column is a complete type only in this file, and destroying the columns
// needs it.
LinePlan::~LinePlan() = default;

// Built again from the same three inputs, with caches of its own, so two threads do not fill the
// same maps while reading dates. rowLayout() is called right away so that links, slots and fields
// are settled before the plan is handed on.
std::unique_ptr<LinePlan> LinePlan::another(const store::EntityDescription& transactionEntity) const
{
    auto plan = std::make_unique<LinePlan>(m_keyPaths, m_itemKeys, m_separator);
    plan->rowLayout(transactionEntity);
    return plan;
}

// Links and slots are found once and kept as long as the same entity, compared by address, is
// asked for. Another entity replaces them, and earlier references to the links then no longer
// describe what was asked for.
const StoreLinks& LinePlan::linksFor(const store::EntityDescription& transactionEntity)
{
    if (!m_links || m_links->transactionEntity != &transactionEntity) {
        m_links.emplace(transactionEntity);
        findSlots(*m_links);
    }
    return *m_links;
}

// Every slot and link a line reads, from the entities alone: nothing in the plan changes while
// lines are made on other threads.
void LinePlan::findSlots(const StoreLinks& links)
{
    using Source = Column::Source;
    const store::EntityDescription* transaction = links.transactionEntity;
    // A missing entity or an unknown name both give -1, which valueAt() and rowLayout() later turn
    // into an empty cell instead of an error.
    const auto slotOf = [](const store::EntityDescription* entity, QStringView name) {
        return entity ? entity->attributeIndex(name) : -1;
    };
    const auto pathEntity = [&](RelatedObjects::Path path) -> const store::EntityDescription* {
        const StoreLinks::Link link = RelatedObjects::linkFromParent(path, links);
        return link ? link->destination : nullptr;
    };
    for (Column& column : m_columns) {
        // Cleared first because this runs again for another entity, and most cases below set just
        // some of the three.
        column.slot = column.second = -1;
        column.link = nullptr;
        switch (column.source) {
        case Source::OwnText:
        case Source::TransactionAttribute:
            column.slot = slotOf(transaction, column.key);
            break;
        case Source::OwnAmount:
            // A slot of the amount object, not of the transaction: readColumn() first follows the
            // link that amountIndex() chooses, then reads this slot there. The same holds for the
            // currency below.
            column.slot = links.amount;
            break;
        case Source::OwnCurrency:
            column.slot = links.currencyID;
            break;
        case Source::OwnNumber:
            // The last branch stands for CsvShipDiscount, the one remaining key to which the
            // constructor gives OwnNumber.
            column.slot = column.ownKey == OwnKey::ExchangeRateCSVDescription ? links.exchangeRate
                        : column.ownKey == OwnKey::Insurance                  ? links.insurance
                        : column.ownKey == OwnKey::Ship                       ? links.ship
                        : column.ownKey == OwnKey::ShipHandle                 ? links.shipHandle
                                                                               : links.shipDiscount;
            break;
        case Source::OwnStatusDescription:
            column.slot = slotOf(transaction, u"paymentStatus");
            column.second = slotOf(transaction, u"pendingReason");
            break;
        case Source::OwnTypeDescription:
            column.slot = slotOf(transaction, u"transactionType");
            column.second = slotOf(transaction, u"paymentType");
            break;
        case Source::Related:
            // Every computed key of the related objects is no stored attribute.
            column.slot = slotOf(pathEntity(column.path), column.key);
            break;
        case Source::RelatedFlag:
        case Source::RelatedUtcDate:
            column.slot = slotOf(pathEntity(column.path), column.attribute);
            break;
        case Source::RelatedAmount:
            if (const store::EntityDescription* owner = pathEntity(column.path)) {
                // A link to many objects has no single amount to show. It is dropped like a
                // missing one, and the slot becomes -1 with it.
                const store::RelationshipDescription* link = owner->relationship(column.attribute);
                column.link = link && !link->toMany ? link : nullptr;
            }
            column.slot = slotOf(column.link ? column.link->destination : nullptr, u"amount");
            break;
        case Source::RelatedCountry: {
            const store::EntityDescription* address = pathEntity(column.path);
            column.slot = slotOf(address, u"countryCode");
            column.second = slotOf(address, u"countryNameFromPayPal");
            break;
        }
        default:
            break;
        }
    }
    // One slot per item key, in the same order. The slot of the amount key is not used:
    // readItems() and rowLayout() recognise that key by its position and follow the amount link
    // instead.
    const store::EntityDescription* item = links.paymentItems ? links.paymentItems->destination : nullptr;
    m_itemSlots.clear();
    for (const QString& key : m_itemKeys)
        m_itemSlots.push_back(slotOf(item, key));
}

// Lists the paths to fetch for each row and gives every column its place in that list, or returns
// null when some column needs its object's own code. The pointer leads into the plan, so it holds
// while the plan lives and is not asked for another entity.
const LinePlan::RowLayout* LinePlan::rowLayout(const store::EntityDescription& transactionEntity)
{
    const StoreLinks& links = linksFor(transactionEntity);
    // A refusal is remembered too: the entity is noted before the work starts and the layout is
    // stored at the very end, so after an early return later calls find the entity but no layout
    // and answer null at once.
    if (m_rowLayoutEntity == links.transactionEntity)
        return m_rowLayout ? &*m_rowLayout : nullptr;
    m_rowLayoutEntity = links.transactionEntity;
    m_rowLayout.reset();
    using Source = Column::Source;
    RowLayout layout;
    // A path's hops from the transaction ("payer.address"); empty where the model lacks a link.
    const auto hops = [&](RelatedObjects::Path path) {
        QString prefix;
        // Climbs from the path's last link to the transaction and puts each name in front:
        // "address" first, then "payer.address". One missing link empties the whole path, not just
        // its part.
        for (std::optional<RelatedObjects::Path> at = path; at; at = RelatedObjects::parentPath(*at)) {
            const StoreLinks::Link link = RelatedObjects::linkFromParent(*at, links);
            if (!link)
                return QString();
            prefix = prefix.isEmpty() ? link->name : link->name + u'.' + prefix;
        }
        return prefix;
    };
    const auto field = [&](const QString& path) {
        // Gives a path's position in the list and adds it at its first use, so two columns showing
        // the same value share one fetched field. An empty path, the sign that something in it is
        // missing, gives -1.
        if (path.isEmpty())
            return -1;
        qsizetype at = layout.paths.indexOf(path);
        if (at < 0) {
            at = layout.paths.size();
            layout.paths.append(path);
        }
        return int(at);
    };
    const auto attributeName = [](StoreLinks::Link link, int slot) {
        // Turns a slot back into its name, since rows are fetched by path. The slot has to belong
        // to the link's destination.
        return link && link->destination && slot >= 0 ? link->destination->attributes()[size_t(slot)].name : QString();
    };
    const auto ownName = [&](int slot) {
        return slot >= 0 ? links.transactionEntity->attributes()[size_t(slot)].name : QString();
    };
    const auto under = [](const QString& prefix, const QString& name) {
        // Passes emptiness on: when the prefix or the name is missing the whole path is empty, and
        // field() then answers -1.
        return prefix.isEmpty() || name.isEmpty() ? QString() : prefix + u'.' + name;
    };
    // In the order of amountIndex(), which picks from it below.
    const StoreLinks::Link amountLinks[] = {links.gross, links.fee, links.net, links.tax, links.settle};
    for (Column& column : m_columns) {
        column.field = column.secondField = column.presentField = -1;
        switch (column.source) {
        case Source::OwnText:
        case Source::OwnNumber:
        case Source::OwnStatusDescription:
        case Source::OwnTypeDescription:
        case Source::TransactionAttribute:
            column.field = field(ownName(column.slot));
            column.secondField = field(ownName(column.second));
            break;
        // Has no field of its own. All date columns share the payment date, whose field is set
        // once after this loop.
        case Source::OwnDate:
            break;
        case Source::OwnAmount:
        case Source::OwnCurrency: {
            const StoreLinks::Link link = amountLinks[amountIndex(column.ownKey)];
            // The name is looked up through gross for all five amounts, because the amount and
            // currency slots are kept once for all of them. Just the prefix tells the amounts
            // apart.
            column.field = link ? field(under(link->name, attributeName(links.gross, column.slot))) : -1;
            break;
        }
        case Source::Related:
            // A key its object computes needs the object.
            if (column.slot < 0 && !hops(column.path).isEmpty())
                return nullptr;
            // Reached with a stored attribute, or with a path the model lacks. The second gives
            // field -1 and an empty cell, the same as following the missing link from an object
            // would.
            [[fallthrough]];
        case Source::RelatedFlag:
        case Source::RelatedUtcDate:
            column.field = field(under(hops(column.path), attributeName(RelatedObjects::linkFromParent(column.path, links), column.slot)));
            break;
        case Source::RelatedAmount:
            column.field = column.link ? field(under(under(hops(column.path), column.link->name),
                                                     attributeName(column.link, column.slot)))
                                       : -1;
            break;
        case Source::RelatedCountry: {
            const QString prefix = hops(column.path);
            const StoreLinks::Link link = RelatedObjects::linkFromParent(column.path, links);
            // The address link itself is fetched as well. It tells "no address", an empty field,
            // from an address without code or name, for which qv::values::country() is still
            // asked.
            column.presentField = field(prefix);
            column.field = field(under(prefix, attributeName(link, column.slot)));
            column.secondField = field(under(prefix, attributeName(link, column.second)));
            break;
        }
        case Source::None:
            break;
        }
    }
    // The entities whose objects a line can draw on, whether or not a chosen column shows them. An
    // entity reached by several links, such as the amounts', is listed once for each link, so
    // duplicates are to be expected.
    for (const StoreLinks::Link link : {links.payer, links.payerName, links.address, links.receiver, links.additionalInfo,
                                        links.giftInfo, links.userSelectedOption, links.paymentItemInfo, links.auctionInfo,
                                        links.paymentItems, links.itemAmount, links.gross, links.fee, links.net, links.tax,
                                        links.settle})
        if (link && link->destination)
            layout.entities.push_back(link->destination);
    for (const Column& column : m_columns)
        if (column.link && column.link->destination)
            layout.entities.push_back(column.link->destination);
    layout.entities.push_back(links.transactionEntity);
    // Asked for even when no date column is chosen; readRows() then prepares the date of each row
    // all the same.
    m_dateField = field(ownName(links.paymentDate));
    layout.info = links.additionalInfo ? field(links.additionalInfo->name) : -1;
    if (links.additionalInfo && links.additionalInfo->destination
        && links.additionalInfo->destination->attributeIndex(u"isAlreadyCSVExported") >= 0)
        layout.exported = field(under(links.additionalInfo->name, QStringLiteral("isAlreadyCSVExported")));
    // Starts at -1 for every item key, so a key without a path leaves its cells empty.
    m_itemFields.assign(size_t(m_itemKeys.size()), -1);
    if (links.paymentItems && hasItemColumns()) {
        layout.items = links.paymentItems;
        layout.itemInfo = field(links.paymentItemInfo->name);
        // Item paths start at the item, not at the transaction, and are numbered in a list of
        // their own: field 0 of an item has nothing to do with field 0 of the row. Keys with the
        // same path share a field here too.
        for (qsizetype k = 0; k < m_itemKeys.size(); ++k) {
            QString path = k == m_itemAmountKey
                             ? (links.itemAmount ? under(links.itemAmount->name, attributeName(links.gross, links.amount)) : QString())
                             : attributeName(links.paymentItems, m_itemSlots[size_t(k)]);
            if (path.isEmpty())
                continue;
            qsizetype at = layout.itemPaths.indexOf(path);
            if (at < 0) {
                at = layout.itemPaths.size();
                layout.itemPaths.append(path);
            }
            m_itemFields[size_t(k)] = int(at);
        }
    }
    m_rowLayout = std::move(layout);
    return &*m_rowLayout;
}

// --- reading a batch ---

const QString* LineBatch::own(QString text)
{
    // Keeps a made text for the batch and hands out its address. Cells hold on to that address
    // while more texts are added, so the container must not move its entries; they go at the next
    // read().
    return &m_owned.emplace_back(std::move(text));
}

// Starts a new batch and drops all that the last one held, so lines of the earlier rows can no
// longer be written. Expects transactions of one entity, as the links are taken from the first.
// readRows() calls this with no transactions just for the clearing.
void LineBatch::read(const std::vector<const QVPayPalTransaction*>& transactions, quint64 itemCount)
{
    m_transactions = transactions;
    m_rows = qsizetype(transactions.size());
    m_itemCount = m_plan.hasItemColumns() ? itemCount : 0;
    // Cells per row: with 10 columns and 3 item groups of 4 keys, 10 + 3 * 4 = 22. The item part
    // of a row starts at cell 10.
    m_stride = qsizetype(m_plan.m_columns.size()) + qsizetype(m_itemCount) * m_plan.m_itemKeys.size();
    // Every column's reading sets each cell the writing uses: no clearing needed.
    m_cells.resize(size_t(m_rows * m_stride));
    m_dates.clear();
    m_datesRead = false;
    m_objects.assign(size_t(m_rows), {});
    // The flags have to fall together with the objects: a flag left set would make readPath() or
    // amountObjects() hand out pointers of the batch before.
    m_pathsRead.fill(false);
    m_amountsRead.fill(false);
    m_held.clear();
    m_owned.clear();
    if (transactions.empty())
        return;
    m_links = &m_plan.linksFor(transactions.front()->entity());
    for (qsizetype c = 0; c < qsizetype(m_plan.m_columns.size()); ++c)
        readColumn(c);
    if (m_itemCount > 0)
        readItems();
}

// Lets go of the objects once their lines are written. The cells may point into them, so no row
// can be written after this until the next read; setting the row count to 0 says so. The country
// names and descriptions stay for later batches.
void LineBatch::releaseObjects()
{
    m_held.clear();
    m_transactions.clear();
    m_objects.clear();
    for (auto& objects : m_amounts)
        objects.clear();
    m_rows = 0;
}

void LineBatch::readDates()
{
    // Several date columns ask for this, but the dates are read once per batch.
    if (m_datesRead)
        return;
    m_datesRead = true;
    m_dates.assign(size_t(m_rows), RowDate{});
    for (qsizetype r = 0; r < m_rows; ++r)
        readDate(r, m_transactions[size_t(r)]->storedValue(m_links->paymentDate));
}

// Used by both ways of reading, so a date looks the same from an object and from a file row.
// Without a date the row keeps has at false, and its date columns stay empty.
void LineBatch::readDate(qsizetype r, const store::Value& paymentDate)
{
    const auto date = paymentDate.toTimestamp();
    if (!date)
        return;
    RowDate& row = m_dates[size_t(r)];
    row.has = true;
    // The full instant is kept next to the local time because the UTC column is made from it.
    row.microseconds = date->microseconds;
    row.localMSecs = m_plan.m_clock.localMSecs(floorDiv(date->microseconds, 1000));
    // Lines in date order share their day: each day's short date is made once per export.
    const qint64 day = floorDiv(row.localMSecs, kMSecsPerDay);
    auto it = m_plan.m_shortDates.find(day);
    if (it == m_plan.m_shortDates.end())
        it = m_plan.m_shortDates.emplace(day, qv::format::shortDateString(date->microseconds)).first;
    // Points into the plan's cache, so rows of the same day share one string. This relies on the
    // map leaving its entries in place as it grows.
    row.shortDate = &it->second;
    // Without a formatter that works from a plain time of day, the text has to be made here from
    // the instant itself. Otherwise it waits until a column asks for it in appendDateValue().
    if (!m_plan.m_mediumTime)
        row.mediumTime = own(qv::format::mediumTimeString(date->microseconds));
}

const store::Value* LineBatch::valueAt(const store::ManagedObject* object, int slot)
{
    // The address only: the value itself is first touched where the line is made.
    return object && slot >= 0 ? &object->storedValue(slot) : nullptr;
}

const store::ManagedObject* LineBatch::follow(const store::ManagedObject* object, StoreLinks::Link link)
{
    // When the object already holds its target, the bare pointer is enough and no ownership is
    // taken. Otherwise toOne() returns a shared one, and m_held keeps it until the next batch:
    // without that the pointers in the cells could outlive their object.
    if (!object || !link)
        return nullptr;
    if (const auto held = object->heldToOne(*link))
        return *held;
    auto target = object->toOne(*link);
    const store::ManagedObject* found = target.get();
    if (target)
        m_held.push_back(std::move(target));
    return found;
}

// One path over all rows at a time: the reads of different transactions do not wait for each other.
void LineBatch::readPath(RelatedObjects::Path path)
{
    if (m_pathsRead[size_t(path)])
        return;
    // The parent has to be read first, as its objects are where this path's links start:
    // "payer.address" reads "payer", then goes on from there. The flag keeps a parent shared by
    // several paths from being read twice.
    const auto parent = RelatedObjects::parentPath(path);
    if (parent)
        readPath(*parent);
    const StoreLinks::Link link = RelatedObjects::linkFromParent(path, *m_links);
    for (qsizetype r = 0; r < m_rows; ++r) {
        const store::ManagedObject* from = parent ? pathObject(r, *parent) : m_transactions[size_t(r)];
        m_objects[size_t(r)][size_t(path)] = follow(from, link);
    }
    m_pathsRead[size_t(path)] = true;
}

const std::vector<const store::ManagedObject*>& LineBatch::amountObjects(int which)
{
    // Filled at first use, so an amount column and the currency column on the same object follow
    // the link once. The index must be 0 to 4, as amountIndex() gives it for the two sources that
    // call this.
    auto& objects = m_amounts[size_t(which)];
    if (!m_amountsRead[size_t(which)]) {
        const StoreLinks::Link links[] = {m_links->gross, m_links->fee, m_links->net, m_links->tax, m_links->settle};
        objects.resize(size_t(m_rows));
        for (qsizetype r = 0; r < m_rows; ++r)
            objects[size_t(r)] = follow(m_transactions[size_t(r)], links[which]);
        m_amountsRead[size_t(which)] = true;
    }
    return objects;
}

// Fills one column for all rows. Cells get the address of a stored value where there is one, and a
// text owned by the batch where the value has to be computed.
void LineBatch::readColumn(qsizetype c)
{
    using Source = LinePlan::Column::Source;
    const LinePlan::Column& column = m_plan.m_columns[size_t(c)];
    switch (column.source) {
    case Source::OwnText:
    case Source::OwnNumber:
    case Source::OwnStatusDescription:
    case Source::OwnTypeDescription:
        for (qsizetype r = 0; r < m_rows; ++r) {
            const QVPayPalTransaction* transaction = m_transactions[size_t(r)];
            // A source with a single slot has second at -1, which leaves the third member null.
            cell(r, c) = {nullptr, valueAt(transaction, column.slot), valueAt(transaction, column.second)};
        }
        return;
    case Source::OwnDate:
        // Sets no cells: appendValue() takes the row's date from m_dates for these columns.
        readDates();
        return;
    case Source::OwnAmount:
    case Source::OwnCurrency: {
        const auto& objects = amountObjects(amountIndex(column.ownKey));
        for (qsizetype r = 0; r < m_rows; ++r)
            cell(r, c) = {nullptr, valueAt(objects[size_t(r)], column.slot)};
        return;
    }
    case Source::TransactionAttribute:
        // storedString() makes a new text here, so the batch has to own it; the cell alone would
        // be left with the address of something gone.
        for (qsizetype r = 0; r < m_rows; ++r)
            cell(r, c) = {own(storedString(*m_transactions[size_t(r)], column.key)), nullptr};
        return;
    case Source::Related:
    case Source::RelatedFlag:
    case Source::RelatedUtcDate:
        readPath(column.path);
        for (qsizetype r = 0; r < m_rows; ++r) {
            const store::ManagedObject* object = pathObject(r, column.path);
            // Stored values are read where the line is made; the rest is computed here.
            if (!object || column.slot >= 0 || column.source != Source::Related) {
                cell(r, c) = {nullptr, valueAt(object, column.slot)};
            } else {
                // Just a plain Related column without a stored attribute gets here. Flags, UTC
                // dates and missing objects take the branch above, where a null address is enough
                // for appendValue() to choose what to write.
                cell(r, c) = {own(RelatedObjects::valueOf(column.path, object, column.key)), nullptr};
            }
        }
        return;
    case Source::RelatedAmount:
        readPath(column.path);
        for (qsizetype r = 0; r < m_rows; ++r) {
            cell(r, c) = {nullptr, valueAt(follow(pathObject(r, column.path), column.link), column.slot)};
        }
        return;
    case Source::RelatedCountry:
        readPath(column.path);
        for (qsizetype r = 0; r < m_rows; ++r)
            cell(r, c) = {country(pathObject(r, column.path), column), nullptr};
        return;
    case Source::None:
        // Cleared explicitly because the grid is reused between batches and may still hold
        // addresses from the last one.
        for (qsizetype r = 0; r < m_rows; ++r)
            cell(r, c) = {};
        return;
    }
}

const QString* LineBatch::country(const store::ManagedObject* address, const LinePlan::Column& column)
{
    // No address leaves the field empty. An address where both values are missing goes on with
    // null texts, which count as empty strings.
    if (!address)
        return nullptr;
    return country(column.slot < 0 ? nullptr : storedTextAtSlot(*address, column.slot),
                   column.second < 0 ? nullptr : storedTextAtSlot(*address, column.second));
}

const QString* LineBatch::country(const QString* code, const QString* fromPayPal)
{
    // Few codes in one export: each name is looked up once per thread that makes lines.
    QString key = code ? *code : QString();
    // The line break keeps the two parts apart, so "A" with "BC" does not meet "AB" with "C" under
    // one key. A null text and an empty one give the same key, which fits, as both are passed on
    // as an empty string.
    key += u'\n';
    if (fromPayPal)
        key += *fromPayPal;
    auto it = m_countryNames.find(key);
    if (it == m_countryNames.end())
        it = m_countryNames
                 .emplace(std::move(key), qv::values::country(code ? *code : QString(), fromPayPal ? *fromPayPal : QString()))
                 .first;
    return &it->second;
}

void LineBatch::readItems()
{
    const qsizetype first = qsizetype(m_plan.m_columns.size());
    const qsizetype keys = m_plan.m_itemKeys.size();
    if (m_links->paymentItems)
        readPath(RelatedObjects::Path::PaymentItemInfo);
    std::vector<std::shared_ptr<store::ManagedObject>> items;
    for (qsizetype r = 0; r < m_rows; ++r) {
        // Cleared first because a row can have fewer items than groups, or none, and the cells
        // left over would still point into the batch before.
        for (qsizetype k = first; k < m_stride; ++k)
            cell(r, k) = Cell{};
        const store::ManagedObject* info =
            m_links->paymentItems ? pathObject(r, RelatedObjects::Path::PaymentItemInfo) : nullptr;
        if (!info)
            continue;
        items = info->toMany(*m_links->paymentItems);
        // Held by the batch until its lines are made.
        const size_t held = m_held.size();
        // Together with the start position above, this marks the row's own items in m_held, which
        // holds the objects of all rows and keeps growing.
        const size_t count = items.size();
        m_held.insert(m_held.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        // The shorter of the two ends it: with 3 groups, a row of 5 items shows the first 3, and a
        // row of 2 items leaves the third group empty.
        for (quint64 i = 0; i < m_itemCount && i < count; ++i) {
            // Refers to the object, not to its entry in m_held. follow() below may add to m_held
            // and so move the entries, while the object stays where it is.
            const store::ManagedObject& item = *m_held[held + size_t(i)];
            for (qsizetype k = 0; k < keys; ++k) {
                Cell& out = cell(r, first + qsizetype(i) * keys + k);
                if (k != m_plan.m_itemAmountKey) {
                    out.value = valueAt(&item, m_plan.m_itemSlots[size_t(k)]);
                    continue;
                }
                // The amount lies one link further, on the item's amount object. An item without
                // one gives a null address and an empty field.
                out.value = valueAt(follow(&item, m_links->itemAmount), m_links->amount);
            }
        }
    }
}

// Fills the same grid from fetched fields instead of objects, so that appendLine() need not know
// where a row came from. Fields and item values are pointed to, not copied, and have to outlive
// the writing. They must be laid out as rowLayout() of this plan describes.
void LineBatch::readRows(const store::EntityDescription& entity, const store::Value* fields, qsizetype rows,
                         const std::vector<std::pair<const store::Value*, qsizetype>>& items, quint64 itemCount)
{
    using Source = LinePlan::Column::Source;
    // Clears the last batch. The row count is set afterwards because read() takes it from the
    // transactions, of which there are none here.
    read({}, itemCount);
    m_rows = rows;
    m_itemCount = m_plan.hasItemColumns() ? itemCount : 0;
    m_stride = qsizetype(m_plan.m_columns.size()) + qsizetype(m_itemCount) * m_plan.m_itemKeys.size();
    // Cleared in full, unlike in read(): below, an item cell is set just where an item and a field
    // exist.
    m_cells.assign(size_t(m_rows * m_stride), Cell{});
    m_links = &m_plan.linksFor(entity);
    const LinePlan::RowLayout* layout = m_plan.rowLayout(entity);
    const qsizetype width = layout ? layout->paths.size() : 0;
    const auto at = [&](qsizetype r, int f) -> const store::Value* {
        // Rows lie one after another: with 12 fields per row, field 5 of row 2 is at 2 * 12 + 5 =
        // 29.
        return f < 0 ? nullptr : &fields[r * width + f];
    };
    m_dates.assign(size_t(m_rows), RowDate{});
    // Marked as read at once, since readDates() would look for transactions that do not exist
    // here.
    m_datesRead = true;
    for (qsizetype r = 0; r < m_rows; ++r) {
        if (m_plan.m_dateField >= 0)
            readDate(r, *at(r, m_plan.m_dateField));
        for (qsizetype c = 0; c < qsizetype(m_plan.m_columns.size()); ++c) {
            const LinePlan::Column& column = m_plan.m_columns[size_t(c)];
            if (column.source == Source::RelatedCountry) {
                // Tested before the texts are used, so that a row without an address stays empty
                // as it does when read from objects.
                const store::Value* present = at(r, column.presentField);
                const store::Value* code = at(r, column.field);
                const store::Value* fromPayPal = at(r, column.secondField);
                cell(r, c).text = present && !present->isNull()
                                    ? country(code ? code->stringPointer() : nullptr,
                                              fromPayPal ? fromPayPal->stringPointer() : nullptr)
                                    : nullptr;
            } else {
                // Date columns have field -1 and get an empty cell here; their value was placed in
                // m_dates above.
                cell(r, c) = {nullptr, at(r, column.field), at(r, column.secondField)};
            }
        }
        if (m_itemCount == 0)
            continue;
        const qsizetype first = qsizetype(m_plan.m_columns.size());
        const qsizetype keys = m_plan.m_itemKeys.size();
        const qsizetype itemWidth = layout ? layout->itemPaths.size() : 0;
        // Looked at only when there are item groups, and then an entry is needed for every row,
        // with count 0 for a row without items.
        const auto& [values, count] = items[size_t(r)];
        // Items lie side by side like rows: with 4 fields per item, field 1 of item 2 is at 2 * 4
        // + 1 = 9. Items beyond the groups are left out.
        for (qsizetype i = 0; i < qsizetype(m_itemCount) && i < count; ++i)
            for (qsizetype k = 0; k < keys; ++k)
                if (const int f = m_plan.m_itemFields[size_t(k)]; f >= 0)
                    cell(r, first + i * keys + k).value = &values[i * itemWidth + f];
    }
}

// --- writing a line ---

template <bool Clean>
void LineBatch::appendDateValue(const RowDate& date, OwnKey key, QString& line, QString& mediumTime) const
{
    // No payment date: the field stays empty, whichever part of the date it shows.
    if (!date.has)
        return;
    // Split up on demand, as the short date and UTC columns do not need the local parts.
    const auto local = [&] { return partsOf(date.localMSecs); };
    // Uses the row's ready text if readDate() made one. If not, the text is made at first use and
    // left in the caller's string, so two columns of one line share it. That string must therefore
    // be a fresh one for each row, or a row would show the time of the row before.
    const auto medium = [&]() -> const QString& {
        if (date.mediumTime)
            return *date.mediumTime;
        if (mediumTime.isNull())
            mediumTime = m_plan.m_mediumTime(local().time);
        return mediumTime;
    };
    switch (key) {
    case OwnKey::PaymentDateString:
        put<Clean>(line, *date.shortDate + u' ' + medium(), FieldKind::Value);
        return;
    case OwnKey::PaymentDateDesciption: {
        // UTC straight from the stored instant: no time-zone conversion needed.
        const DateTimeParts utc = partsOf(floorDiv(date.microseconds, 1000));
        appendIsoDateField<Clean>(line, utc.date);
        line += u' ';
        appendIsoTime(line, utc.time);
        line += u" +0000";
        return;
    }
    case OwnKey::DateOnlyDescription:
        appendIsoDateField<Clean>(line, local().date);
        return;
    case OwnKey::TimeOnlyDescription:
        appendIsoTime(line, local().time);
        return;
    case OwnKey::LocalizedDateOnlyDescription:
        put<Clean>(line, *date.shortDate, FieldKind::Value);
        return;
    case OwnKey::LocalizedTimeOnlyDescription:
        put<Clean>(line, medium(), FieldKind::Value);
        return;
    case OwnKey::YearString:
        appendNumber<Clean>(line, local().date.year());
        return;
    case OwnKey::Quarter:
        line += u'q';
        // Months 1 to 3 give 1 and so on: November is (11 - 1) / 3 = 3 in whole numbers, plus 1,
        // so "q4".
        line += QChar(u'0' + (local().date.month() - 1) / 3 + 1);
        return;
    case OwnKey::Day:
        appendNumber<Clean>(line, local().date.day());
        return;
    case OwnKey::Hour:
        appendNumber<Clean>(line, local().time.hour());
        return;
    case OwnKey::Minute:
        appendNumber<Clean>(line, local().time.minute());
        return;
    case OwnKey::Second:
        appendNumber<Clean>(line, local().time.second());
        return;
    default:
        return;
    }
}

// Finds the pair by going through those already met, which is quick while they are few. Whether it
// is a status or a type belongs to the key, as the same two texts may mean something else in the
// other column. Use the result before the next call, which can add an entry.
const QString& LineBatch::describe(bool status, const QString* first, const QString* second) const
{
    static const QString none;
    const QString& a = first ? *first : none;
    const QString& b = second ? *second : none;
    // Few pairs in one export: each is translated once per batch.
    for (const Description& known : m_descriptions)
        if (known.status == status && known.first == a && known.second == b)
            return known.text;
    const QString english = status ? qv::transaction::consolidatedStatus(a, b)
                                   : qv::transaction::consolidatedTransactionType(a, b);
    m_descriptions.push_back({status, a, b, qv::localized(english)});
    return m_descriptions.back().text;
}

namespace {

const QString* textOf(const store::Value* value)
{
    return value ? value->stringPointer() : nullptr;
}

std::optional<double> numberOf(const store::Value* value)
{
    return value ? value->toOptionalDouble() : std::nullopt;
}

} // namespace

// The one place where a cell becomes text, for the file (Clean) and for display alike, so the two
// differ in cleaning alone. mediumTime is passed through to appendDateValue() and belongs to a
// single row.
template <bool Clean>
void LineBatch::appendValue(qsizetype row, qsizetype c, QString& line, QString& mediumTime) const
{
    using Source = LinePlan::Column::Source;
    const LinePlan::Column& column = m_plan.m_columns[size_t(c)];
    const Cell& value = cell(row, c);
    switch (column.source) {
    case Source::OwnDate:
        appendDateValue<Clean>(m_dates[size_t(row)], column.ownKey, line, mediumTime);
        return;
    case Source::OwnAmount:
    case Source::RelatedAmount:
        // A missing amount leaves the field empty. The number columns below differ: there a
        // missing value is written as 0.00, or 0.0000 for the exchange rate.
        if (const auto number = numberOf(value.value))
            appendFixed<Clean>(line, *number, 2);
        return;
    case Source::OwnNumber:
        if (column.ownKey == OwnKey::ExchangeRateCSVDescription)
            appendFixed<Clean>(line, numberOf(value.value).value_or(0.0), 4, 6);
        else
            appendFixed<Clean>(line, numberOf(value.value).value_or(0.0), 2);
        return;
    case Source::OwnStatusDescription:
    case Source::OwnTypeDescription:
        put<Clean>(line, describe(column.source == Source::OwnStatusDescription, textOf(value.value), textOf(value.second)),
                   column.kind);
        return;
    case Source::RelatedFlag:
        // A missing object, a missing attribute and false all give 0, so a flag column is never
        // empty.
        line += value.value && value.value->toBool() ? u'1' : u'0';
        return;
    case Source::RelatedUtcDate: {
        // Called without a date too: closingDateDescription() decides what an absent one looks
        // like.
        const auto date = value.value ? value.value->toTimestamp() : std::nullopt;
        put<Clean>(line, qv::values::closingDateDescription(date ? std::optional(date->microseconds) : std::nullopt),
                   column.kind);
        return;
    }
    default:
        // A text made while reading goes before the stored value; when both are missing the field
        // stays empty.
        if (const QString* text = value.text ? value.text : textOf(value.value))
            put<Clean>(line, *text, column.kind);
        return;
    }
}

// The bare value of one transaction column, without guards or removals, so it is not meant for the
// file: "-5" in a Text column stays "-5" here. The index has to be one of the plan's columns; item
// cells cannot be read this way.
QString LineBatch::text(qsizetype row, qsizetype column) const
{
    QString text, mediumTime;
    appendValue<false>(row, column, text, mediumTime);
    return text;
}

// Adds to what line already holds. A separator follows every field, the last one included: two
// columns "a" and "b" with ";" give "a;b;" and LF.
void LineBatch::appendLine(qsizetype row, QString& line) const
{
    const QChar separator = m_plan.m_separator;
    // One string for the whole line: the time made for the first column that needs it serves the
    // others, and the next row starts with an empty one.
    QString mediumTime;
    for (qsizetype c = 0; c < qsizetype(m_plan.m_columns.size()); ++c) {
        appendValue<true>(row, c, line, mediumTime);
        line += separator;
    }
    const qsizetype keys = m_plan.m_itemKeys.size();
    // Runs over all groups, not over the items the row has, so that every line has the same number
    // of fields. Cells without an item just add their separators.
    for (quint64 i = 0; i < m_itemCount; ++i) {
        for (qsizetype k = 0; k < keys; ++k) {
            // Item cells come after the columns, group by group: with 2 columns and 3 keys, key 2
            // of group 1 is cell 2 + 1 * 3 + 2 = 7.
            const Cell& value = cell(row, qsizetype(m_plan.m_columns.size()) + qsizetype(i) * keys + k);
            if (k == m_plan.m_itemAmountKey) {
                if (const auto number = numberOf(value.value))
                    appendFixed<true>(line, *number, 2);
            } else if (const QString* text = value.text ? value.text : textOf(value.value)) {
                appendField(line, *text, m_plan.m_itemKinds[size_t(k)]);
            }
            line += separator;
        }
    }
    line += u'\n';
}

// The scratch string is the caller's so that its memory can serve line after line. The bytes are
// added behind those already there.
void LineBatch::appendUtf8Line(qsizetype row, QString& scratch, QByteArray& bytes) const
{
    scratch.resize(0); // keeps the capacity
    appendLine(row, scratch);
    // A new encoder for each line, so that no state, such as half a surrogate pair at the end of
    // one line, reaches the next.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype used = bytes.size();
    // Makes room for the longest possible encoding, then cuts back to what was written. The end
    // pointer stays comparable with constData() because nothing changes the array between the two.
    bytes.resize(used + toUtf8.requiredSpace(scratch.size()));
    char* end = toUtf8.appendToBuffer(bytes.data() + used, scratch);
    bytes.resize(end - bytes.constData());
}

} // namespace qv::csv
