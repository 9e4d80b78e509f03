#pragma once
// Private to the persistence core: equal short texts read into or set on one context's objects share
// one copy. The records of a store repeat the same statuses, currencies, countries and names many
// times; each copy would take its own memory.
//
// A fixed table by the text's hash remembers the last text of each slot; a text found there is
// shared, any other takes the slot. It never grows, and a text nobody else holds any more lives only
// until another one takes its slot.

#include "store/persistence/Value.h"

#include <vector>

namespace store {

class SharedTexts {
public:
    static constexpr size_t kSlots = 8192; // a power of two
    static constexpr qsizetype kMaxLength = 48;

    // Replaces a text value by an equal one met before, or remembers it for the next.
    void share(Value& value);

private:
    std::vector<Value> slots_;
};

} // namespace store
