/*
 * Keeps one object's values in a single heap block that grows by one slot when another attribute
 * is first written. slot() and assign() both size the block exactly by the bits of present, and
 * slotOf() turns an attribute's bit into its position by counting the lower bits.
 */
#include "store/persistence/AttributeValues.h"

#include <bit>
#include <memory>
#include <new>
#include <utility>

namespace store {

const Value& AttributeValues::null()
{
    static const Value empty;
    return empty;
}

AttributeValues::Block* AttributeValues::allocate(quint64 present)
{
    const int count = std::popcount(present);
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + size_t(count) * sizeof(Value)));
    block->present = present;
    std::uninitialized_value_construct_n(block->values(), count);
    return block;
}

void AttributeValues::release() noexcept
{
    if (!block_)
        return;
    std::destroy_n(block_->values(), slotCount());
    ::operator delete(block_);
    block_ = nullptr;
}

Value& AttributeValues::slot(int index)
{
    const quint64 bit = quint64(1) << index;
    const int position = slotOf(bit);
    if (present() & bit)
        return values()[position];
    // Exactly as many slots as values: the objects of a large store are many.
    const int count = slotCount();
    // With attributes 1 and 3 present, slot(2) gets position 1: value 1 stays at 0, value 3 moves
    // from 1 to 2.
    Block* grown = allocate(present() | bit);
    for (int i = 0; i < position; ++i)
        grown->values()[i] = std::move(values()[i]);
    for (int i = position; i < count; ++i)
        grown->values()[i + 1] = std::move(values()[i]);
    // Runs after the moves, since it destroys the old slots and frees their block.
    release();
    block_ = grown;
    return values()[position];
}

void AttributeValues::assign(const int* indexes, Value* values, int count)
{
    if (block_) {
        for (int i = 0; i < count; ++i)
            set(indexes[i], std::move(values[i]));
        return;
    }
    if (count == 0)
        return;
    quint64 present = 0;
    for (int i = 0; i < count; ++i)
        present |= quint64(1) << indexes[i];
    // The full mask must be in place first, as slotOf() reads it.
    block_ = allocate(present);
    for (int i = 0; i < count; ++i)
        this->values()[slotOf(quint64(1) << indexes[i])] = std::move(values[i]);
}

} // namespace store
