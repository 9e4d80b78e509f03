#pragma once
// One record of the store, owned by a ManagedObjectContext (main thread only).
//
// Values are kept per attribute; typed accessors read them. Relationship setters keep the inverse
// relationship in step (setting a payer's transaction also sets the transaction's payer and takes it
// away from the payer it had). Entity classes derive from this class (see Model.h).
// An object stays usable while it is held; after its deletion was saved, or when its context is gone,
// it is detached (context() is null) and its relationships read as empty.

#include "store/persistence/AttributeValues.h"
#include "store/persistence/Model.h"
#include "store/persistence/Value.h"

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace store {

class ManagedObjectContext;
class IdSet;
class UndoManager;

class ManagedObject {
public:
    ManagedObject();
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    // The record's row id: assigned at insertion and kept for the record's life.
    qint64 objectID() const { return id_; }
    ManagedObjectContext* context() const { return context_; }

    bool isInserted() const { return state_ & Inserted; }
    bool isUpdated() const { return state_ & Updated; }
    bool isDeleted() const { return state_ & Deleted; }

    // Attributes. An unknown name is a programming error (logged) and reads as null.
    Value value(QStringView name) const;
    Value value(int attributeIndex) const;
    // The stored value itself, without a copy, for loops over many objects: valid until a value of
    // this object changes or the object is released. An index out of range reads as null.
    const Value& storedValue(int attributeIndex) const;
    void setValue(QStringView name, const Value& value);
    void setValue(int attributeIndex, const Value& value);

    QString stringValue(QStringView name) const;              // empty when null
    std::optional<qint64> intValue(QStringView name) const;
    std::optional<double> doubleValue(QStringView name) const;
    bool boolValue(QStringView name) const;                   // false when null
    std::optional<Timestamp> dateValue(QStringView name) const;
    QByteArray binaryValue(QStringView name) const;

    // To-one relationships.
    std::shared_ptr<ManagedObject> toOne(QStringView name) const;
    template <typename T>
    std::shared_ptr<T> toOne(QStringView name) const
    {
        return std::dynamic_pointer_cast<T>(toOne(name));
    }
    void setToOne(QStringView name, const std::shared_ptr<ManagedObject>& target);
    // The same reads by a relationship of this object's entity, without a look-up by name.
    std::shared_ptr<ManagedObject> toOne(const RelationshipDescription& relationship) const;
    std::vector<std::shared_ptr<ManagedObject>> toMany(const RelationshipDescription& relationship) const;
    // The target of a to-one link that this object holds itself, without taking a reference (no
    // atomic count, so loops over many objects keep their memory reads overlapped): valid while this
    // object holds it. Null for an empty link; nothing when the link does not hold its target or
    // has not read it yet (then toOne() answers).
    std::optional<ManagedObject*> heldToOne(const RelationshipDescription& relationship) const;
    // The ID a to-one link of this object's entity holds (0: none), without reading its target; a
    // deleted object keeps its links, though toOne() answers null for a deleted target.
    qint64 linkedID(const RelationshipDescription& relationship) const
    {
        return relationship.owner == entity_ && !relationship.toMany ? toOneID(relationship.slot) : 0;
    }
    // The members of a to-many set as toMany() gives them, when the set and every member are in
    // memory; false (and nothing read from the file) otherwise. It changes nothing, so other threads
    // may call it while the owning thread neither reads from the file nor inserts.
    bool loadedToMany(const RelationshipDescription& relationship, std::vector<std::shared_ptr<ManagedObject>>& out) const;

    // To-many relationships (unordered sets; the order is stable while the set is unchanged).
    std::vector<std::shared_ptr<ManagedObject>> toMany(QStringView name) const;
    template <typename T>
    std::vector<std::shared_ptr<T>> toMany(QStringView name) const
    {
        std::vector<std::shared_ptr<T>> out;
        for (auto& o : toMany(name))
            if (auto t = std::dynamic_pointer_cast<T>(o))
                out.push_back(std::move(t));
        return out;
    }
    qsizetype toManyCount(QStringView name) const;
    void addToMany(QStringView name, const std::shared_ptr<ManagedObject>& target);
    void removeToMany(QStringView name, const std::shared_ptr<ManagedObject>& target);

    // Follows to-one relationships: "payer.payerName.firstName". Null when a link is empty or a name
    // unknown. A path ending in a to-one relationship gives the target's objectID (null without one).
    Value valueForKeyPath(QStringView keyPath) const;

protected:
    // Called after an attribute changed through setValue (not while loading). Derived values
    // (a date's month, a name's short form) are kept in step here.
    virtual void didChangeValue(const AttributeDescription& attribute);

private:
    friend class ManagedObjectContext;
    friend class ContextStore;
    friend class UndoManager;
    enum State : quint8 { Inserted = 1, Updated = 2, Deleted = 4, LazyLoaded = 8 };

    // Raw links, without inverse maintenance: used by the context.
    qint64 toOneID(int slot) const { return links_.id(slot); }
    void setToOneRaw(const RelationshipDescription& r, qint64 id, ManagedObject* target);
    std::shared_ptr<ManagedObject> resolveToOne(const RelationshipDescription& r) const;
    IdSet& toManySet(const RelationshipDescription& r) const; // loads when needed
    // Membership changes of a to-many set, registered for undo while an edit is open.
    void toManyInsert(const RelationshipDescription& r, qint64 id);
    void toManyRemove(const RelationshipDescription& r, qint64 id);
    UndoManager* undoRecorder() const;
    // The shared pointer of an object in a context, from the context's identity map (objects are
    // many; a pointer to themselves in each would cost more than the look-up).
    std::shared_ptr<ManagedObject> self() const;
    void linkToOne(const RelationshipDescription& r, ManagedObject* target); // with inverses
    void addToManyLinked(const RelationshipDescription& r, ManagedObject* target);
    void removeToManyLinked(const RelationshipDescription& r, ManagedObject* target);
    void markUpdated();
    void ensureLazyLoaded() const;

    // Sizes the links and sets for the entity (a record has millions of siblings: no spare room).
    void setUpStorage(const EntityDescription& e, bool inserted);

    // The links of an object in one block sized for its entity (a record has millions of siblings):
    // the to-one IDs (0: no target), the targets of the to-one links that hold theirs (null until
    // resolved), the to-many sets (null while not read; an inserted object's null set is empty).
    class Links {
    public:
        Links() = default;
        ~Links();
        Links(const Links&) = delete;
        Links& operator=(const Links&) = delete;
        void allocate(const EntityDescription& e);
        qint64& id(int slot) const { return ids()[slot]; }
        // Null for a link that does not hold its target.
        std::shared_ptr<ManagedObject>* target(const RelationshipDescription& r) const
        {
            return r.heldSlot < 0 ? nullptr : &targets()[r.heldSlot];
        }
        std::unique_ptr<IdSet>& set(int slot) const { return sets()[slot]; }

    private:
        struct Header {
            quint32 toOnes = 0;
            quint16 targets = 0;
            quint16 toManys = 0;
        };
        qint64* ids() const { return reinterpret_cast<qint64*>(block_ + 1); }
        std::shared_ptr<ManagedObject>* targets() const
        {
            return reinterpret_cast<std::shared_ptr<ManagedObject>*>(ids() + block_->toOnes);
        }
        std::unique_ptr<IdSet>* sets() const
        {
            return reinterpret_cast<std::unique_ptr<IdSet>*>(targets() + block_->targets);
        }
        Header* block_ = nullptr;
    };
    // The held target of a link when it is the one the link names.
    ManagedObject* heldTarget(const RelationshipDescription& r) const;

    ManagedObjectContext* context_ = nullptr;
    const EntityDescription* entity_ = nullptr;
    qint64 id_ = 0;
    mutable AttributeValues values_;
    Links links_;
    mutable quint8 state_ = 0;
};

} // namespace store
