/*
 * Opens a store file in a temporary folder on construction and can close and reopen it at the same
 * path.
 */
#include "tests/support/sync/QuorvelTestStore.h"

#include "store/entities/QuorvelModel.h"

#include <gtest/gtest.h>

namespace quorvel::test {

QuorvelTestStore::QuorvelTestStore() : path(dir.filePath(QStringLiteral("Quorvel.data")))
{
    reopen();
}

void QuorvelTestStore::reopen()
{
    close();
    auto opened = store::PersistentStore::open(path, qv::quorvelModel());
    if (!opened) {
        // Both pointers stay null after this failure, so isOpen() tells a test whether to go on.
        ADD_FAILURE() << "the store did not open: " << opened.error().message.toStdString();
        return;
    }
    store = opened.value();
    context = std::make_unique<store::ManagedObjectContext>(store);
}

void QuorvelTestStore::close()
{
    context.reset();
    store.reset();
}

} // namespace quorvel::test
