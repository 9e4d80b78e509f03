/*
 * Keeps the list of possible payees, filled from its own file or, when that yields nothing, from
 * the payers and receivers of the store. m_receivers holds the order and m_displayNames the texts
 * already present; the two must change together. Loading can be put off: while m_putOffContext is
 * set the list is not ready, additions wait in m_addedMeanwhile, and reading the list loads it and
 * then replays them. Store rows may meanwhile be read on a second thread, which works on a list of
 * its own and hands the result over through m_readingStore. Apart from that, the list belongs to
 * the main thread.
 */
#include "store/moneyreceivers/QVMoneyReceiverList.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/moneyreceivers/MoneyReceiversFile.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Sqlite.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

QVMoneyReceiverList::QVMoneyReceiverList(QString path) : m_path(std::move(path)) {}

// The put-off state has to go before the loop, because add would otherwise only queue the records.
// Of several records with the same display text the first one stays.
void QVMoneyReceiverList::setAllMoneyReceivers(const QList<QVMoneyReceiver>& receivers)
{
    QV_ASSERT_MAIN_THREAD();
    // What the file, the store's rows and the additions would have given is replaced all the same
    // (a read of the rows still running is waited for).
    m_putOffContext = {};
    m_addedMeanwhile.clear();
    m_readingStore = {};
    m_receivers.clear();
    m_displayNames.clear();
    for (const QVMoneyReceiver& receiver : receivers)
        add(receiver);
}

// The first call after a put-off load does the loading and may wait for the reading thread. The
// reference is to the live list, so later additions show in it.
const QList<QVMoneyReceiver>& QVMoneyReceiverList::allMoneyReceivers()
{
    QV_ASSERT_MAIN_THREAD();
    loadPutOffFile();
    return m_receivers;
}

// Has no main-thread assertion because the reading thread calls it too, on its own list.
void QVMoneyReceiverList::add(const QVMoneyReceiver& receiver)
{
    if (m_putOffContext) {
        m_addedMeanwhile.append(receiver);
        return;
    }
    // A record with an empty text is kept once like any other; the send-money window leaves it out.
    const qsizetype known = m_displayNames.size();
    // Inserting and comparing the size needs one hash lookup instead of two. If the size is 5
    // before and after, the text was known and the record is dropped.
    m_displayNames.insert(receiver.displayName());
    if (m_displayNames.size() != known)
        m_receivers.append(receiver);
}

// The store is asked whenever the list is empty after the file was tried: with no file, an empty
// or damaged one, or a valid one holding no entries.
void QVMoneyReceiverList::loadMoneyReceivers(store::ManagedObjectContext* context)
{
    QV_ASSERT_MAIN_THREAD();
    onlyLoadMoneyReceivers();
    if (m_receivers.isEmpty())
        renewAllMoneyReceivers(context);
}

// Chooses between three ways. A file with content is left unread until the list is needed; without
// one, the store file is read on a thread if it can be; otherwise everything is loaded at once.
void QVMoneyReceiverList::loadMoneyReceiversWhenNeeded(ContextSource context)
{
    QV_ASSERT_MAIN_THREAD();
    const QFileInfo file(m_path);
    const bool fileGivesNothing = m_path.isEmpty() || !file.exists() || file.size() == 0;
    store::ManagedObjectContext* now = context ? context() : nullptr;
    // The rows the launch would read from the store file: the same file, read on a thread.
    const bool readStoreBeside = fileGivesNothing && now && !now->hasChanges()
        && QFileInfo(now->persistentStore().path()).isFile();
    if (!context || (fileGivesNothing && !readStoreBeside)) {
        loadMoneyReceivers(now);
        return;
    }
    if (readStoreBeside) {
        // Also waits for an earlier read still running and clears the put-off state, which is why
        // m_putOffContext is set only after this.
        setAllMoneyReceivers({});
        // The async policy makes it start on its own thread now, not at get(). The path is copied
        // for that thread, and the function is static, so it shares no members with this list.
        m_readingStore = std::async(std::launch::async, readFromStoreFile, now->persistentStore().path());
    }
    m_putOffContext = std::move(context);
    m_addedMeanwhile.clear();
}

// Does nothing unless a load was put off, so callers can call it freely before they use the list.
void QVMoneyReceiverList::loadPutOffFile()
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_putOffContext)
        return;
    // The put-off state is ended before anything is loaded: the loading itself goes through add,
    // which would otherwise queue every record. The member is cleared explicitly instead of
    // relying on its state after the move.
    const ContextSource context = std::move(m_putOffContext);
    m_putOffContext = {};
    // Taken out first, because loading can run setAllMoneyReceivers, which clears
    // m_addedMeanwhile.
    const QList<QVMoneyReceiver> added = std::move(m_addedMeanwhile);
    m_addedMeanwhile.clear();
    if (m_readingStore.valid()) {
        // Waits for the thread if it is still reading, and leaves the future invalid, so the
        // result is taken only once.
        std::optional<Read> read = m_readingStore.get();
        if (read) {
            m_receivers = std::move(read->receivers);
            m_displayNames = std::move(read->displayNames);
        } else {
            renewAllMoneyReceivers(context()); // as the launch would have
        }
    } else {
        loadMoneyReceivers(context());
    }
    // Replayed last, so additions follow the loaded records and known ones drop out: A, B loaded
    // and B, C added give A, B, C.
    for (const QVMoneyReceiver& receiver : added)
        add(receiver);
}

// Runs on the reading thread with its own read-only connection. No result means the main thread
// has to read the store itself.
std::optional<QVMoneyReceiverList::Read> QVMoneyReceiverList::readFromStoreFile(const QString& storePath)
{
    auto db = store::sqlite::Database::open(storePath, store::sqlite::Database::OpenMode::ReadOnly);
    if (!db) {
        platform::logError(QStringLiteral("could not read the money receivers from the store: %1").arg(db.error().message));
        return std::nullopt;
    }
    // Payers and receivers as of one moment.
    if (auto begun = db.value()->exec(QStringLiteral("BEGIN")); !begun)
        return std::nullopt;
    // A fresh list has no put-off state, so add stores the rows directly.
    QVMoneyReceiverList read{QString()};
    if (!read.renewFromStoreRows(*db.value()))
        return std::nullopt;
    return Read{std::move(read.m_receivers), std::move(read.m_displayNames)};
}

// A missing or empty file leaves the current list as it is. A readable one replaces the list; one
// that cannot be opened or decoded empties it and is moved aside.
void QVMoneyReceiverList::onlyLoadMoneyReceivers()
{
    QV_ASSERT_MAIN_THREAD();
    QFile file(m_path);
    if (m_path.isEmpty() || !file.exists())
        return;
    QByteArray bytes;
    QString error;
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        bytes = file.readAll();
    // Closed before the rename below, since some systems refuse to rename an open file.
    file.close();
    if (error.isEmpty() && bytes.isEmpty())
        return;
    qv::moneyreceivers::DecodeResult decoded;
    // After a failed open, decoded stays without entries, so both kinds of failure take the same
    // branch below.
    if (error.isEmpty()) {
        decoded = qv::moneyreceivers::decode(bytes);
        error = decoded.error;
    }
    if (!decoded.entries) {
        platform::logError(QStringLiteral("Got error while decoding money receivers: %1").arg(error));
        setAllMoneyReceivers({});
        // Kept for the user; the next save writes a fresh file.
        const QString aside = m_path + QStringLiteral(".damaged-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // QFile::rename does not overwrite. A second damaged file within the same second therefore
        // stays where it is, and that is logged.
        if (!QFile::rename(m_path, aside))
            platform::logError(QStringLiteral("could not move the damaged money-receiver file aside to %1").arg(aside));
        return;
    }
    QList<QVMoneyReceiver> receivers;
    for (const auto& [name, email] : *decoded.entries)
        receivers.append(QVMoneyReceiver::withNameAndEmail(name, email));
    setAllMoneyReceivers(receivers);
}

// Without a context the list ends up empty. Direct SQL is used only when the context has no
// unsaved changes, as the rows would lack them; if it fails, the objects are read instead.
void QVMoneyReceiverList::renewAllMoneyReceivers(store::ManagedObjectContext* context)
{
    QV_ASSERT_MAIN_THREAD();
    setAllMoneyReceivers({});
    if (!context)
        return;
    // A first launch over 100,000 payers built every payer and name object only to read two texts.
    if (!context->hasChanges() && renewAllMoneyReceiversFromStoreFile(*context))
        return;
    renewAllMoneyReceiversFromObjects(*context); // starts from an empty list again
}

bool QVMoneyReceiverList::renewAllMoneyReceiversFromStoreFile(store::ManagedObjectContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    return renewFromStoreRows(context.persistentStore().database());
}

// Expects an empty list with no load put off, and does not clear anything itself. On false the
// list may be partly filled, so the caller must discard it. It runs on either thread and must
// touch nothing but this list and the given database.
bool QVMoneyReceiverList::renewFromStoreRows(store::sqlite::Database& db)
{
    using store::sqlite::quoteIdentifier;
    // The payer's own link column, as the object follows it; a link to a missing name reads as no name.
    const QString payers = QStringLiteral("SELECT p.id, n.%1, p.%2 FROM %3 p LEFT JOIN %4 n ON n.id = p.%5 ORDER BY p.id")
                               .arg(quoteIdentifier(QStringLiteral("displayName")), quoteIdentifier(QStringLiteral("payerEmail")),
                                    quoteIdentifier(QString::fromLatin1(QVPayPalPayer::entityName)),
                                    quoteIdentifier(QString::fromLatin1(QVPayPalPayerName::entityName)),
                                    quoteIdentifier(QStringLiteral("payerName")));
    const QString receivers = QStringLiteral("SELECT id, %1 FROM %2 ORDER BY id")
                                  .arg(quoteIdentifier(QStringLiteral("receiver")),
                                       quoteIdentifier(QString::fromLatin1(QVPayPalReceiver::entityName)));
    // Room for every row at once instead of growing a hash of 100,000 texts step by step.
    if (auto rows = db.queryInt(QStringLiteral("SELECT count(*) FROM %1")
                                    .arg(quoteIdentifier(QString::fromLatin1(QVPayPalPayer::entityName))))) {
        // Only payers are counted. If the count fails, just the reservation is lost and the lists
        // grow as needed.
        m_displayNames.reserve(qsizetype(rows.value()));
        m_receivers.reserve(qsizetype(rows.value()));
    }
    // Most receivers are the same few addresses: one seen before adds nothing, so it is skipped
    // before its texts are made.
    QSet<QByteArray> seenReceivers;
    // Payers come first, as in the object route. When a payer and a receiver share a display text,
    // the payer's record is the one kept.
    for (const bool payerRows : {true, false}) {
        auto statement = db.prepare(payerRows ? payers : receivers);
        if (!statement) {
            platform::logError(QStringLiteral("could not read the money receivers from the store: %1").arg(statement.error().message));
            return false;
        }
        for (;;) {
            auto step = statement->step();
            if (!step) {
                platform::logError(QStringLiteral("could not read the money receivers from the store: %1").arg(step.error().message));
                return false;
            }
            if (!step.value())
                break;
            const qint64 id = statement->columnInt(0);
            if (payerRows) {
                add(QVMoneyReceiver::fromStoredPayer(id, statement->columnText(1), statement->columnText(2)));
                continue;
            }
            const QByteArrayView address = statement->columnUtf8(1);
            // Looks the address up in the statement's own buffer without copying it.
            if (seenReceivers.contains(QByteArray::fromRawData(address.data(), address.size())))
                continue;
            // A real copy is needed here, because the buffer is valid only until the next step.
            seenReceivers.insert(address.toByteArray());
            add(QVMoneyReceiver::fromStoredReceiver(id, statement->columnText(1)));
        }
    }
    return true;
}

// The slower route, which also sees unsaved changes. A failed fetch is logged and the other one
// still runs, so the list can end up with only payers or only receivers.
void QVMoneyReceiverList::renewAllMoneyReceiversFromObjects(store::ManagedObjectContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    setAllMoneyReceivers({});
    auto payers = context.fetch<QVPayPalPayer>([] {
        store::FetchRequest request(QString::fromLatin1(QVPayPalPayer::entityName));
        // Fetches the names together with the payers; otherwise each payer's name could cost a
        // read of its own.
        request.prefetchKeyPaths = {QStringLiteral("payerName")};
        return request;
    }());
    if (payers) {
        for (const auto& payer : payers.value())
            add(QVMoneyReceiver(*payer));
    } else {
        platform::logError(QStringLiteral("could not read the payers: %1").arg(payers.error().message));
    }
    auto receivers = context.fetch<QVPayPalReceiver>(store::FetchRequest(QString::fromLatin1(QVPayPalReceiver::entityName)));
    if (receivers) {
        for (const auto& receiver : receivers.value())
            add(QVMoneyReceiver(*receiver));
    } else {
        platform::logError(QStringLiteral("could not read the receivers: %1").arg(receivers.error().message));
    }
}

// An object that cannot be found adds nothing. While loading is put off the record is made now but
// only queued, so this does not force the load.
void QVMoneyReceiverList::addManagedObjectIDToMoneyReceivers(const QString& entityName, qint64 objectID,
                                                             store::ManagedObjectContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    if (const auto receiver = QVMoneyReceiver::fromObjectID(entityName, objectID, context))
        add(*receiver);
}

// Either side of a transaction may be absent. Both records are built from the objects at once,
// even if add then only queues them.
void QVMoneyReceiverList::addTransactionToMoneyReceivers(const QVPayPalTransaction& transaction)
{
    QV_ASSERT_MAIN_THREAD();
    if (const auto payer = transaction.payer())
        add(QVMoneyReceiver(*payer));
    if (const auto receiver = transaction.receiver())
        add(QVMoneyReceiver(*receiver));
}

bool QVMoneyReceiverList::saveMoneyReceivers()
{
    QV_ASSERT_MAIN_THREAD();
    // Skipped only when the put-off source is the file and nothing was added. With a store read
    // under way the file does not hold the list yet, so it has to be written.
    if (m_putOffContext && m_addedMeanwhile.isEmpty() && !m_readingStore.valid())
        return true; // the file holds the list already
    // The file is replaced as a whole, so the earlier records must be in the list before it is
    // written; otherwise only the additions would survive.
    loadPutOffFile();
    QList<qv::moneyreceivers::Entry> entries;
    entries.reserve(m_receivers.size());
    // Type and object ID are not saved, so a record read back no longer knows the object it came
    // from.
    for (const QVMoneyReceiver& receiver : m_receivers)
        entries.append({receiver.name(), receiver.email()});
    QString error;
    if (!qv::moneyreceivers::writeOwnerOnlyFileAtomically(m_path, qv::moneyreceivers::encode(entries), &error)) {
        platform::logError(QStringLiteral("error persisting money receivers: %1").arg(error));
        return false;
    }
    return true;
}
