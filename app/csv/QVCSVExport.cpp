#include "app/csv/QVCSVExport.h"

#include "app/csv/QVCSVTransactionColumns.h"
#include "kit/StringExtensions.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/entities/Localized.h"
#include "store/entities/QVEntities.h"
#include "store/persistence/ManagedObjectContext.h"
#include "sync/QVPayPalTransactionFactory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QIODevice>
#include <QtCore/QSaveFile>
#include <QtCore/QStringEncoder>

#include <algorithm>

namespace {

using FieldKind = QVCSVExport::FieldKind;
using qv::csv::RelatedObjects;

// Text is handed to the device in pieces of about this size, never as the whole file.
constexpr qsizetype kChunkBytes = 256 * 1024;
// Progress is reported after this many lines (and at the end).
constexpr qsizetype kProgressStep = 256;
// Related objects are read from the file for this many transactions at a time.
constexpr qsizetype kPrefetchStep = 512;

QString tr(const char* text)
{
    return QCoreApplication::translate("QVCSVExport", text);
}

bool isGuardCharacter(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// A plain decimal number such as "-12.50" or "3": what amount and number columns may hold as is.
bool isPlainNumber(QStringView text)
{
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

// One column of a line, resolved once per export from its key path.
struct CompiledColumn {
    enum class Source : quint8 { Own, TransactionAttribute, Related, None };
    Source source = Source::None;
    qv::csv::OwnKey ownKey = qv::csv::OwnKey::PaymentDateString;
    RelatedObjects::Path path = RelatedObjects::Path::Payer;
    QString key;
    FieldKind kind = FieldKind::Text;
    mutable int slot = -2; // attribute slot, found at the first object (-1: none)
};

CompiledColumn compileTransactionColumn(const QString& keyPath)
{
    CompiledColumn column;
    if (const auto own = qv::csv::ownKeyForName(keyPath)) {
        column.source = CompiledColumn::Source::Own;
        column.ownKey = *own;
        column.key = keyPath;
        column.kind = qv::csv::ownKeyIsValue(*own) ? FieldKind::Value : FieldKind::Text;
        return column;
    }
    const qsizetype dot = keyPath.lastIndexOf(u'.');
    if (dot < 0) {
        // A stored attribute of the transaction that the catalogue does not offer.
        column.source = CompiledColumn::Source::TransactionAttribute;
        column.key = keyPath;
        return column;
    }
    const auto path = RelatedObjects::pathForName(QStringView(keyPath).left(dot));
    if (!path)
        return column;
    column.source = CompiledColumn::Source::Related;
    column.path = *path;
    column.key = keyPath.mid(dot + 1);
    column.kind = RelatedObjects::keyIsValue(*path, column.key) ? FieldKind::Value : FieldKind::Text;
    return column;
}

// Downloaded transactions already have every related object; only one without its additional
// information (where the exported mark lives) is completed, so an export inserts nothing otherwise.
void completeTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    if (transaction && transaction->context() && !transaction->additionalInfo())
        QVPayPalTransactionFactory::sharedInstance().addAllSubObjectsToTransaction(transaction, *transaction->context());
}

// Reads what the lines of these transactions show with a few queries instead of one per object
// (after a launch nothing of it is in memory yet). The answer is held while the lines are written.
std::vector<std::shared_ptr<store::ManagedObject>> prefetchRelatedObjects(const QVCSVTransactionList& transactions,
                                                                          qsizetype from, qsizetype count)
{
    std::vector<std::shared_ptr<store::ManagedObject>> chunk;
    chunk.reserve(size_t(count));
    store::ManagedObjectContext* context = nullptr;
    for (qsizetype i = from; i < from + count && i < qsizetype(transactions.size()); ++i) {
        const auto& transaction = transactions[size_t(i)];
        if (transaction && transaction->context() && (!context || transaction->context() == context)) {
            context = transaction->context();
            chunk.push_back(transaction);
        }
    }
    if (!context)
        return {};
    auto held = context->prefetch(chunk, qv::csv::StoreLinks::readAheadPaths());
    if (!held) {
        // Still correct without it, only slower: each object is read when first used.
        platform::logError(QStringLiteral("CSV export: related objects not read ahead: %1").arg(held.error().message));
        return {};
    }
    return std::move(held.value());
}

} // namespace

// --- settings ---

QVCSVExportSettings QVCSVExportSettings::fromUserDefaults(const platform::UserDefaults& defaults)
{
    QVCSVExportSettings settings;
    settings.separatorTag = defaults.integerForKey(kQVCSVValueSeparatorTagKey);
    settings.fixedItemCount = defaults.boolForKey(kQVFixedAutomaticItemTagKey);
    settings.fixedCount = defaults.integerForKey(kQVFixedItemCountKey);
    settings.exportOnlyUnexported = defaults.boolForKey(kQVExportOnlyUnexportedKey);
    return settings;
}

// --- compiled columns of one export ---

struct QVCSVExport::Columns {
    std::vector<CompiledColumn> transactionColumns;
    QStringList itemKeys;
    std::vector<FieldKind> itemKinds;
    // Attribute slots of the item keys, found at the first item (-1: not a stored attribute).
    mutable std::vector<int> itemSlots;
    QChar separator;
    mutable std::optional<qv::csv::StoreLinks> links;
    mutable qv::csv::ShortDateCache dateCache;
    mutable QHash<QString, QString> countryNames;
};

QVCSVExport::QVCSVExport(QVCSVColumnEntryList allProperties, QVCSVColumnEntryList allItemProperties,
                         QVCSVTransactionList transactions, QVCSVExportSettings settings)
    : m_allProperties(std::move(allProperties))
    , m_allItemProperties(std::move(allItemProperties))
    , m_transactions(std::move(transactions))
    , m_settings(settings)
{
}

QVCSVExport::~QVCSVExport() = default;

const QVCSVExport::Columns& QVCSVExport::columns() const
{
    if (!m_columns) {
        auto columns = std::make_unique<Columns>();
        for (const QString& keyPath : nonCartItemKeyPaths())
            columns->transactionColumns.push_back(compileTransactionColumn(keyPath));
        for (const QVCSVColumnEntry& entry : m_allItemProperties) {
            if (!entry.enabled)
                continue;
            columns->itemKeys.append(entry.keyPath);
            columns->itemKinds.push_back(RelatedObjects::itemKeyIsValue(entry.keyPath) ? FieldKind::Value
                                                                                         : FieldKind::Text);
        }
        columns->separator = csvValueSeparator().front(); // always one character
        m_columns = std::move(columns);
    }
    return *m_columns;
}

// --- catalogue ---

QString QVCSVExport::keyForKeys()
{
    return QStringLiteral("fullKeys");
}

const QStringList& QVCSVExport::entityKeyValuePaths()
{
    return RelatedObjects::pathNames();
}

QVCSVColumnEntryList QVCSVExport::allDescriptionsForKeyPathsWithTransaction(const QVPayPalTransaction& transaction)
{
    QVCSVColumnEntryList entries;
    for (const qv::csv::OwnColumn& column : qv::csv::ownColumns())
        entries.append({column.name, qv::localized(column.header), true});
    const qv::csv::StoreLinks links(transaction.entity());
    const RelatedObjects related(transaction, links);
    for (const QString& pathName : RelatedObjects::pathNames()) {
        const auto path = RelatedObjects::pathForName(pathName);
        if (!related.has(*path))
            continue;
        const qv::values::CsvColumns& catalogue = RelatedObjects::columns(*path);
        for (const QString& key : catalogue.fullKeys)
            entries.append({pathName + u'.' + key, qv::localized(catalogue.headerNames.value(key)), true});
    }
    return entries;
}

QVCSVColumnEntryList QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(const QVPayPalTransaction& transaction)
{
    QVCSVColumnEntryList entries;
    if (!transaction.paymentItemInfo())
        return entries;
    const QMap<QString, QString>& headers = QVPayPalPaymentItemInfo::headerNamesItem();
    for (const QString& key : QVPayPalPaymentItemInfo::fullKeysItem())
        entries.append({key, headers.value(key), true});
    return entries;
}

// --- separator, item count, key paths ---

QString QVCSVExport::csvValueSeparator(qint64 separatorTag)
{
    switch (separatorTag) {
    case 1:
        return QStringLiteral("\t");
    case 2:
        return QStringLiteral(";");
    default:
        return QStringLiteral(",");
    }
}

QString QVCSVExport::csvValueSeparator() const
{
    return csvValueSeparator(m_settings.separatorTag);
}

quint64 QVCSVExport::itemCount() const
{
    if (!m_itemCount) {
        qint64 count = 0;
        if (m_settings.fixedItemCount) {
            count = m_settings.fixedCount;
        } else {
            count = QVPayPalPaymentItemInfo::largestItemCount(m_transactions);
        }
        m_itemCount = quint64(std::clamp<qint64>(count, 0, kMaxItemGroups));
    }
    return *m_itemCount;
}

QStringList QVCSVExport::nonCartItemKeyPaths() const
{
    QStringList keyPaths;
    for (const QVCSVColumnEntry& entry : m_allProperties)
        if (entry.enabled)
            keyPaths.append(entry.keyPath);
    return keyPaths;
}

// --- fields and lines ---

namespace {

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
    return !value.isEmpty() && (isGuardCharacter(value.front()) || !isCleanField(value));
}

QString cleanedField(const QString& value, FieldKind kind)
{
    QString out = bw::string::stringByRemovingCSVUnsafeCharacters(value);
    // Other line breaks end a record for many readers, and NUL cuts a cell short: they go like CR and LF.
    out.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0 || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
    if (!out.isEmpty() && isGuardCharacter(out.front()) && (kind == FieldKind::Text || !isPlainNumber(out)))
        out.prepend(u'\'');
    return out;
}

// csvFieldString appended in place: a clean value is copied straight into the line.
void appendField(QString& line, const QString& value, FieldKind kind)
{
    if (needsCleaning(value))
        line += cleanedField(value, kind);
    else
        line += value;
}

} // namespace

QString QVCSVExport::csvFieldString(const QString& value, FieldKind kind)
{
    // Handed back shared, without a copy, when nothing changes.
    return needsCleaning(value) ? cleanedField(value, kind) : value;
}

QString QVCSVExport::csvHeaderWithItemCount(quint64 count) const
{
    const QString separator = csvValueSeparator();
    QString line;
    for (const QVCSVColumnEntry& entry : m_allProperties) {
        if (!entry.enabled)
            continue;
        // Headers are cleaned as values are: a translation holding the separator would shift the columns.
        appendField(line, entry.description, FieldKind::Text);
        line += separator;
    }
    for (quint64 i = 1; i <= count; ++i) {
        for (const QVCSVColumnEntry& entry : m_allItemProperties) {
            if (!entry.enabled)
                continue;
            appendField(line, itemColumnHeader(entry, i), FieldKind::Text);
            line += separator;
        }
    }
    line += u'\n';
    return line;
}

QString QVCSVExport::csvValuesWithTransaction(const QVPayPalTransaction& transaction, quint64 count) const
{
    QString line;
    appendValuesWithTransaction(transaction, count, line);
    return line;
}

void QVCSVExport::appendValuesWithTransaction(const QVPayPalTransaction& transaction, quint64 count,
                                              QString& line) const
{
    const Columns& compiled = columns();
    if (!compiled.links || compiled.links->transactionEntity != &transaction.entity())
        compiled.links.emplace(transaction.entity());
    const qv::csv::StoreLinks& links = *compiled.links;
    const QChar separator = compiled.separator;
    const RelatedObjects related(transaction, links, &compiled.countryNames);
    qv::csv::OwnValues own(transaction, links, &compiled.dateCache);
    for (const CompiledColumn& column : compiled.transactionColumns) {
        // Stored texts are appended from the store without a copy; the rest is computed.
        const QString* text = nullptr;
        QString value;
        switch (column.source) {
        case CompiledColumn::Source::Own:
            if (qv::csv::ownKeyIsStoredText(column.ownKey)) {
                if (column.slot == -2)
                    column.slot = transaction.entity().attributeIndex(column.key);
                if (column.slot >= 0) {
                    text = qv::csv::storedTextAtSlot(transaction, column.slot);
                    break;
                }
            }
            value = own.value(column.ownKey);
            break;
        case CompiledColumn::Source::TransactionAttribute:
            value = qv::csv::storedString(transaction, column.key);
            break;
        case CompiledColumn::Source::Related:
            if (column.slot >= 0)
                text = related.storedText(column.path, column.slot);
            else
                value = related.value(column.path, column.key, &column.slot);
            break;
        case CompiledColumn::Source::None:
            break;
        }
        appendField(line, text ? *text : value, column.kind);
        line += separator;
    }
    if (count > 0 && !compiled.itemKeys.isEmpty()) {
        const auto items = related.paymentItems();
        for (quint64 i = 0; i < count; ++i) {
            const store::ManagedObject* item = i < items.size() ? items[size_t(i)].get() : nullptr;
            for (qsizetype k = 0; k < compiled.itemKeys.size(); ++k) {
                if (item)
                    appendItemValue(compiled, *item, k, line);
                line += separator;
            }
        }
    }
    line += u'\n';
}

void QVCSVExport::appendItemValue(const Columns& compiled, const store::ManagedObject& item, qsizetype k,
                                  QString& line)
{
    const FieldKind kind = compiled.itemKinds[size_t(k)];
    if (compiled.itemKeys[k] == u"csvAmount") {
        std::shared_ptr<store::ManagedObject> amount;
        appendField(line, compiled.links->csvAmount(qv::csv::StoreLinks::follow(&item, compiled.links->itemAmount, amount)),
                    kind);
        return;
    }
    if (compiled.itemSlots.empty())
        for (const QString& itemKey : compiled.itemKeys)
            compiled.itemSlots.push_back(item.entity().attributeIndex(itemKey));
    const int slot = compiled.itemSlots[size_t(k)];
    if (const QString* text = slot < 0 ? nullptr : qv::csv::storedTextAtSlot(item, slot))
        appendField(line, *text, kind);
}

// --- whole text and streaming ---

QString QVCSVExport::csvFromTransactions(const QVCSVTransactionList& transactions) const
{
    if (!m_transactions.empty())
        completeTransaction(m_transactions.front());
    const quint64 count = itemCount();
    QString text = csvHeaderWithItemCount(count);
    for (const auto& transaction : transactions) {
        if (!transaction)
            continue;
        completeTransaction(transaction);
        appendValuesWithTransaction(*transaction, count, text);
    }
    return text;
}

QVCSVExportResult QVCSVExport::writeCSVFromTransactions(const QVCSVTransactionList& transactions, QIODevice& device,
                                                        const QVCSVProgressHandler& progress) const
{
    QVCSVExportResult result;
    const auto fail = [&](const QString& message) {
        result.status = QVCSVExportResult::Status::Failed;
        result.errorMessage = message;
        return result;
    };
    if (!device.isOpen() || !device.isWritable())
        return fail(tr("The CSV file could not be written because it is not open for writing."));

    QByteArray chunk;
    chunk.reserve(kChunkBytes + 64 * 1024);
    const auto flushChunk = [&]() -> bool {
        if (chunk.isEmpty())
            return true;
        const qint64 written = device.write(chunk);
        if (written != chunk.size())
            return false;
        result.byteCount += written;
        chunk.clear();
        return true;
    };
    const auto writeError = [&]() {
        const QString reason = device.errorString();
        return fail(reason.isEmpty() ? tr("The CSV file could not be written.")
                                     : tr("The CSV file could not be written: %1").arg(reason));
    };

    if (!m_transactions.empty())
        completeTransaction(m_transactions.front());
    const quint64 count = itemCount();
    const qsizetype total = qsizetype(transactions.size());
    if (progress && !progress(0, total)) {
        result.status = QVCSVExportResult::Status::Cancelled;
        return result;
    }
    chunk += csvHeaderWithItemCount(count).toUtf8();
    QString line;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    std::vector<std::shared_ptr<store::ManagedObject>> prefetched;
    for (const auto& transaction : transactions) {
        if (result.transactionCount % kPrefetchStep == 0)
            prefetched = prefetchRelatedObjects(transactions, result.transactionCount, kPrefetchStep);
        if (transaction) {
            completeTransaction(transaction);
            line.resize(0); // keeps the capacity
            appendValuesWithTransaction(*transaction, count, line);
            const qsizetype used = chunk.size();
            chunk.resize(used + toUtf8.requiredSpace(line.size()));
            char* end = toUtf8.appendToBuffer(chunk.data() + used, line);
            chunk.resize(end - chunk.constData());
        }
        ++result.transactionCount;
        if (chunk.size() >= kChunkBytes && !flushChunk())
            return writeError();
        if (progress && (result.transactionCount % kProgressStep == 0 || result.transactionCount == total)
            && !progress(result.transactionCount, total)) {
            result.status = QVCSVExportResult::Status::Cancelled;
            return result;
        }
    }
    if (!flushChunk())
        return writeError();
    return result;
}

QVCSVTransactionList QVCSVExport::transactionsToExport() const
{
    QVCSVTransactionList collected;
    collected.reserve(m_transactions.size());
    for (const auto& transaction : m_transactions) {
        if (!transaction)
            continue;
        if (m_settings.exportOnlyUnexported) {
            const auto info = transaction->additionalInfo();
            if (info && info->isAlreadyCSVExported())
                continue;
        }
        collected.push_back(transaction);
    }
    return collected;
}

QVCSVExportResult QVCSVExport::exportToFile(const QString& filePath, const QVCSVProgressHandler& progress)
{
    const QVCSVTransactionList collected = transactionsToExport();
    QSaveFile file(filePath);
    // Never write in place: a failure must leave the chosen name as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        QVCSVExportResult result;
        result.status = QVCSVExportResult::Status::Failed;
        result.errorMessage = tr("The CSV file \"%1\" could not be created: %2").arg(filePath, file.errorString());
        return result;
    }
    QVCSVExportResult result = writeCSVFromTransactions(collected, file, progress);
    if (!result.ok()) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.status = QVCSVExportResult::Status::Failed;
        result.errorMessage = tr("The CSV file \"%1\" could not be written: %2").arg(filePath, file.errorString());
        return result;
    }
    // Marked only now: a file that was not written leaves every transaction to be exported again.
    for (const auto& transaction : collected)
        if (const auto info = transaction->additionalInfo())
            info->setIsAlreadyCSVExported(true);
    return result;
}
