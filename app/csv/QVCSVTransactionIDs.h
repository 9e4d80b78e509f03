#pragma once
// The transactions an export writes, by record ID in list order, with the context they live in:
// a list of 100,000 costs 800 kB instead of every object built, and each object is looked up (in
// memory) or read (from the file) only where a line needs it.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QVPayPalTransaction;
namespace store {
class EntityDescription;
class ManagedObjectContext;
}

class QVCSVTransactionIDs {
public:
    QVCSVTransactionIDs() = default;
    // 0 stands for no transaction (it is skipped).
    QVCSVTransactionIDs(store::ManagedObjectContext* context, std::vector<qint64> ids);
    // The IDs of transactions already in hand (null ones give 0); their context is the first one's,
    // and a transaction of another context or of none is left out.
    QVCSVTransactionIDs(const std::vector<std::shared_ptr<QVPayPalTransaction>>& transactions);
    QVCSVTransactionIDs(std::initializer_list<std::shared_ptr<QVPayPalTransaction>> transactions)
        : QVCSVTransactionIDs(std::vector<std::shared_ptr<QVPayPalTransaction>>(transactions))
    {
    }

    // The same transactions in the same order.
    friend bool operator==(const QVCSVTransactionIDs& a, const QVCSVTransactionIDs& b)
    {
        return a.m_context == b.m_context && a.m_ids == b.m_ids;
    }

    store::ManagedObjectContext* context() const { return m_context; }
    // Null without a context.
    const store::EntityDescription* entity() const { return m_entity; }
    const std::vector<qint64>& ids() const { return m_ids; }
    size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }
    qint64 operator[](size_t i) const { return m_ids[i]; }

    // The transaction of an ID: the object in memory (whatever its state), or else read from the
    // file; null for 0 or a record no longer there.
    std::shared_ptr<QVPayPalTransaction> object(qint64 id) const;
    // Only in memory; never reads.
    std::shared_ptr<QVPayPalTransaction> registered(qint64 id) const;
    // The first transaction of the list that exists, for the column catalogue.
    std::shared_ptr<QVPayPalTransaction> first() const;
    // The objects of [from, from + count), in order (null where none), read with few queries;
    // beforeRead runs first when some are not in memory.
    std::vector<std::shared_ptr<QVPayPalTransaction>> objects(size_t from, size_t count,
                                                              const std::function<void()>& beforeRead = {}) const;

    // Why the last failed read of a transaction failed; empty while none failed. A record that is no
    // longer there is no failure.
    const QString& readError() const { return *m_readError; }

private:
    void noteReadError(const QString& message) const;

    store::ManagedObjectContext* m_context = nullptr;
    const store::EntityDescription* m_entity = nullptr; // looked up once: objects() runs per line
    std::vector<qint64> m_ids;
    // Shared by copies, which the export passes along.
    std::shared_ptr<QString> m_readError = std::make_shared<QString>();
};
