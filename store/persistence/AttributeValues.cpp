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

void AttributeValues::assign(const int* indexes, Value* values, int count)
{
    if (present_) {
        for (int i = 0; i < count; ++i)
            set(indexes[i], std::move(values[i]));
        return;
    }
    if (count == 0)
        return;
    for (int i = 0; i < count; ++i)
        present_ |= quint64(1) << indexes[i];
    values_ = std::make_unique<Value[]>(size_t(count));
    for (int i = 0; i < count; ++i)
        values_[slotOf(quint64(1) << indexes[i])] = std::move(values[i]);
}

} // namespace store
