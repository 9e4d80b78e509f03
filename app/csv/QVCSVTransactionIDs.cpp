/*
 * Keeps an export's transactions as a list of record IDs and turns an ID into an object only on
 * request, first from the context's memory and then from the store. The constructors that take a
 * list fix the context and its transaction entity, which the lookups need. A failed read yields
 * null and leaves its message in a string that copies of the list share, so readError() tells a
 * failure from a missing record.
 */
#include "app/csv/QVCSVTransactionIDs.h"

#include "platform/Log.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/persistence/ManagedObjectContext.h"

#include <algorithm>

namespace {

const store::EntityDescription* transactionEntityOf(const store::ManagedObjectContext* context)
{
    // A null context gives a null entity, so a non-null entity proves that m_context may be
    // dereferenced; the lookups below test only the entity.
    return context ? context->model().entity(QString::fromUtf8(QVPayPalTransaction::entityName)) : nullptr;
}

} // namespace

QVCSVTransactionIDs::QVCSVTransactionIDs(store::ManagedObjectContext* context, std::vector<qint64> ids)
    : m_context(context)
    , m_entity(transactionEntityOf(context))
    , m_ids(std::move(ids))
{
}

// The first transaction that has a context sets it for the list, and positions are kept: with
// contexts X and Y, {null, A in X, B in Y, C in X} gives 0, A's ID, 0 and C's ID.
QVCSVTransactionIDs::QVCSVTransactionIDs(const std::vector<std::shared_ptr<QVPayPalTransaction>>& transactions)
{
    m_ids.reserve(transactions.size());
    for (const auto& transaction : transactions) {
        if (transaction && !m_context)
            m_context = transaction->context();
        m_ids.push_back(transaction && transaction->context() && transaction->context() == m_context
                            ? transaction->objectID()
                            : 0);
    }
    m_entity = transactionEntityOf(m_context);
}

void QVCSVTransactionIDs::noteReadError(const QString& message) const
{
    if (m_readError->isEmpty()) // once: the reads that follow fail alike
        platform::logError(QStringLiteral("CSV export: transactions not read: %1").arg(message));
    *m_readError = message;
}

std::shared_ptr<QVPayPalTransaction> QVCSVTransactionIDs::registered(qint64 id) const
{
    const store::EntityDescription* transactionEntity = id ? entity() : nullptr;
    if (!transactionEntity)
        return nullptr;
    return std::dynamic_pointer_cast<QVPayPalTransaction>(m_context->registeredObject(*transactionEntity, id));
}

std::shared_ptr<QVPayPalTransaction> QVCSVTransactionIDs::object(qint64 id) const
{
    if (auto inMemory = registered(id))
        return inMemory;
    const store::EntityDescription* transactionEntity = id ? entity() : nullptr;
    if (!transactionEntity)
        return nullptr;
    auto read = m_context->existingObject(*transactionEntity, id);
    if (!read) {
        noteReadError(read.error().message);
        return nullptr;
    }
    return std::dynamic_pointer_cast<QVPayPalTransaction>(read.value());
}

std::shared_ptr<QVPayPalTransaction> QVCSVTransactionIDs::first() const
{
    for (qint64 id : m_ids)
        if (auto transaction = object(id))
            return transaction;
    return nullptr;
}

std::vector<std::shared_ptr<QVPayPalTransaction>> QVCSVTransactionIDs::objects(size_t from, size_t count,
                                                                                const std::function<void()>& beforeRead) const
{
    std::vector<std::shared_ptr<QVPayPalTransaction>> out;
    // With 10 IDs, from 8 and count 5 stop at 10 and give two slots; from 12 gives an empty
    // vector.
    const size_t to = std::min(m_ids.size(), from + count);
    if (from >= to)
        return out;
    // The slots start null, so the early returns below still give the caller one entry per
    // position.
    out.resize(to - from);
    const store::EntityDescription* transactionEntity = entity();
    if (!transactionEntity)
        return out;
    // Those in memory as they are (a deleted one too, as the list showed it); the rest in one read.
    std::vector<qint64> unread(to - from, 0);
    bool anyUnread = false;
    for (size_t i = from; i < to; ++i) {
        if (auto inMemory = registered(m_ids[i]))
            out[i - from] = std::move(inMemory);
        else if (m_ids[i]) {
            // unread keeps the positions of out, with 0 where nothing has to be read: IDs 11, 0,
            // 13 with 11 in memory become 0, 0, 13.
            unread[i - from] = m_ids[i];
            anyUnread = true;
        }
    }
    if (!anyUnread)
        return out;
    if (beforeRead)
        beforeRead();
    auto read = m_context->existingObjects(*transactionEntity, unread);
    if (!read) {
        noteReadError(read.error().message);
        return out;
    }
    // Result k answers unread[k] and so belongs in slot k; zero positions are skipped, or objects
    // found in memory would be overwritten.
    for (size_t k = 0; k < read.value().size(); ++k)
        if (unread[k])
            out[k] = std::dynamic_pointer_cast<QVPayPalTransaction>(read.value()[k]);
    return out;
}
