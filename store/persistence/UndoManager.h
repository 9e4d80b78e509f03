#pragma once
// Undo and redo of the user's edits in a context (main thread only).
//
// Changes register only inside an UndoableEdit: a user's action opens one, and everything it changes
// (values, links, insertions, deletions with their cascades) becomes one group on the undo stack.
// Downloads, clean-ups and migrations write without one, so Undo never takes back what the program
// did on its own. Undoing or redoing a group makes its changes pending again in the context (the next
// save writes them) and emits the context's objectsDidChange for the objects concerned. Saving keeps
// the stack: an edit can be undone after it was saved. A deletion made without registration that
// removes an object the stack refers to clears the stack, as that history cannot be put back.

#include "store/persistence/ContextNotifier.h"
#include "store/persistence/Value.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace store {

class ContextStore;
class ManagedObject;
class ManagedObjectContext;

class UndoManager : public QObject {
    Q_OBJECT
public:
    explicit UndoManager(ContextStore& context);
    ~UndoManager() override;

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    // The names of the groups undo() and redo() would apply (empty when unnamed or none).
    QString undoActionName() const;
    QString redoActionName() const;
    // Menu texts: "Undo" or "Undo <name>", "Redo" or "Redo <name>".
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    // Applies the last group backwards (or the last undone group forwards). False when there is
    // nothing to apply or an edit is open.
    bool undo();
    bool redo();
    void removeAllActions();

    // Names the open group (the outermost edit's name is kept when it has one).
    void setActionName(const QString& name);
    // Ends typing-like merging: the next edit starts a group of its own even with the same key.
    void breakCoalescing() { lastKey_.clear(); }
    bool isRegistering() const { return depth_ > 0 && !applying_; }

signals:
    // canUndo, canRedo or the action names changed.
    void stateChanged();
    // After an undo or redo, with the objects it changed (also emitted as the context's objectsDidChange).
    void changesApplied(const store::ChangedObjects& changes);

private:
    friend class UndoableEdit;
    friend class ManagedObject;
    friend class ManagedObjectContext;

    struct Step {
        enum class Kind : quint8 { Attribute, ToOne, ToManyAdd, ToManyRemove, Insert, Delete };
        Kind kind = Kind::Attribute;
        int index = 0; // attribute index or relationship slot
        std::shared_ptr<ManagedObject> object;
        Value before, after;                  // Attribute
        qint64 beforeID = 0, afterID = 0;     // ToOne; ToManyAdd/Remove: the member in beforeID
    };
    struct Group {
        QString actionName;
        QString coalescingKey;
        std::vector<Step> steps;
    };

    void beginEdit(const QString& actionName, const QString& coalescingKey);
    void endEdit();

    // Recording, called by objects and the context before they change.
    void recordAttribute(ManagedObject& o, int index, const Value& before, const Value& after);
    void recordToOne(ManagedObject& o, int slot, qint64 beforeID, qint64 afterID);
    void recordToMany(ManagedObject& o, int slot, qint64 member, bool added);
    void recordInsert(ManagedObject& o);
    void recordDelete(ManagedObject& o); // the caller made it restorable before unlinking it
    // An object deleted without registration: the history that names it is dropped.
    void objectDeletedUnregistered(const ManagedObject& o);
    bool hasActions() const { return !undoStack_.empty() || !redoStack_.empty(); }

    void apply(const Group& group, bool forward);
    void applyStep(const Step& step, bool forward, std::vector<std::shared_ptr<ManagedObject>>& touched);
    void reinsert(const std::shared_ptr<ManagedObject>& o);
    void remove(const std::shared_ptr<ManagedObject>& o);
    static void keepRestorable(ManagedObject& o);
    static void merge(Group& into, Group&& next);
    static void dropNetZeroSteps(Group& group);

    ContextStore& d_;
    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    Group open_;
    // Attribute and to-one steps of the open group by object, kind and index: a second change of the
    // same value only moves the step's "after".
    struct StepKey {
        const ManagedObject* object;
        int kind;
        int index;
        bool operator==(const StepKey&) const = default;
    };
    struct StepKeyHash {
        size_t operator()(const StepKey& k) const
        {
            return std::hash<const void*>()(k.object) ^ (size_t(k.kind) << 20) ^ size_t(k.index);
        }
    };
    std::unordered_map<StepKey, size_t, StepKeyHash> openIndex_;
    int depth_ = 0;
    bool applying_ = false;
    QString lastKey_; // coalescing key of the group on top, while merging is allowed
    // Objects the stacks refer to, rebuilt when asked after a change of the stacks.
    mutable std::unordered_set<const ManagedObject*> referenced_;
    mutable bool referencedValid_ = false;
};

// A user's action: what the context changes while it lives is one undo group named actionName.
// Consecutive edits with the same non-empty coalescingKey (typing into one note) merge into one group.
// Edits nest; the outermost one closes the group. Keep an edit within one call: while it is open,
// whatever else changes the context (a download finishing meanwhile) would join the group.
class UndoableEdit {
public:
    UndoableEdit(ManagedObjectContext& context, const QString& actionName, const QString& coalescingKey = {});
    ~UndoableEdit();

    // Makes an object inserted earlier (a draft a window made when it opened, saved or not) part of
    // this edit: undoing the edit takes it out again. Call before changing it within the edit.
    void includeInsertion(const std::shared_ptr<ManagedObject>& object);
    UndoableEdit(const UndoableEdit&) = delete;
    UndoableEdit& operator=(const UndoableEdit&) = delete;

private:
    UndoManager& manager_;
};

} // namespace store
