#pragma once
// Tells observers which objects a context wrote, after each successful save, so that item models can
// update the rows concerned instead of fetching everything again. Main thread only.

#include <QtCore/QObject>

#include <memory>
#include <vector>

namespace store {

class ManagedObject;

struct ChangedObjects {
    std::vector<std::shared_ptr<ManagedObject>> inserted;
    std::vector<std::shared_ptr<ManagedObject>> updated;
    std::vector<std::shared_ptr<ManagedObject>> deleted; // no longer in a context; IDs and entity stay
    bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

class ContextNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void objectsDidChange(const store::ChangedObjects& changes);
};

} // namespace store
