#include "app/csv/QVCSVExport.h"

#include "app/csv/QVCSVFileRows.h"
#include "app/csv/QVCSVTransactionColumns.h"
#include "kit/StringExtensions.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"
#include "store/entities/Localized.h"
#include "store/entities/QVEntities.h"
#include "store/persistence/ManagedObjectContext.h"
#include "sync/QVPayPalTransactionFactory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QIODevice>
#include <QtCore/QSaveFile>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <system_error>

namespace {

using FieldKind = QVCSVExport::FieldKind;
using qv::csv::RelatedObjects;

// Progress is reported after the first step, then after this time, and at the end.
constexpr qint64 kProgressMSecs = 100;
// Related objects are read from the file for this many transactions at a time.
constexpr qsizetype kPrefetchStep = 512;
// Lines read together: what they read stays in the processor's cache until they are written.
constexpr size_t kBatchLines = 64;

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(QVCSVExport)
};

// The transaction entity's link to its additional information, where the export marks what it wrote.
const store::RelationshipDescription* additionalInfoLink(const store::EntityDescription& entity)
{
    const store::RelationshipDescription* link = entity.relationship(u"additionalInfo");
    return link && !link->toMany ? link : nullptr;
}

// Downloaded transactions already have every related object; only one without its additional
// information (where the exported mark lives) is completed, so an export inserts nothing otherwise.
// infoLink: the entity's link to that information, when known; a held link answers without a look-up.
bool isComplete(const QVPayPalTransaction& transaction, const store::RelationshipDescription* infoLink)
{
    const auto held = infoLink ? transaction.heldToOne(*infoLink) : std::nullopt;
    return held && *held;
}

void completeTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    if (transaction && transaction->context() && !transaction->additionalInfo())
        QVPayPalTransactionFactory::sharedInstance().addAllSubObjectsToTransaction(transaction, *transaction->context());
}

// The context of the first transaction that has one.
store::ManagedObjectContext* contextOf(const QVCSVTransactionList& transactions)
{
    for (const auto& transaction : transactions)
        if (transaction && transaction->context())
            return transaction->context();
    return nullptr;
}

// Reads what the lines of these transactions show with a few queries instead of one per object
// (after a launch nothing of it is in memory yet). The answer is held while the lines are written.
std::vector<std::shared_ptr<store::ManagedObject>> prefetchRelatedObjects(store::ManagedObjectContext& context,
                                                                          const QVCSVTransactionList& transactions)
{
    std::vector<std::shared_ptr<store::ManagedObject>> chunk;
    chunk.reserve(transactions.size());
    for (const auto& transaction : transactions)
        if (transaction && transaction->context() == &context)
            chunk.push_back(transaction);
    auto held = context.prefetch(chunk, qv::csv::StoreLinks::readAheadPaths());
    if (!held) {
        // Still correct without it, only slower: each object is read when first used.
        platform::logError(QStringLiteral("CSV export: related objects not read ahead: %1").arg(held.error().message));
        return {};
    }
    return std::move(held.value());
}

// Hands the transactions to readBatch in list order, completed, in batches of one entity and at
// most kBatchLines each.
template <typename ReadBatch>
void forEachBatch(const QVCSVTransactionList& transactions, ReadBatch&& readBatch)
{
    std::vector<const QVPayPalTransaction*> rows;
    const store::EntityDescription* entity = nullptr;
    const store::RelationshipDescription* infoLink = nullptr;
    for (const auto& transaction : transactions) {
        if (!transaction)
            continue;
        if (&transaction->entity() != entity) {
            entity = &transaction->entity();
            infoLink = additionalInfoLink(*entity);
        }
        if (transaction->context() && !isComplete(*transaction, infoLink))
            completeTransaction(transaction);
        if (rows.size() == kBatchLines || (!rows.empty() && &rows.front()->entity() != &transaction->entity())) {
            readBatch(rows);
            rows.clear();
        }
        rows.push_back(transaction.get());
    }
    if (!rows.empty())
        readBatch(rows);
}

// Makes the lines of one batch on a thread of its own while the caller reads the next: a batch of
// objects is read on the main thread, but its lines need only what it read.
class LineMaker {
public:
    ~LineMaker()
    {
        if (!m_making)
            return;
        m_making->runOnce();
        m_made.wait();
    }
    // Starts making the lines of batch, which stays untouched by the caller until collect().
    void make(qv::csv::LineBatch& batch)
    {
        m_batch = &batch;
        m_lines.resize(0);
        m_making = std::make_shared<Making>();
        m_making->task = std::packaged_task<void()>([&batch, &lines = m_lines] {
            QString scratch;
            for (qsizetype row = 0; row < batch.size(); ++row)
                batch.appendUtf8Line(row, scratch, lines);
        });
        m_made = m_making->task.get_future();
        try {
            if (!m_queue)
                m_queue = std::make_unique<platform::OperationQueue>(1);
            m_queue->addOperation(std::make_shared<platform::BlockOperation>(
                [making = m_making](platform::BlockOperation&) { making->runOnce(); }));
        } catch (const std::system_error&) {
            // No thread: collect() makes them.
        }
    }
    // Appends the lines of the batch handed over last to bytes, in order, and lets go of its objects.
    void collect(QByteArray& bytes)
    {
        if (!m_making)
            return;
        m_making->runOnce(); // here, when no thread took it (none could be made, or the queue ended)
        m_made.get();
        m_making.reset();
        bytes.append(m_lines);
        m_batch->releaseObjects();
        m_batch = nullptr;
    }

private:
    // Run once, by whichever comes first.
    struct Making {
        std::packaged_task<void()> task;
        std::atomic_flag taken;
        void runOnce()
        {
            if (!taken.test_and_set())
                task();
        }
    };
    std::unique_ptr<platform::OperationQueue> m_queue;
    std::shared_ptr<Making> m_making;
    std::future<void> m_made;
    qv::csv::LineBatch* m_batch = nullptr;
    QByteArray m_lines;
};

// Calls f with the additional information of each transaction that has one and its index, reading
// those not in memory a step at a time; none of them is held afterwards.
template <typename F>
void forEachAdditionalInfo(const QVCSVTransactionIDs& transactions, F&& f)
{
    store::ManagedObjectContext* context = transactions.context();
    const store::EntityDescription* entity = transactions.entity();
    const store::RelationshipDescription* link = entity ? additionalInfoLink(*entity) : nullptr;
    if (!context || !link)
        return;
    const auto fail = [](const store::StoreError& error) {
        platform::logError(QStringLiteral("CSV export: the export marks not read: %1").arg(error.message));
    };
    const std::vector<qint64>& ids = transactions.ids();
    for (size_t from = 0; from < ids.size(); from += size_t(kPrefetchStep)) {
        const std::vector<qint64> step(ids.begin() + qsizetype(from),
                                       ids.begin() + qsizetype(std::min(ids.size(), from + size_t(kPrefetchStep))));
        auto targets = context->toOneTargets(*entity, link->name, step);
        if (!targets) {
            fail(targets.error());
            continue;
        }
        auto infos = context->existingObjects(*link->destination, targets.value());
        if (!infos) {
            fail(infos.error());
            continue;
        }
        for (size_t k = 0; k < infos.value().size(); ++k)
            if (auto* info = dynamic_cast<QVAdditionalTransactionInfo*>(infos.value()[k].get()))
                f(*info, from + k);
    }
}

// Whether each transaction is marked exported (false without additional information).
std::vector<bool> exportedMarks(const QVCSVTransactionIDs& transactions)
{
    std::vector<bool> marks(transactions.size(), false);
    forEachAdditionalInfo(transactions, [&](QVAdditionalTransactionInfo& info, size_t i) {
        marks[i] = info.isAlreadyCSVExported();
    });
    return marks;
}

// The largest item count of the transactions, counted with a few grouped queries.
qint64 largestItemCount(const QVCSVTransactionIDs& transactions)
{
    store::ManagedObjectContext* context = transactions.context();
    const store::EntityDescription* entity = transactions.entity();
    if (!context || !entity)
        return 0;
    auto counts = context->toManyCounts(*entity, transactions.ids(), u"paymentItemInfo.paymentItems");
    qsizetype largest = 0;
    if (counts) {
        for (qsizetype n : counts.value())
            largest = std::max(largest, n);
        return largest;
    }
    platform::logError(QStringLiteral("Counting the items in one read failed (%1); counting one by one.")
                           .arg(counts.error().message));
    for (qint64 id : transactions.ids())
        if (const auto transaction = transactions.object(id))
            if (const auto info = transaction->paymentItemInfo())
                largest = std::max(largest, info->itemCount());
    return largest;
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

QVCSVExport::QVCSVExport(QVCSVColumnEntryList allProperties, QVCSVColumnEntryList allItemProperties,
                         QVCSVTransactionIDs transactions, QVCSVExportSettings settings)
    : m_allProperties(std::move(allProperties))
    , m_allItemProperties(std::move(allItemProperties))
    , m_transactions(std::move(transactions))
    , m_settings(settings)
{
}

QVCSVExport::~QVCSVExport() = default;

qv::csv::LinePlan& QVCSVExport::plan() const
{
    if (!m_plan) {
        QStringList itemKeys;
        for (const QVCSVColumnEntry& entry : m_allItemProperties)
            if (entry.enabled)
                itemKeys.append(entry.keyPath);
        // The separator is always one character.
        m_plan = std::make_unique<qv::csv::LinePlan>(nonCartItemKeyPaths(), itemKeys, csvValueSeparator().front());
    }
    return *m_plan;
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
            count = largestItemCount(m_transactions);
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

QString QVCSVExport::csvFieldString(const QString& value, FieldKind kind)
{
    return qv::csv::fieldString(value, kind);
}

QString QVCSVExport::csvHeaderWithItemCount(quint64 count) const
{
    const QString separator = csvValueSeparator();
    QString line;
    for (const QVCSVColumnEntry& entry : m_allProperties) {
        if (!entry.enabled)
            continue;
        // Headers are cleaned as values are: a translation holding the separator would shift the columns.
        qv::csv::appendField(line, entry.description, FieldKind::Text);
        line += separator;
    }
    for (quint64 i = 1; i <= count; ++i) {
        for (const QVCSVColumnEntry& entry : m_allItemProperties) {
            if (!entry.enabled)
                continue;
            qv::csv::appendField(line, itemColumnHeader(entry, i), FieldKind::Text);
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
    qv::csv::LineBatch batch(plan());
    batch.read({&transaction}, count);
    batch.appendLine(0, line);
}

// --- whole text and streaming ---

QString QVCSVExport::csvFromTransactions(const QVCSVTransactionIDs& ids) const
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_transactions.empty())
        completeTransaction(m_transactions.object(m_transactions[0]));
    const quint64 count = itemCount();
    const QVCSVTransactionList transactions = ids.objects(0, ids.size());
    QString text = csvHeaderWithItemCount(count);
    qv::csv::LineBatch batch(plan());
    forEachBatch(transactions, [&](const auto& rows) {
        batch.read(rows, count);
        for (qsizetype row = 0; row < batch.size(); ++row)
            batch.appendLine(row, text);
    });
    return text;
}

QVCSVExportResult QVCSVExport::writeCSVFromTransactions(const QVCSVTransactionIDs& transactions, QIODevice& device,
                                                        const QVCSVProgressHandler& progress) const
{
    QV_ASSERT_MAIN_THREAD();
    return writeCSV(transactions, device, progress, nullptr);
}

QVCSVExportResult QVCSVExport::writeCSV(const QVCSVTransactionIDs& transactions, QIODevice& device,
                                        const QVCSVProgressHandler& progress, InfosToMark* infosToMark) const
{
    QVCSVExportResult result;
    const auto fail = [&](const QString& message) {
        result.status = QVCSVExportResult::Status::Failed;
        result.errorMessage = message;
        return result;
    };
    if (!device.isOpen() || !device.isWritable())
        return fail(Texts::tr("The CSV file could not be written because it is not open for writing."));

    // Each batch's lines go to the device as they are collected, without another copy.
    const auto write = [&](const QByteArray& bytes) {
        const qint64 written = device.write(bytes);
        result.byteCount += std::max<qint64>(written, 0);
        return written == bytes.size();
    };
    const auto writeError = [&]() {
        const QString reason = device.errorString();
        return fail(reason.isEmpty() ? Texts::tr("The CSV file could not be written.")
                                     : Texts::tr("The CSV file could not be written: %1").arg(reason));
    };

    if (!m_transactions.empty())
        completeTransaction(m_transactions.object(m_transactions[0]));
    const quint64 count = itemCount();
    const qsizetype total = qsizetype(transactions.size());
    if (progress && !progress(0, total)) {
        result.status = QVCSVExportResult::Status::Cancelled;
        return result;
    }
    if (!write(csvHeaderWithItemCount(count).toUtf8()))
        return writeError();

    // Right after a launch nothing is in memory yet: the lines come straight from the file where it
    // gives them exactly, and only the rest from their objects, in their place.
    // The first transaction stands for the entity and its links while lines come from rows.
    const std::shared_ptr<QVPayPalTransaction> first = transactions.first();
    std::optional<QVCSVFileRows> fileRows;
    if (first)
        fileRows = QVCSVFileRows::make(plan(), *first, count);
    const std::vector<qint64>& ids = transactions.ids();
    // Their own state first, which is quick: where none can come from the file (nothing saved),
    // what unsaved changes touch need not be found.
    if (fileRows && std::none_of(ids.begin(), ids.end(), [&](qint64 id) { return fileRows->fromFile(id); }))
        fileRows.reset();
    if (fileRows)
        fileRows->refresh();

    // Two batches of objects: one is read while the lines of the other are made.
    qv::csv::LineBatch batches[2] = {qv::csv::LineBatch(plan()), qv::csv::LineBatch(plan())};
    LineMaker lineMaker;
    QVCSVFileRows::Step step;
    QByteArray bytes;
    // The marks' objects are read here, while the other threads make lines, instead of afterwards.
    const store::RelationshipDescription* infoLink = first ? additionalInfoLink(first->entity()) : nullptr;
    if (infosToMark && infoLink)
        infosToMark->emplace().reserve(size_t(total));
    std::vector<qint64> stepInfos;
    const auto keepInfos = [&] {
        if (!infosToMark || !*infosToMark || stepInfos.empty())
            return;
        auto infos = first->context()->existingObjects(*infoLink->destination, stepInfos);
        stepInfos.clear();
        if (!infos) {
            // Read once more when marking.
            platform::logError(QStringLiteral("CSV export: the export marks not read: %1").arg(infos.error().message));
            infosToMark->reset();
            return;
        }
        for (auto& info : infos.value())
            if (auto marked = std::dynamic_pointer_cast<QVAdditionalTransactionInfo>(std::move(info)))
                (*infosToMark)->push_back(std::move(marked));
    };

    // The object route: the transactions of [from, to), whose lines cannot come from the file (no
    // context, a computed column, unsaved changes, to be completed first), read together and
    // written from their objects. Reading their related objects ahead pays only while they come
    // from the file: once a run read nothing from it, the next runs read from memory alone.
    bool readAhead = true;
    const auto writeFromObjects = [&](qsizetype from, qsizetype to) {
        const QVCSVTransactionList objects = transactions.objects(size_t(from), size_t(to - from));
        store::ManagedObjectContext* context = contextOf(objects);
        const quint64 readsBefore = context ? context->readsFromFile() : 0;
        std::vector<std::shared_ptr<store::ManagedObject>> prefetched;
        if (readAhead && context)
            prefetched = prefetchRelatedObjects(*context, objects);
        int reading = 0;
        forEachBatch(objects, [&](const auto& rows) {
            qv::csv::LineBatch& batch = batches[reading];
            reading ^= 1;
            batch.read(rows, count);
            lineMaker.collect(bytes);
            lineMaker.make(batch);
        });
        lineMaker.collect(bytes);
        readAhead = context && context->readsFromFile() != readsBefore;
        if (!infosToMark || !*infosToMark)
            return;
        // A deleted one is written as it was shown, but not marked.
        for (const auto& transaction : objects)
            if (transaction && !transaction->isDeleted())
                if (auto info = transaction->additionalInfo())
                    (*infosToMark)->push_back(std::move(info));
    };

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    // The lines of the next steps are made on other threads while this one writes.
    qsizetype started = 0;
    const auto startNext = [&] {
        std::vector<qint64> stepIDs;
        for (qsizetype i = started; i < std::min(started + kPrefetchStep, total); ++i)
            if (const qint64 id = transactions[size_t(i)]; fileRows->fromFile(id))
                stepIDs.push_back(id);
        fileRows->start(std::move(stepIDs));
        started += kPrefetchStep;
    };
    for (qsizetype from = 0; from < total; from += kPrefetchStep) {
        const qsizetype to = std::min(from + kPrefetchStep, total);
        step.ids.clear();
        if (fileRows) {
            while (started < total && started < from + qsizetype(fileRows->stepsAhead()) * kPrefetchStep)
                startNext();
            if (const auto read = fileRows->next(step); !read) {
                // Still correct without the rows, only slower: these lines come from their objects.
                platform::logError(QStringLiteral("CSV export: rows not read from the file: %1").arg(read.error().message));
                step.ids.clear();
            }
        }
        // The step's rows are those of the transactions that came from the file when it was
        // started, in order; one that no longer does (events ran since) is written from its objects.
        size_t next = 0; // the next of the step's rows
        const auto hasRow = [&](qsizetype i) {
            return next < step.ids.size() && ids[size_t(i)] && step.ids[next] == ids[size_t(i)];
        };
        const auto fromRow = [&](qsizetype i) {
            return hasRow(i) && fileRows->isComplete(step, next) && fileRows->fromFile(ids[size_t(i)])
                   && !fileRows->itemsInMemory(step, next);
        };
        bytes.resize(0);
        for (qsizetype i = from; i < to;) {
            if (fromRow(i)) {
                const size_t begin = next;
                while (i < to && fromRow(i)) {
                    // One marked already stays as it is: its object need not be read.
                    if (step.infos[next] && !fileRows->isMarkedExported(step, next))
                        stepInfos.push_back(step.infos[next]);
                    ++i;
                    ++next;
                }
                bytes.append(step.linesOf(begin, next));
                continue;
            }
            // A run of those not saved as they are shown, or to be completed first: one batch.
            const qsizetype runFrom = i;
            while (i < to && !fromRow(i)) {
                if (hasRow(i))
                    ++next;
                ++i;
            }
            writeFromObjects(runFrom, i);
        }
        if (!write(bytes))
            return writeError();
        keepInfos();
        result.transactionCount = to;
        if (progress && (from == 0 || to == total || sinceProgress.elapsed() >= kProgressMSecs)) {
            sinceProgress.restart();
            if (!progress(result.transactionCount, total)) {
                result.status = QVCSVExportResult::Status::Cancelled;
                return result;
            }
            // Events may have changed objects meanwhile.
            if (fileRows)
                fileRows->refresh();
        }
    }
    return result;
}

QVCSVTransactionIDs QVCSVExport::transactionsToExport() const
{
    QV_ASSERT_MAIN_THREAD();
    std::vector<qint64> collected;
    collected.reserve(m_transactions.size());
    const std::vector<bool> exported =
        m_settings.exportOnlyUnexported ? exportedMarks(m_transactions) : std::vector<bool>(m_transactions.size(), false);
    for (size_t i = 0; i < m_transactions.size(); ++i)
        if (m_transactions[i] && !exported[i])
            collected.push_back(m_transactions[i]);
    return QVCSVTransactionIDs(m_transactions.context(), std::move(collected));
}

QVCSVExportResult QVCSVExport::exportToFile(const QString& filePath, const QVCSVProgressHandler& progress)
{
    QV_ASSERT_MAIN_THREAD();
    const QVCSVTransactionIDs collected = transactionsToExport();
    QSaveFile file(filePath);
    // Never write in place: a failure must leave the chosen name as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        QVCSVExportResult result;
        result.status = QVCSVExportResult::Status::Failed;
        result.errorMessage =
            Texts::tr("The CSV file \"%1\" could not be created: %2").arg(filePath, file.errorString());
        return result;
    }
    InfosToMark infosToMark;
    QVCSVExportResult result = writeCSV(collected, file, progress, &infosToMark);
    if (result.ok() && !collected.readError().isEmpty()) {
        // A line left out for it would make an incomplete file look complete.
        result.status = QVCSVExportResult::Status::Failed;
        result.errorMessage =
            Texts::tr("The CSV file \"%1\" was not written: transactions could not be read from the "
                      "database: %2")
                .arg(filePath, collected.readError());
    }
    if (!result.ok()) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.status = QVCSVExportResult::Status::Failed;
        result.errorMessage =
            Texts::tr("The CSV file \"%1\" could not be written: %2").arg(filePath, file.errorString());
        return result;
    }
    // Marked only now: a file that was not written leaves every transaction to be exported again.
    if (infosToMark) {
        for (const auto& info : *infosToMark)
            if (!info->isDeleted())
                info->setIsAlreadyCSVExported(true);
    } else {
        forEachAdditionalInfo(collected,
                              [](QVAdditionalTransactionInfo& info, size_t) { info.setIsAlreadyCSVExported(true); });
    }
    return result;
}
