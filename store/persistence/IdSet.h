#pragma once
// The record IDs of a to-many relationship: insertion order, constant-time membership and removal
// (a removal moves the last ID into the gap, so the order stays stable while nothing is removed).

#include <QtCore/QtGlobal>

#include <unordered_map>
#include <vector>

namespace store {

class IdSet {
public:
    bool contains(qint64 id) const { return position_.count(id) != 0; }
    void insert(qint64 id)
    {
        if (position_.emplace(id, ids_.size()).second)
            ids_.push_back(id);
    }
    void remove(qint64 id)
    {
        auto it = position_.find(id);
        if (it == position_.end())
            return;
        size_t pos = it->second;
        position_.erase(it);
        if (pos != ids_.size() - 1) {
            ids_[pos] = ids_.back();
            position_[ids_[pos]] = pos;
        }
        ids_.pop_back();
    }
    const std::vector<qint64>& ids() const { return ids_; }
    size_t size() const { return ids_.size(); }

private:
    std::vector<qint64> ids_;
    std::unordered_map<qint64, size_t> position_;
};

} // namespace store
