/*
 * Gives a record its in-memory behaviour: attribute values, links to other records, and the steps
 * that keep both ends of a relationship in agreement. Reads go to the object's own storage first
 * and ask the context's store for what is missing, such as lazy attributes, link targets or
 * to-many sets. Writes check their arguments, record the old state for undo, change memory and
 * then mark the object as updated, so that the store knows there is something to save. Links are
 * kept as record IDs, and an object pointer beside an ID is only a cache that counts while the two
 * match. Misuse is logged and answered with an empty result.
 */
#include "store/persistence/ManagedObject.h"

#include "platform/MainThread.h"
#include "store/persistence/ContextStore.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/UndoManager.h"

#include <QtCore/QDebug>

#include <new>

namespace store {

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

// The block comes from raw operator new, so the smart pointers in it must be destroyed by hand
// before the memory is released. The plain integer IDs need no such step.
ManagedObject::Links::~Links()
{
    if (!block_)
        return;
    for (quint32 i = 0; i < block_->targets; ++i)
        targets()[i].~shared_ptr();
    for (quint32 i = 0; i < block_->toManys; ++i)
        sets()[i].~unique_ptr();
    ::operator delete(block_);
}

// Lays out one block as header, to-one IDs, held target pointers and to-many sets. With three
// to-one relationships, two of them held, and one to-many, that is 8 + 24 + 32 + 8 = 72 bytes.
// Call it once per object, because it overwrites block_ without releasing an earlier block.
void ManagedObject::Links::allocate(const EntityDescription& e)
{
    Header header;
    header.toOnes = quint32(e.toOneRelationships().size());
    header.targets = quint16(e.heldToOneCount());
    header.toManys = quint16(e.toManyRelationships().size());
    // An entity without relationships gets no block at all, which is why the destructor tests
    // block_ first.
    if (!header.toOnes && !header.toManys)
        return;
    // With every part a multiple of eight bytes, the arrays can follow each other without padding,
    // and the sum below is the exact size.
    static_assert(sizeof(Header) == sizeof(qint64) && sizeof(std::shared_ptr<ManagedObject>) == 2 * sizeof(qint64)
                  && sizeof(std::unique_ptr<IdSet>) == sizeof(qint64));
    const size_t bytes = sizeof(Header) + header.toOnes * sizeof(qint64)
                         + header.targets * sizeof(std::shared_ptr<ManagedObject>)
                         + header.toManys * sizeof(std::unique_ptr<IdSet>);
    // Each element has to be constructed in place before anything assigns to it or the destructor
    // walks over it. ID 0 stands for "no target".
    block_ = new (::operator new(bytes)) Header(header);
    for (quint32 i = 0; i < header.toOnes; ++i)
        new (&ids()[i]) qint64(0);
    for (quint32 i = 0; i < header.targets; ++i)
        new (&targets()[i]) std::shared_ptr<ManagedObject>();
    for (quint32 i = 0; i < header.toManys; ++i)
        new (&sets()[i]) std::unique_ptr<IdSet>();
}

// Answers from memory alone. A held pointer whose ID differs from the linked ID is stale and is
// treated as absent.
ManagedObject* ManagedObject::heldTarget(const RelationshipDescription& r) const
{
    const std::shared_ptr<ManagedObject>* target = links_.target(r);
    return target && *target && (*target)->id_ == links_.id(r.slot) ? target->get() : nullptr;
}

void ManagedObject::setUpStorage(const EntityDescription& e, bool inserted)
{
    // An inserted object's sets are made when first changed: a null one reads as empty.
    links_.allocate(e);
    // A lazy value read later lands in its own slot, so reading it moves no other value.
    if (!inserted)
        for (const AttributeDescription& a : e.attributes())
            if (a.options.lazy)
                values_.slot(a.index);
}

// setValue calls this last, when the value, the unsaved state and the look-ups already agree. Here
// it does nothing.
void ManagedObject::didChangeValue(const AttributeDescription&) {}

static void programmingError(const QString& message)
{
    qWarning().noquote() << "store:" << message;
}

// Returns a reference into the object's storage, or to a shared null when the index is out of
// range. A lazy attribute is read in first, so this const call may query the store.
const Value& ManagedObject::storedValue(int attributeIndex) const
{
    if (!entity_ || attributeIndex < 0 || size_t(attributeIndex) >= entity_->attributes().size()) {
        programmingError(QStringLiteral("attribute index %1 out of range for %2").arg(attributeIndex).arg(entity_ ? entity_->name() : QString()));
        return AttributeValues::null();
    }
    if (entity_->attributes()[size_t(attributeIndex)].options.lazy)
        ensureLazyLoaded();
    return values_.at(attributeIndex);
}

Value ManagedObject::value(int attributeIndex) const
{
    return storedValue(attributeIndex);
}

Value ManagedObject::value(QStringView name) const
{
    int index = entity_ ? entity_->attributeIndex(name) : -1;
    if (index < 0) {
        programmingError(QStringLiteral("no attribute \"%1\" in %2").arg(name.toString(), entity_ ? entity_->name() : QString()));
        return Value();
    }
    return value(index);
}

// Fits a value to an attribute's type, or returns nullopt when it cannot. Numeric kinds convert
// among each other, so an integer 3 set on a Double attribute is stored as 3.0. String, Date and
// Binary accept only their own kind, so a number is never turned into text.
static std::optional<Value> coerce(const Value& v, AttributeType type)
{
    // Null is accepted for every type; it means the attribute has no value.
    if (v.isNull())
        return v;
    switch (type) {
    case AttributeType::String:
        if (v.kind() == Value::Kind::String)
            return v;
        break;
    case AttributeType::Int64:
        if (v.isNumeric())
            return Value(v.toInt());
        break;
    case AttributeType::Double:
        if (v.isNumeric())
            return Value(v.toDouble());
        break;
    case AttributeType::Bool:
        if (v.isNumeric())
            return Value(v.toBool());
        break;
    case AttributeType::Date:
        if (v.kind() == Value::Kind::Date)
            return v;
        break;
    case AttributeType::Binary:
        if (v.kind() == Value::Kind::Binary)
            return v;
        break;
    }
    return std::nullopt;
}

// The order matters: convert, compare with the current value, record undo, store, mark as updated,
// then refresh the look-ups. A value that cannot be converted leaves the object untouched.
void ManagedObject::setValue(int attributeIndex, const Value& newValue)
{
    QV_ASSERT_MAIN_THREAD();
    if (!entity_ || attributeIndex < 0 || size_t(attributeIndex) >= entity_->attributes().size()) {
        programmingError(QStringLiteral("attribute index %1 out of range").arg(attributeIndex));
        return;
    }
    const AttributeDescription& a = entity_->attributes()[size_t(attributeIndex)];
    auto v = coerce(newValue, a.type);
    if (!v) {
        programmingError(QStringLiteral("%1.%2 cannot hold %3").arg(entity_->name(), a.name, newValue.debugString()));
        return;
    }
    // The stored lazy value must be in memory before the comparison below, or an unread value
    // would be compared, and recorded for undo, as if it were null. Other values go through the
    // context's pool of short texts instead.
    if (a.options.lazy)
        ensureLazyLoaded();
    else if (context_)
        context_->d_->texts.share(*v);
    // The comparison uses the converted value, so setting an equal one leaves no undo step and
    // does not make the object unsaved.
    const Value& current = values_.at(attributeIndex);
    if (current == *v)
        return;
    // Undo has to be recorded before the store: current refers to the slot about to be
    // overwritten, and *v is moved from on the next step.
    if (UndoManager* undo = undoRecorder())
        undo->recordAttribute(*this, attributeIndex, current, *v);
    values_.set(attributeIndex, std::move(*v));
    markUpdated();
    // Comes after markUpdated because the look-ups by value cover unsaved objects, which this one
    // has just become.
    if (context_)
        context_->d_->valueDidChange(*this, attributeIndex);
    didChangeValue(a);
}

void ManagedObject::setValue(QStringView name, const Value& newValue)
{
    QV_ASSERT_MAIN_THREAD();
    int index = entity_ ? entity_->attributeIndex(name) : -1;
    if (index < 0) {
        programmingError(QStringLiteral("no attribute \"%1\" in %2").arg(name.toString(), entity_ ? entity_->name() : QString()));
        return;
    }
    setValue(index, newValue);
}

QString ManagedObject::stringValue(QStringView name) const
{
    return value(name).toString();
}

// Returns nullopt for a value that is not numeric, so callers can tell a missing number from 0.
std::optional<qint64> ManagedObject::intValue(QStringView name) const
{
    Value v = value(name);
    if (!v.isNumeric())
        return std::nullopt;
    return v.toInt();
}

std::optional<double> ManagedObject::doubleValue(QStringView name) const
{
    return value(name).toOptionalDouble();
}

bool ManagedObject::boolValue(QStringView name) const
{
    return value(name).toBool();
}

std::optional<Timestamp> ManagedObject::dateValue(QStringView name) const
{
    return value(name).toTimestamp();
}

QByteArray ManagedObject::binaryValue(QStringView name) const
{
    return value(name).toByteArray();
}

// One load serves the whole object, not a single attribute, and the LazyLoaded bit keeps later
// reads from repeating it. The const_cast is there because filling in stored values does not
// change the record as callers see it.
void ManagedObject::ensureLazyLoaded() const
{
    if ((state_ & LazyLoaded) || !context_)
        return;
    auto r = context_->d_->loadLazy(const_cast<ManagedObject&>(*this));
    if (!r)
        programmingError(r.error().message);
}

// The Deleted test is needed because becameUpdated would bring a deleted object back into the set
// of records to save.
void ManagedObject::markUpdated()
{
    QV_ASSERT_MAIN_THREAD();
    // A deleted object stays deleted; only an undo brings it back.
    if (!context_ || (state_ & Deleted))
        return;
    context_->d_->becameUpdated(*this);
}

// --- relationships ---------------------------------------------------------------------------

std::shared_ptr<ManagedObject> ManagedObject::self() const
{
    // The registry holds weak pointers by ID, so the result may be null or another object.
    // Comparing addresses makes sure the shared pointer handed out owns this very object.
    auto shared = context_ ? context_->d_->registeredObject(*entity_, id_) : nullptr;
    if (shared.get() != this) {
        programmingError(QStringLiteral("%1 %2 is not in its context").arg(entity_ ? entity_->name() : QString()).arg(id_));
        return nullptr;
    }
    return shared;
}

// Null when there is no context or the undo manager is not registering, so callers can record with
// a single test.
UndoManager* ManagedObject::undoRecorder() const
{
    return context_ && context_->undo_->isRegistering() ? context_->undo_.get() : nullptr;
}

// Changes one side of a link only. The caller must update the inverse side and call markUpdated on
// the object.
void ManagedObject::setToOneRaw(const RelationshipDescription& r, qint64 id, ManagedObject* target)
{
    qint64& linked = links_.id(r.slot);
    if (linked != id)
        if (UndoManager* undo = undoRecorder())
            undo->recordToOne(*this, r.slot, linked, id);
    linked = id;
    // The cached pointer is replaced together with the ID, so it cannot go on naming the former
    // target. If self() yields null, resolveToOne loads the target by ID later.
    if (std::shared_ptr<ManagedObject>* held = links_.target(r))
        *held = target ? target->self() : nullptr;
}

// Follows a link to a usable object: from the held pointer if its ID matches, else through the
// store. A deleted target reads as null although the ID stays in the slot.
std::shared_ptr<ManagedObject> ManagedObject::resolveToOne(const RelationshipDescription& r) const
{
    qint64 id = links_.id(r.slot);
    if (!id || !context_)
        return nullptr;
    std::shared_ptr<ManagedObject>* held = links_.target(r);
    // A matching held object settles the answer even when it is deleted or has left its context;
    // the store is not asked again.
    if (held && *held && (*held)->id_ == id)
        return (*held)->isDeleted() || !(*held)->context_ ? nullptr : *held;
    auto loaded = context_->d_->load(*r.destination, id);
    if (!loaded) {
        programmingError(loaded.error().message);
        return nullptr;
    }
    auto target = loaded.value();
    if (!target || target->isDeleted())
        return nullptr;
    // Holding the target keeps it alive and spares the next look-up. Relationships without a held
    // slot go through the store each time.
    if (held)
        *held = target;
    return target;
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(QStringView name) const
{
    const RelationshipDescription* r = entity_ ? entity_->relationship(name) : nullptr;
    if (!r || r->toMany) {
        programmingError(QStringLiteral("no to-one relationship \"%1\" in %2").arg(name.toString(), entity_ ? entity_->name() : QString()));
        return nullptr;
    }
    return resolveToOne(*r);
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(const RelationshipDescription& relationship) const
{
    // A slot number has meaning only in the layout of its own entity, so a description from
    // another entity must be refused before it is used.
    if (relationship.owner != entity_ || relationship.toMany) {
        programmingError(QStringLiteral("%1 is no to-one relationship of %2").arg(relationship.name, entity_ ? entity_->name() : QString()));
        return nullptr;
    }
    return resolveToOne(relationship);
}

// Has three outcomes and never loads. A pointer is the target, nullptr means there is no usable
// target, and nullopt means memory cannot tell (or the relationship is wrong), so the caller must
// resolve it another way.
std::optional<ManagedObject*> ManagedObject::heldToOne(const RelationshipDescription& relationship) const
{
    if (relationship.owner != entity_ || relationship.toMany) {
        programmingError(QStringLiteral("%1 is no to-one relationship of %2").arg(relationship.name, entity_ ? entity_->name() : QString()));
        return std::nullopt;
    }
    if (!links_.id(relationship.slot) || !context_)
        return nullptr;
    ManagedObject* target = heldTarget(relationship);
    if (!target)
        return std::nullopt;
    return target->isDeleted() || !target->context_ ? nullptr : target;
}

// A null target clears the link. Any other target must be of the exact destination entity, in the
// same context and not deleted, since the link is stored as a bare ID that is looked up there.
void ManagedObject::setToOne(QStringView name, const std::shared_ptr<ManagedObject>& target)
{
    QV_ASSERT_MAIN_THREAD();
    const RelationshipDescription* r = entity_ ? entity_->relationship(name) : nullptr;
    if (!r || r->toMany) {
        programmingError(QStringLiteral("no to-one relationship \"%1\" in %2").arg(name.toString(), entity_ ? entity_->name() : QString()));
        return;
    }
    if (target && (&target->entity() != r->destination || target->context_ != context_ || target->isDeleted())) {
        programmingError(QStringLiteral("%1.%2 cannot link to that object").arg(entity_->name(), r->name));
        return;
    }
    if (!context_)
        return;
    linkToOne(*r, target.get());
}

// Moves a to-one link and repairs every other object involved. If record 5 moves from target 2 to
// target 3 and the inverse is to-many, 5 leaves the set of 2, joins the set of 3, and the slot of
// 5 becomes 3. The touched objects are each marked as updated. The object must have a context,
// which is used unchecked here.
void ManagedObject::linkToOne(const RelationshipDescription& r, ManagedObject* target)
{
    qint64 oldID = links_.id(r.slot);
    qint64 newID = target ? target->id_ : 0;
    if (oldID == newID)
        return;
    if (const RelationshipDescription* inv = r.inverse) {
        if (oldID) {
            // The former target may not be in memory, so it is loaded to drop its reference. If it
            // is gone or deleted there is nothing to repair.
            auto old = context_->d_->load(*r.destination, oldID);
            if (old && old.value() && !old.value()->isDeleted()) {
                ManagedObject& o = *old.value();
                if (inv->toMany) {
                    o.toManyRemove(*inv, id_);
                    o.markUpdated();
                } else if (o.links_.id(inv->slot) == id_) {
                    // Cleared only while the old target still points back here; a link it has
                    // since made to another record must survive.
                    o.setToOneRaw(*inv, 0, nullptr);
                    o.markUpdated();
                }
            }
        }
        if (target) {
            if (inv->toMany) {
                target->toManyInsert(*inv, id_);
            } else {
                // In a one-to-one relationship the new target may already have a partner. If 3 was
                // linked to 7 and now gets 5, record 7 loses its link, or two records would claim
                // the same target.
                qint64 previous = target->links_.id(inv->slot);
                if (previous && previous != id_) {
                    auto p = context_->d_->load(*entity_, previous);
                    if (p && p.value()) {
                        p.value()->setToOneRaw(r, 0, nullptr);
                        p.value()->markUpdated();
                    }
                }
                target->setToOneRaw(*inv, id_, this);
            }
            target->markUpdated();
        }
    }
    setToOneRaw(r, newID, target);
    markUpdated();
}

// Creates the set on first use and fills it from the store, except for an inserted object, which
// has no saved members to read. Later calls return the same set with its unsaved changes.
IdSet& ManagedObject::toManySet(const RelationshipDescription& r) const
{
    std::unique_ptr<IdSet>& set = links_.set(r.slot);
    if (!set) {
        set = std::make_unique<IdSet>();
        if (context_ && !isInserted()) {
            auto loaded = context_->d_->loadToMany(*this, r, *set);
            if (!loaded)
                programmingError(loaded.error().message);
        }
    }
    return *set;
}

// Fetching the set first applies the change to the full membership. An ID already present returns
// before undo is recorded, so undoing cannot remove a member that was there beforehand.
void ManagedObject::toManyInsert(const RelationshipDescription& r, qint64 id)
{
    IdSet& set = toManySet(r);
    if (set.contains(id))
        return;
    if (UndoManager* undo = undoRecorder())
        undo->recordToMany(*this, r.slot, id, true);
    set.insert(id);
}

void ManagedObject::toManyRemove(const RelationshipDescription& r, qint64 id)
{
    IdSet& set = toManySet(r);
    if (!set.contains(id))
        return;
    if (UndoManager* undo = undoRecorder())
        undo->recordToMany(*this, r.slot, id, false);
    // Removal may reorder the rest: taking 4 out of 4, 7, 9 leaves 9, 7.
    set.remove(id);
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(QStringView name) const
{
    const RelationshipDescription* r = entity_ ? entity_->relationship(name) : nullptr;
    if (!r || !r->toMany) {
        programmingError(QStringLiteral("no to-many relationship \"%1\" in %2").arg(name.toString(), entity_ ? entity_->name() : QString()));
        return {};
    }
    return toMany(*r);
}

// Loads the members one by one in set order. Deleted members and those that fail to load are
// skipped, so the result can be shorter than the set.
std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(const RelationshipDescription& relationship) const
{
    std::vector<std::shared_ptr<ManagedObject>> out;
    if (relationship.owner != entity_ || !relationship.toMany) {
        programmingError(QStringLiteral("%1 is no to-many relationship of %2").arg(relationship.name, entity_ ? entity_->name() : QString()));
        return out;
    }
    if (!context_)
        return out;
    const IdSet& set = toManySet(relationship);
    out.reserve(set.size());
    for (qint64 id : set.ids()) {
        auto o = context_->d_->load(*relationship.destination, id);
        if (o && o.value() && !o.value()->isDeleted())
            out.push_back(o.value());
    }
    return out;
}

// The variant of toMany that never reads from the file. True means out is the complete answer;
// false leaves out empty, and the caller has to load the members.
bool ManagedObject::loadedToMany(const RelationshipDescription& relationship,
                                 std::vector<std::shared_ptr<ManagedObject>>& out) const
{
    out.clear();
    if (relationship.owner != entity_ || !relationship.toMany) {
        programmingError(QStringLiteral("%1 is no to-many relationship of %2").arg(relationship.name, entity_ ? entity_->name() : QString()));
        return false;
    }
    if (!context_)
        return true;
    const IdSet* set = links_.set(relationship.slot).get();
    if (!set)
        return isInserted(); // an inserted object's set starts empty; another one is read from the file
    out.reserve(set->size());
    const auto& registered = context_->d_->state(*relationship.destination).registered;
    for (qint64 id : set->ids()) {
        const auto it = registered.constFind(id);
        std::shared_ptr<ManagedObject> member = it == registered.cend() ? nullptr : it.value().lock();
        // One member missing from memory voids the whole answer, so that a partial list is not
        // taken for a full one.
        if (!member) {
            out.clear();
            return false;
        }
        if (!member->isDeleted())
            out.push_back(std::move(member));
    }
    return true;
}

// Counts the objects toMany returns, not the IDs in the set, so deleted members are left out and
// the members get loaded.
qsizetype ManagedObject::toManyCount(QStringView name) const
{
    return qsizetype(toMany(name).size());
}

// With an inverse, the change is made from the target's to-one side: linkToOne takes it away from
// its former owner and inserts it into this set. Without one, only this set changes.
void ManagedObject::addToManyLinked(const RelationshipDescription& r, ManagedObject* target)
{
    if (r.inverse) {
        target->linkToOne(*r.inverse, this);
    } else {
        toManyInsert(r, target->id_);
        markUpdated();
    }
}

void ManagedObject::removeToManyLinked(const RelationshipDescription& r, ManagedObject* target)
{
    if (r.inverse) {
        // A target that belongs to another owner is left alone; clearing its link would detach it
        // from the wrong record.
        if (target->links_.id(r.inverse->slot) == id_)
            target->linkToOne(*r.inverse, nullptr);
    } else if (toManySet(r).contains(target->id_)) {
        toManyRemove(r, target->id_);
        markUpdated();
    }
}

void ManagedObject::addToMany(QStringView name, const std::shared_ptr<ManagedObject>& target)
{
    QV_ASSERT_MAIN_THREAD();
    const RelationshipDescription* r = entity_ ? entity_->relationship(name) : nullptr;
    // A null target is refused too, unlike in setToOne, where it means "clear".
    if (!r || !r->toMany || !target || &target->entity() != r->destination || target->context_ != context_
        || target->isDeleted()) {
        programmingError(QStringLiteral("cannot add to \"%1\" of %2").arg(name.toString(), entity_ ? entity_->name() : QString()));
        return;
    }
    if (context_)
        addToManyLinked(*r, target.get());
}

void ManagedObject::removeToMany(QStringView name, const std::shared_ptr<ManagedObject>& target)
{
    QV_ASSERT_MAIN_THREAD();
    const RelationshipDescription* r = entity_ ? entity_->relationship(name) : nullptr;
    if (!r || !r->toMany || !target) {
        programmingError(QStringLiteral("cannot remove from \"%1\" of %2").arg(name.toString(), entity_ ? entity_->name() : QString()));
        return;
    }
    if (context_)
        removeToManyLinked(*r, target.get());
}

// Walks to-one hops up to the last part, which may be an attribute or a to-one relationship. For
// "payer.payerEmail" the dot is at 5, so "payer" is resolved, start becomes 6, and "payerEmail" is
// read from the target. An unknown name, a to-many part or a missing target gives a null value.
Value ManagedObject::valueForKeyPath(QStringView keyPath) const
{
    const ManagedObject* current = this;
    std::shared_ptr<ManagedObject> hold;
    qsizetype start = 0;
    while (true) {
        qsizetype dot = keyPath.indexOf(QLatin1Char('.'), start);
        QStringView part = dot < 0 ? keyPath.mid(start) : keyPath.mid(start, dot - start);
        const EntityDescription& e = *current->entity_;
        if (dot < 0) {
            int index = e.attributeIndex(part);
            if (index >= 0)
                return current->value(index);
            const RelationshipDescription* r = e.relationship(part);
            if (!r || r->toMany)
                return Value();
            auto target = current->resolveToOne(*r);
            // A path that ends on a relationship yields the target's record ID, not the object.
            return target ? Value(target->id_) : Value();
        }
        const RelationshipDescription* r = e.relationship(part);
        if (!r || r->toMany)
            return Value();
        // hold keeps the object behind current alive between hops. The call finishes before the
        // assignment releases the previous object, so current stays valid while it is being used.
        hold = current->resolveToOne(*r);
        if (!hold)
            return Value();
        current = hold.get();
        start = dot + 1;
    }
}

} // namespace store
