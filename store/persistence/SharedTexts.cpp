/*
 * Shares equal short texts through one slot per masked hash, a single comparison each; non-texts
 * and longer texts pass unchanged, allocating no table.
 */
#include "store/persistence/SharedTexts.h"

#include <QtCore/QHash>

namespace store {

void SharedTexts::share(Value& value)
{
    const QString* text = value.stringPointer();
    if (!text || text->size() > kMaxLength)
        return;
    if (slots_.empty())
        slots_.resize(kSlots);
    Value& slot = slots_[size_t(qHash(*text)) & (kSlots - 1)];
    if (slot == value)
        value = slot;
    else
        slot = value;
}

} // namespace store
