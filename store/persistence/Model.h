#pragma once
// The store's model as data: entities with typed attributes and relationships.
//
// How an entity class declares itself
// ------------------------------------
// An entity class derives from store::ManagedObject, names its entity and describes it once:
//
//     class QVPayPalPayer : public store::ManagedObject {
//     public:
//         static constexpr const char* entityName = "QVPayPalPayer";
//         static void describe(store::EntityBuilder& e) {
//             e.attribute("payerEmail", store::AttributeType::String)
//              .toOne("payerName", "QVPayPalPayerName", "payer", store::DeleteRule::Cascade)
//              .toOne("transaction", "QVPayPalTransaction", "payer", store::DeleteRule::Nullify);
//         }
//         QString payerEmail() const { return stringValue("payerEmail"); }
//         void setPayerEmail(const QString& v) { setValue("payerEmail", v); }
//         std::shared_ptr<QVPayPalPayerName> payerName() const { return toOne<QVPayPalPayerName>("payerName"); }
//     };
//
// The model is assembled from the classes (ModelBuilder::add<T>() calls T::describe and makes the
// context create T for records of the entity) and checked by build(): every destination exists,
// every inverse names a relationship back. Every attribute may be empty (null). The schema version
// is the model's version; a store file of an older version needs migration steps (StoreFile.h).

#include "store/persistence/StoreResult.h"
#include "store/persistence/Value.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace store {

class ManagedObject;
class Model;

enum class AttributeType {
    String, // TEXT
    Int64,  // INTEGER
    Double, // REAL
    Bool,   // INTEGER 0/1
    Date,   // INTEGER microseconds since the Unix epoch (Timestamp)
    Binary, // BLOB: archived values (lists, attributed text, predicates) in the entity's own encoding
};

enum class DeleteRule {
    Nullify, // the related objects lose the link back
    Cascade, // the related objects are deleted too
    Deny,    // deleting fails while related objects exist
};

struct AttributeOptions {
    bool indexed = false; // an index on the column (look-ups by this attribute)
    bool lazy = false;    // left out of fetches and read when first asked for (large texts)
};

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
    AttributeOptions options;
    int index = 0; // position among the entity's attributes
};

class EntityDescription;

// A column of a compound index: an attribute, a to-one relationship's link, or "id".
struct IndexColumn {
    QString name;
    bool descending = false;
};

// An index over several columns, made as "<Entity>_<name>". Reads that need only its columns (a
// fetch of IDs whose filter and sort keys it holds) never touch the rows, and walk it in its order.
struct IndexDescription {
    QString name;
    std::vector<IndexColumn> columns;
};

struct RelationshipDescription {
    QString name;
    QString destinationName;
    QString inverseName; // empty: no inverse
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;

    // Filled by ModelBuilder::build().
    const EntityDescription* owner = nullptr;
    const EntityDescription* destination = nullptr;
    const RelationshipDescription* inverse = nullptr;
    int slot = 0; // position among the entity's to-one (or to-many) relationships
    // A to-one link keeps its target in memory while the source lives. Of a one-to-one pair only
    // one side does (the cascading side), so no two objects keep each other alive.
    bool holdsTarget = true;
    int heldSlot = -1; // position among the owner's to-one relationships that hold their target
    // To-many storage: true when the inverse is to-one (the link lives in the destination's column),
    // false for a link table "<Entity>_<relationship>".
    bool storedInDestination() const { return toMany && inverse && !inverse->toMany; }
    QString linkTableName() const;
};

using ObjectFactory = std::function<std::shared_ptr<ManagedObject>()>;

class EntityDescription {
public:
    const QString& name() const { return name_; }
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
    // Pointers into relationships(), in slot order.
    const std::vector<const RelationshipDescription*>& toOneRelationships() const { return toOnes_; }
    const std::vector<const RelationshipDescription*>& toManyRelationships() const { return toManys_; }
    const std::vector<IndexDescription>& indexes() const { return indexes_; }
    // How many of the to-one relationships hold their target.
    int heldToOneCount() const { return heldToOnes_; }

    const AttributeDescription* attribute(QStringView name) const;
    const RelationshipDescription* relationship(QStringView name) const;
    int attributeIndex(QStringView name) const; // -1 when absent

    std::shared_ptr<ManagedObject> makeObject() const;
    const Model* model() const { return model_; }
    int index() const { return index_; } // position in the model

private:
    friend class EntityBuilder;
    friend class ModelBuilder;
    QString name_;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> relationships_;
    std::vector<const RelationshipDescription*> toOnes_;
    std::vector<const RelationshipDescription*> toManys_;
    std::vector<IndexDescription> indexes_;
public:
    struct ViewHash {
        size_t operator()(QStringView v) const { return qHash(v); }
    };

private:
    // Keys view the names held in attributes_ and relationships_ (fixed once built): look-ups by a
    // view allocate nothing.
    std::unordered_map<QStringView, int, ViewHash> attributeByName_;
    std::unordered_map<QStringView, int, ViewHash> relationshipByName_;
    ObjectFactory factory_;
    const Model* model_ = nullptr;
    int index_ = 0;
    int heldToOnes_ = 0;
};

class Model {
public:
    int version() const { return version_; }
    const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return entities_; }
    const EntityDescription* entity(QStringView name) const;

private:
    friend class ModelBuilder;
    int version_ = 1;
    std::vector<std::unique_ptr<EntityDescription>> entities_;
    std::unordered_map<QStringView, int, EntityDescription::ViewHash> entityByName_;
};

class EntityBuilder {
public:
    EntityBuilder& attribute(const QString& name, AttributeType type, AttributeOptions options = {});
    EntityBuilder& toOne(const QString& name, const QString& destination, const QString& inverse,
                         DeleteRule rule = DeleteRule::Nullify);
    EntityBuilder& toMany(const QString& name, const QString& destination, const QString& inverse,
                          DeleteRule rule = DeleteRule::Nullify);
    EntityBuilder& index(const QString& name, std::vector<IndexColumn> columns);
    // The class made for records of this entity (default: plain ManagedObject).
    EntityBuilder& factory(ObjectFactory factory);

private:
    friend class ModelBuilder;
    explicit EntityBuilder(EntityDescription* e) : e_(e) {}
    EntityDescription* e_;
};

class ModelBuilder {
public:
    explicit ModelBuilder(int version);
    ~ModelBuilder();

    EntityBuilder entity(const QString& name);

    // Adds the entity of an entity class: T::entityName, T::describe(EntityBuilder&), made as T.
    template <typename T>
    ModelBuilder& add()
    {
        EntityBuilder e = entity(QString::fromUtf8(T::entityName));
        T::describe(e);
        e.factory([] { return std::make_shared<T>(); });
        return *this;
    }

    // Resolves destinations and inverses; an inconsistent model is an error naming what is wrong.
    Result<std::shared_ptr<const Model>> build();

private:
    std::unique_ptr<Model> model_;
};

} // namespace store
