#pragma once
// A small model for the persistence core's tests: accounts with transactions, a one-to-one payer
// chain, amounts without inverse (to-one and to-many), a Deny rule and a lazy attribute.

#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Model.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace store::testing {

class TestTransaction : public ManagedObject {
public:
    static constexpr const char* entityName = "Transaction";
    static void describe(EntityBuilder& e);
    QString transactionID() const { return stringValue(u"transactionID"); }
    int derivedChanges = 0;

protected:
    // Keeps "year" in step with "paymentDate", as an entity class would.
    void didChangeValue(const AttributeDescription& a) override;
};

// A relationship of the context's model by entity and name (a test failure when there is none).
const RelationshipDescription& relationship(const ManagedObjectContext& context, const char* entity, const char* name);

// version: the schema version the model claims (migration tests use several).
std::shared_ptr<const Model> testModel(int version = 1);

// A store file in a temporary folder with a context over it.
struct TestStore {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ManagedObjectContext> context;

    explicit TestStore(int version = 1);
    // Closes and opens the file again (a fresh context, nothing in memory).
    void reopen(int version = 1);
    void close();
};

} // namespace store::testing
