#pragma once
// A store file of the program's own model in a temporary folder with a context over it.

#include "store/persistence/ManagedObjectContext.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace quorvel::test {

struct QuorvelTestStore {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<store::PersistentStore> store;
    std::unique_ptr<store::ManagedObjectContext> context;

    QuorvelTestStore();
    // Closes the file and opens it again: a fresh context, nothing in memory.
    void reopen();
    void close();
    bool isOpen() const { return context != nullptr; }
};

} // namespace quorvel::test
