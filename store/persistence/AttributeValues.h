#pragma once
// The attribute values of one object, indexed by the entity's attribute number, kept small: most
// records leave most attributes empty, so only attributes that were given a value take a slot (a
// bit per attribute says which, the slots follow in attribute order). An empty attribute reads as
// the shared null value.
//
// A slot once taken stays, also when its value goes back to null: the address of a value read
// through at() holds until another attribute of the object first takes a slot.

#include "store/persistence/Value.h"

#include <QtCore/QtGlobal>

#include <bit>
#include <memory>

namespace store {

class AttributeValues {
public:
    static constexpr int kMaxAttributes = 64;

    AttributeValues() = default;
    ~AttributeValues() { release(); }
    AttributeValues(const AttributeValues&) = delete;
    AttributeValues& operator=(const AttributeValues&) = delete;

    const Value& at(int index) const
    {
        const quint64 bit = quint64(1) << index;
        return (present() & bit) ? values()[slotOf(bit)] : null();
    }
    // The value of the attribute, for writing: takes a slot when it has none.
    Value& slot(int index);
    // Stores value; a null value into an attribute without a slot takes none.
    void set(int index, Value value)
    {
        if (value.isNull() && !hasSlot(index))
            return;
        slot(index) = std::move(value);
    }
    // Takes values[i] for attribute indexes[i] (indexes distinct, values not null): what reading a
    // record does. One allocation where no slot is taken yet; an object with slots for its lazy
    // values takes them one at a time.
    void assign(const int* indexes, Value* values, int count);
    bool hasSlot(int index) const { return present() & (quint64(1) << index); }
    int slotCount() const { return std::popcount(present()); }

    static const Value& null();

private:
    // One block: which attributes have a slot (a bit each), then the slots in attribute order. A
    // single pointer keeps the object, of which a store holds millions, a word smaller.
    struct Block {
        quint64 present;
        Value* values() { return reinterpret_cast<Value*>(this + 1); }
    };
    static_assert(sizeof(Block) == 8 && alignof(Value) <= alignof(Block));
    static Block* allocate(quint64 present);
    void release() noexcept;

    quint64 present() const { return block_ ? block_->present : 0; }
    Value* values() const { return block_->values(); }
    int slotOf(quint64 bit) const { return std::popcount(present() & (bit - 1)); }

    Block* block_ = nullptr;
};

} // namespace store
