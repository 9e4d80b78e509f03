/*
 * Collects the changes made during an edit into a group of steps, and replays such groups
 * backwards or forwards to undo and redo them. UndoableEdit opens and closes edits through a depth
 * counter. While one is open, the record methods append steps to open_; closing the outermost edit
 * prunes that group, then pushes it on the undo stack or merges it into the group on top. undo()
 * and redo() move a group between the stacks and run its steps through apply(), which reports the
 * touched objects. Code that changes the stacks must also keep lastKey_ and referencedValid_ in
 * step.
 */
#include "store/persistence/UndoManager.h"

#include "platform/MainThread.h"
#include "store/persistence/ContextStore.h"
#include "store/persistence/IdSet.h"
#include "store/persistence/ManagedObjectContext.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace store {

UndoManager::UndoManager(ContextStore& context) : d_(context) {}

UndoManager::~UndoManager() = default;

QString UndoManager::undoActionName() const
{
    QV_ASSERT_MAIN_THREAD();
    return undoStack_.empty() ? QString() : undoStack_.back().actionName;
}

QString UndoManager::redoActionName() const
{
    QV_ASSERT_MAIN_THREAD();
    return redoStack_.empty() ? QString() : redoStack_.back().actionName;
}

QString UndoManager::undoMenuItemTitle() const
{
    QV_ASSERT_MAIN_THREAD();
    const QString name = undoActionName();
    return name.isEmpty() ? QCoreApplication::translate("UndoManager", "Undo")
                          : QCoreApplication::translate("UndoManager", "Undo %1").arg(name);
}

QString UndoManager::redoMenuItemTitle() const
{
    QV_ASSERT_MAIN_THREAD();
    const QString name = redoActionName();
    return name.isEmpty() ? QCoreApplication::translate("UndoManager", "Redo")
                          : QCoreApplication::translate("UndoManager", "Redo %1").arg(name);
}

// Replaces the open group's name, even one given when the edit began. Without an open edit the
// call has no effect, so groups already on a stack keep their names.
void UndoManager::setActionName(const QString& name)
{
    QV_ASSERT_MAIN_THREAD();
    if (depth_ > 0)
        open_.actionName = name;
}

// An open edit is left alone: its steps sit in open_ and can still become the first group on the
// emptied undo stack.
void UndoManager::removeAllActions()
{
    QV_ASSERT_MAIN_THREAD();
    const bool had = hasActions();
    undoStack_.clear();
    redoStack_.clear();
    lastKey_.clear();
    referencedValid_ = false;
    if (had)
        emit stateChanged();
}

// --- groups ------------------------------------------------------------------------------------

void UndoManager::beginEdit(const QString& actionName, const QString& coalescingKey)
{
    QV_ASSERT_MAIN_THREAD();
    // Only the outermost edit starts a group and sets its coalescing key. A nested edit's key is
    // ignored, and its name is used only if the group has none yet.
    if (depth_++ == 0) {
        open_ = Group{actionName, coalescingKey, {}};
        openIndex_.clear();
    } else if (open_.actionName.isEmpty()) {
        open_.actionName = actionName;
    }
}

// Folds next into the group on top of the undo stack, which keeps its own name. A value changed
// from A to B there and from B to C in next ends as one step from A to C.
void UndoManager::merge(Group& into, Group&& next)
{
    // With an insertion or deletion in next, its steps are appended unfolded. Folding would move a
    // later value into an earlier step, ahead of the insertion or deletion it was recorded around.
    const bool structural = std::any_of(next.steps.begin(), next.steps.end(), [](const Step& s) {
        return s.kind == Step::Kind::Insert || s.kind == Step::Kind::Delete;
    });
    for (Step& s : next.steps) {
        if (!structural && (s.kind == Step::Kind::Attribute || s.kind == Step::Kind::ToOne)) {
            // Searched from the end, so that the latest step for the same value takes over the new
            // "after".
            auto same = std::find_if(into.steps.rbegin(), into.steps.rend(), [&](const Step& t) {
                return t.kind == s.kind && t.index == s.index && t.object == s.object;
            });
            if (same != into.steps.rend()) {
                same->after = std::move(s.after);
                same->afterID = s.afterID;
                continue;
            }
        }
        into.steps.push_back(std::move(s));
    }
}

void UndoManager::endEdit()
{
    QV_ASSERT_MAIN_THREAD();
    // The depth is tested before it is decremented, so a call without an open edit cannot make it
    // negative.
    if (depth_ == 0 || --depth_ > 0)
        return;
    Group group = std::move(open_);
    open_ = Group{};
    openIndex_.clear();
    // Pruning comes before the redo stack is cleared: an edit that changed nothing in the end must
    // not cost the user the redo history.
    dropNetZeroSteps(group);
    if (group.steps.empty())
        return;
    redoStack_.clear();
    if (!group.coalescingKey.isEmpty() && group.coalescingKey == lastKey_ && !undoStack_.empty())
        merge(undoStack_.back(), std::move(group));
    else
        undoStack_.push_back(std::move(group));
    // After a push or a merge this is the key of the group on top. An empty key never matches
    // above, so edits without one stay separate.
    lastKey_ = undoStack_.back().coalescingKey;
    referencedValid_ = false;
    emit stateChanged();
}

// What the group left as it was: values set and set back, and records inserted and deleted again
// within it (a new folder whose editor was cancelled) with the links made to them meanwhile.
void UndoManager::dropNetZeroSteps(Group& group)
{
    // An insertion must come before the deletion in step order to count. A record that existed
    // before the edit and was deleted in it is not transient, and its steps stay.
    std::unordered_set<const ManagedObject*> inserted, transient;
    for (const Step& s : group.steps) {
        if (s.kind == Step::Kind::Insert)
            inserted.insert(s.object.get());
        else if (s.kind == Step::Kind::Delete && inserted.count(s.object.get()))
            transient.insert(s.object.get());
    }
    // A survivor's to-one link to such a record was set and cleared within the group: that step
    // already reads as no change. Its to-many sets gained and lost the record: both steps go.
    const auto namesTransient = [&](const Step& s) {
        if (transient.empty())
            return false;
        if (transient.count(s.object.get()))
            return true;
        if (s.kind != Step::Kind::ToManyAdd && s.kind != Step::Kind::ToManyRemove)
            return false;
        // The step holds only the member's ID, so the relationship's destination entity is
        // compared too; an equal ID in another entity is no match.
        const EntityDescription* d = s.object->entity().toManyRelationships()[size_t(s.index)]->destination;
        return std::any_of(transient.begin(), transient.end(),
                           [&](const ManagedObject* o) { return &o->entity() == d && o->objectID() == s.beforeID; });
    };
    std::erase_if(group.steps, [&](const Step& s) {
        return (s.kind == Step::Kind::Attribute && s.before == s.after) || (s.kind == Step::Kind::ToOne && s.beforeID == s.afterID)
               || namesTransient(s);
    });
}

// --- recording ---------------------------------------------------------------------------------

void UndoManager::recordAttribute(ManagedObject& o, int index, const Value& before, const Value& after)
{
    QV_ASSERT_MAIN_THREAD();
    // The raw pointer in the key stays valid because the step stored with it owns the object. The
    // index stays right because steps are only appended while the group is open.
    const StepKey key{&o, int(Step::Kind::Attribute), index};
    if (auto it = openIndex_.find(key); it != openIndex_.end()) {
        // The first "before" is kept: changes from 1 to 2 and from 2 to 3 leave one step from 1 to
        // 3, at the place of the first change.
        open_.steps[it->second].after = after;
        return;
    }
    Step s;
    s.kind = Step::Kind::Attribute;
    s.index = index;
    s.object = o.self();
    s.before = before;
    s.after = after;
    open_.steps.push_back(std::move(s));
    openIndex_.emplace(key, open_.steps.size() - 1);
}

void UndoManager::recordToOne(ManagedObject& o, int slot, qint64 beforeID, qint64 afterID)
{
    QV_ASSERT_MAIN_THREAD();
    const StepKey key{&o, int(Step::Kind::ToOne), slot};
    if (auto it = openIndex_.find(key); it != openIndex_.end()) {
        open_.steps[it->second].afterID = afterID;
        return;
    }
    Step s;
    s.kind = Step::Kind::ToOne;
    s.index = slot;
    s.object = o.self();
    s.beforeID = beforeID;
    s.afterID = afterID;
    open_.steps.push_back(std::move(s));
    openIndex_.emplace(key, open_.steps.size() - 1);
}

// Not indexed like attributes and to-one links: additions and removals stay separate steps and are
// replayed in order.
void UndoManager::recordToMany(ManagedObject& o, int slot, qint64 member, bool added)
{
    QV_ASSERT_MAIN_THREAD();
    Step s;
    s.kind = added ? Step::Kind::ToManyAdd : Step::Kind::ToManyRemove;
    s.index = slot;
    s.object = o.self();
    s.beforeID = member;
    open_.steps.push_back(std::move(s));
}

void UndoManager::recordInsert(ManagedObject& o)
{
    QV_ASSERT_MAIN_THREAD();
    Step s;
    s.kind = Step::Kind::Insert;
    s.object = o.self();
    open_.steps.push_back(std::move(s));
}

void UndoManager::recordDelete(ManagedObject& o)
{
    QV_ASSERT_MAIN_THREAD();
    Step s;
    s.kind = Step::Kind::Delete;
    s.object = o.self();
    open_.steps.push_back(std::move(s));
}

void UndoManager::objectDeletedUnregistered(const ManagedObject& o)
{
    QV_ASSERT_MAIN_THREAD();
    if (!hasActions())
        return;
    // The set is built only when a deletion asks for it, and reused until a stack changes. Its raw
    // pointers are good that long because the steps own their objects.
    if (!referencedValid_) {
        referenced_.clear();
        for (const auto* stack : {&undoStack_, &redoStack_})
            for (const Group& g : *stack)
                for (const Step& s : g.steps)
                    referenced_.insert(s.object.get());
        referencedValid_ = true;
    }
    if (referenced_.count(&o))
        removeAllActions();
}

// What a deleted object needs to come back after its deletion was saved: its large values and the
// members of its to-many relationships, read while the record is still there.
void UndoManager::keepRestorable(ManagedObject& o)
{
    o.ensureLazyLoaded();
    // The sets are fetched only to have them in memory; the results are not needed here.
    for (const RelationshipDescription* r : o.entity().toManyRelationships())
        (void)o.toManySet(*r);
}

// --- undo and redo -----------------------------------------------------------------------------

bool UndoManager::undo()
{
    QV_ASSERT_MAIN_THREAD();
    // Refused during an open edit, whose steps were recorded on top of the current state, and
    // while another group is being applied.
    if (undoStack_.empty() || depth_ > 0 || applying_)
        return false;
    Group group = std::move(undoStack_.back());
    undoStack_.pop_back();
    // Listeners of changesApplied run inside this call, before the group is on the redo stack.
    // stateChanged follows once both stacks are up to date.
    apply(group, false);
    redoStack_.push_back(std::move(group));
    // Ends merging, so that typing after an undo starts its own group instead of joining an older
    // one with the same key.
    lastKey_.clear();
    referencedValid_ = false;
    emit stateChanged();
    return true;
}

bool UndoManager::redo()
{
    QV_ASSERT_MAIN_THREAD();
    if (redoStack_.empty() || depth_ > 0 || applying_)
        return false;
    Group group = std::move(redoStack_.back());
    redoStack_.pop_back();
    apply(group, true);
    undoStack_.push_back(std::move(group));
    lastKey_.clear();
    referencedValid_ = false;
    emit stateChanged();
    return true;
}

void UndoManager::apply(const Group& group, bool forward)
{
    QV_ASSERT_MAIN_THREAD();
    // Makes isRegistering() false, so that replayed changes are not taken for new edits.
    applying_ = true;
    std::vector<std::shared_ptr<ManagedObject>> touched;
    if (forward)
        for (const Step& s : group.steps)
            applyStep(s, true, touched);
    else
        for (auto it = group.steps.rbegin(); it != group.steps.rend(); ++it)
            applyStep(*it, false, touched);
    applying_ = false;

    ChangedObjects changes;
    std::unordered_set<const ManagedObject*> seen;
    for (auto& o : touched) {
        if (!seen.insert(o.get()).second)
            continue;
        // Sorted by the state after the whole group, not by step kind. An object that has left the
        // context, such as a new record whose insertion was undone, counts as deleted.
        if (!o->context_ || o->isDeleted())
            changes.deleted.push_back(o);
        else if (o->isInserted())
            changes.inserted.push_back(o);
        else
            changes.updated.push_back(o);
    }
    if (changes.empty())
        return;
    emit changesApplied(changes);
    emit d_.context.notifier().objectsDidChange(changes);
}

void UndoManager::applyStep(const Step& step, bool forward, std::vector<std::shared_ptr<ManagedObject>>& touched)
{
    QV_ASSERT_MAIN_THREAD();
    ManagedObject& o = *step.object;
    const EntityDescription& e = o.entity();
    switch (step.kind) {
    case Step::Kind::Attribute:
        if (e.attributes()[size_t(step.index)].options.lazy)
            o.ensureLazyLoaded();
        o.values_.set(step.index, forward ? step.after : step.before);
        o.markUpdated();
        // An object outside the context at this point of the replay still takes the value; only
        // the context's own bookkeeping is skipped.
        if (o.context_ == &d_.context)
            d_.valueDidChange(o, step.index);
        break;
    case Step::Kind::ToOne:
        o.setToOneRaw(*e.toOneRelationships()[size_t(step.index)], forward ? step.afterID : step.beforeID, nullptr);
        o.markUpdated();
        break;
    case Step::Kind::ToManyAdd:
    case Step::Kind::ToManyRemove: {
        IdSet& set = o.toManySet(*e.toManyRelationships()[size_t(step.index)]);
        // Redoing an addition and undoing a removal both insert the member; the other two
        // combinations remove it.
        if ((step.kind == Step::Kind::ToManyAdd) == forward)
            set.insert(step.beforeID);
        else
            set.remove(step.beforeID);
        o.markUpdated();
        break;
    }
    case Step::Kind::Insert:
        forward ? reinsert(step.object) : remove(step.object);
        break;
    case Step::Kind::Delete:
        forward ? remove(step.object) : reinsert(step.object);
        break;
    }
    touched.push_back(step.object);
}

void UndoManager::reinsert(const std::shared_ptr<ManagedObject>& o)
{
    QV_ASSERT_MAIN_THREAD();
    if (o->context_ == &d_.context) {
        // The deletion is still pending, so the object becomes an updated one rather than a new
        // record. If it is not deleted, there is nothing to bring back.
        if (o->isDeleted())
            d_.becameUpdated(*o);
        return;
    }
    if (o->context_)
        return;
    // Gone from the file (or never written): it comes back as a new record with its old ID, which
    // no other record can have taken, since IDs are never reused.
    for (size_t i = 0; i < o->entity().toManyRelationships().size(); ++i)
        if (!o->links_.set(int(i)))
            o->links_.set(int(i)) = std::make_unique<IdSet>();
    d_.becameInserted(o);
}

void UndoManager::remove(const std::shared_ptr<ManagedObject>& o)
{
    QV_ASSERT_MAIN_THREAD();
    if (o->context_ != &d_.context || o->isDeleted())
        return;
    if (o->isInserted()) {
        // Never written: it simply leaves the context.
        d_.becameClean(*o);
        return;
    }
    // Must precede becameDeleted: once a save has removed the record, reinsert() has only what the
    // object holds in memory.
    keepRestorable(*o);
    d_.becameDeleted(o);
}

// --- edits -------------------------------------------------------------------------------------

UndoableEdit::UndoableEdit(ManagedObjectContext& context, const QString& actionName, const QString& coalescingKey)
    : manager_(context.undoManager())
{
    manager_.beginEdit(actionName, coalescingKey);
}

UndoableEdit::~UndoableEdit()
{
    // Closing the outermost edit may emit stateChanged, so listeners can run from within this
    // destructor.
    manager_.endEdit();
}

// Because the insertion is recorded ahead of the edit's later changes, undo reverts those first
// and removes the object last. A null or deleted object, or one from another context, is ignored.
void UndoableEdit::includeInsertion(const std::shared_ptr<ManagedObject>& object)
{
    if (object && !object->isDeleted() && object->context() == &manager_.d_.context
        && manager_.isRegistering())
        manager_.recordInsert(*object);
}

} // namespace store
