#pragma once
// The row of each object ID in a list. Store IDs count up from 1, so the list of most of a table is
// dense: then a flat table indexed by ID, filled in one pass (a hash of a million IDs costs a tenth
// of a second at every fetch); sparse lists use a hash. A repeated ID has the row of its last place.

#include <QtCore/QHash>

#include <vector>

namespace app::transactions {

class ObjectRowIndex {
public:
    void build(const std::vector<qint64>& ids);
    void clear();
    // -1 when the ID is not in the list.
    int rowOf(qint64 id) const;

private:
    qint64 m_first = 0; // the smallest ID: m_flat[id - m_first]
    std::vector<int> m_flat;
    QHash<qint64, int> m_hash;
};

} // namespace app::transactions
