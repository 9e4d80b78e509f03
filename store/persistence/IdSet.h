#pragma once
// The record IDs of a to-many relationship: insertion order, membership and removal (a removal moves
// the last ID into the gap, so the order stays stable while nothing is removed). Most sets hold a
// few IDs and are searched in place; a position index is kept only once a set grows large.

#include <QtCore/QtGlobal>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace store {

class IdSet {
public:
    static constexpr size_t kIndexedFrom = 16;

    bool contains(qint64 id) const { return find(id) != kAbsent; }
    void insert(qint64 id)
    {
        if (contains(id))
            return;
        ids_.push_back(id);
        if (position_)
            position_->emplace(id, ids_.size() - 1);
        else if (ids_.size() >= kIndexedFrom)
            buildIndex();
    }
    void remove(qint64 id)
    {
        const size_t pos = find(id);
        if (pos == kAbsent)
            return;
        if (position_)
            position_->erase(id);
        if (pos != ids_.size() - 1) {
            ids_[pos] = ids_.back();
            if (position_)
                (*position_)[ids_[pos]] = pos;
        }
        ids_.pop_back();
    }
    const std::vector<qint64>& ids() const { return ids_; }
    size_t size() const { return ids_.size(); }

private:
    static constexpr size_t kAbsent = size_t(-1);

    size_t find(qint64 id) const
    {
        if (position_) {
            const auto it = position_->find(id);
            return it == position_->end() ? kAbsent : it->second;
        }
        const auto it = std::find(ids_.begin(), ids_.end(), id);
        return it == ids_.end() ? kAbsent : size_t(it - ids_.begin());
    }
    void buildIndex()
    {
        position_ = std::make_unique<std::unordered_map<qint64, size_t>>();
        position_->reserve(ids_.size() * 2);
        for (size_t i = 0; i < ids_.size(); ++i)
            position_->emplace(ids_[i], i);
    }

    std::vector<qint64> ids_;
    std::unique_ptr<std::unordered_map<qint64, size_t>> position_; // null while the set is small
};

} // namespace store
