#include "store/persistence/AttributeValues.h"

#include <utility>

namespace store {

const Value& AttributeValues::null()
{
    static const Value empty;
    return empty;
}

Value& AttributeValues::slot(int index)
{
    const quint64 bit = quint64(1) << index;
    const int position = slotOf(bit);
    if (present_ & bit)
        return values_[position];
    // Exactly as many slots as values: the objects of a large store are many.
    const int count = slotCount();
    auto grown = std::make_unique<Value[]>(size_t(count + 1));
    for (int i = 0; i < position; ++i)
        grown[i] = std::move(values_[i]);
    for (int i = position; i < count; ++i)
        grown[i + 1] = std::move(values_[i]);
    values_ = std::move(grown);
    present_ |= bit;
    return values_[position];
}

} // namespace store
