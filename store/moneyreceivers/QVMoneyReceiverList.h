#pragma once
// The possible payees of the send-money window (allMoneyReceivers): loaded from "MoneyReceivers.data",
// rebuilt from the store's payers and receivers when the file gives nothing, extended by every
// transaction the factory applies, written back at quit. Main thread only.
//
// A file that cannot be read is logged, moved aside under a name with ".damaged-" and a time stamp
// (so it is never overwritten) and gives an empty list, which the launch rebuilds from the store.
// Without a file the launch has the store's rows read on a thread of its own (a read-only connection
// of its own); the list waits for them when it is first asked for or saved.

#include "store/moneyreceivers/QVMoneyReceiver.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class QVPayPalTransaction;
namespace store {
class ManagedObjectContext;
namespace sqlite {
class Database;
}
}

class QVMoneyReceiverList {
public:
    // The file the list is read from and written to.
    explicit QVMoneyReceiverList(QString path);

    // Reads a file whose reading was put off first.
    const QList<QVMoneyReceiver>& allMoneyReceivers();
    void setAllMoneyReceivers(const QList<QVMoneyReceiver>& receivers);
    const QString& path() const { return m_path; }

    // At launch: the file, else (nothing in it) the store.
    void loadMoneyReceivers(store::ManagedObjectContext* context);
    // The same, but a file with something in it is read only when the list is first asked for or
    // saved: with a large history it takes seconds and hundreds of megabytes, which a launch need not
    // wait for. Receivers added before wait in order and follow the file's. context gives the store
    // for a rebuild at that time (a damaged file); it may give null. Without a file (or an empty
    // one) the store file is read at once on a thread, as it is now (nothing unsaved); when that
    // fails the rebuild is done at first need from the context as at launch.
    using ContextSource = std::function<store::ManagedObjectContext*()>;
    void loadMoneyReceiversWhenNeeded(ContextSource context);
    // Reads the file; a missing or empty file leaves the list as it was.
    void onlyLoadMoneyReceivers();
    // Empties the list and adds every stored payer, then every stored receiver (each in record
    // order). With nothing unsaved the texts are read by one query each, without building objects.
    void renewAllMoneyReceivers(store::ManagedObjectContext* context);
    // The same from the objects (what the query must equal; used while changes are unsaved).
    void renewAllMoneyReceiversFromObjects(store::ManagedObjectContext& context);
    void addManagedObjectIDToMoneyReceivers(const QString& entityName, qint64 objectID,
                                            store::ManagedObjectContext& context);
    // The transaction's payer, then its receiver, each unless its display text is already listed.
    void addTransactionToMoneyReceivers(const QVPayPalTransaction& transaction);
    // Writes the list atomically, owner-only; false (logged) when it could not. A file not read yet
    // with nothing added stays as it is.
    bool saveMoneyReceivers();

private:
    // The list's content as read from the store.
    struct Read {
        QList<QVMoneyReceiver> receivers;
        QSet<QString> displayNames;
    };

    void add(const QVMoneyReceiver& receiver);
    void loadPutOffFile();
    bool renewAllMoneyReceiversFromStoreFile(store::ManagedObjectContext& context);
    bool renewFromStoreRows(store::sqlite::Database& db);
    // The list of every stored payer and receiver, read over a connection of its own.
    static std::optional<Read> readFromStoreFile(const QString& storePath);

    QString m_path;
    QList<QVMoneyReceiver> m_receivers;
    QSet<QString> m_displayNames;
    // Set while the file's reading is put off; what was added meanwhile.
    ContextSource m_putOffContext;
    QList<QVMoneyReceiver> m_addedMeanwhile;
    // The store's rows being read on a thread (valid until taken).
    std::future<std::optional<Read>> m_readingStore;
};
