#include "app/transactions/ObjectRowIndex.h"

#include <algorithm>

namespace app::transactions {

namespace {
// A flat table may take this many slots per ID before a hash is the smaller choice.
constexpr qint64 kSlotsPerID = 4;
constexpr qint64 kSlotsAlwaysFlat = 4096;
} // namespace

void ObjectRowIndex::build(const std::vector<qint64>& ids)
{
    clear();
    if (ids.empty())
        return;
    const auto [lowest, highest] = std::minmax_element(ids.begin(), ids.end());
    // Unsigned, so that the span of IDs far apart cannot overflow.
    const quint64 span = quint64(*highest) - quint64(*lowest) + 1;
    if (span != 0 && span <= quint64(std::max<qint64>(qint64(ids.size()) * kSlotsPerID, kSlotsAlwaysFlat))) {
        m_first = *lowest;
        m_flat.assign(size_t(span), -1);
        for (size_t row = 0; row < ids.size(); ++row)
            m_flat[size_t(ids[row] - m_first)] = int(row);
        return;
    }
    m_hash.reserve(qsizetype(ids.size()));
    for (size_t row = 0; row < ids.size(); ++row)
        m_hash.insert(ids[row], int(row));
}

void ObjectRowIndex::clear()
{
    m_first = 0;
    m_flat.clear();
    m_flat.shrink_to_fit();
    m_hash.clear();
}

int ObjectRowIndex::rowOf(qint64 id) const
{
    if (!m_flat.empty()) {
        if (id < m_first || quint64(id) - quint64(m_first) >= m_flat.size())
            return -1;
        return m_flat[size_t(id - m_first)];
    }
    return m_hash.value(id, -1);
}

} // namespace app::transactions
