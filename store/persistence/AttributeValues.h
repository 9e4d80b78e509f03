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

    const Value& at(int index) const
    {
        const quint64 bit = quint64(1) << index;
        return (present_ & bit) ? values_[slotOf(bit)] : null();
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
    bool hasSlot(int index) const { return present_ & (quint64(1) << index); }
    int slotCount() const { return std::popcount(present_); }

    static const Value& null();

private:
    int slotOf(quint64 bit) const { return std::popcount(present_ & (bit - 1)); }

    quint64 present_ = 0;
    std::unique_ptr<Value[]> values_;
};

} // namespace store
