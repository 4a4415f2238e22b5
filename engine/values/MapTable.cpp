/*
 * A name-keyed table of MAP entries, with one function-static instance for the process. Add
 * refuses a null entry or a duplicate name and leaves the entry with the caller.
 */
#include "values/MapTable.h"

#include "texts/EngineStrings.h"

namespace calvex {

bool TMapTable::Add(std::unique_ptr<TMapEntry>& entry) {
    if (!entry || entries_.contains(entry->name)) return false;
    // The key is copied out first, so it does not depend on the entry being moved.
    std::u16string name = entry->name;
    entries_.emplace(std::move(name), std::move(entry));
    return true;
}

TMapEntry* TMapTable::Find(std::u16string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.get();
}

void TMapTable::Clear() { entries_.clear(); }

std::u16string TMapTable::KindText(int32_t kind) {
    // Indexed by kind, kDigitalInput to kAnalogOutput.
    constexpr EngineText kKindTexts[] = {EngineText::kDigitalInputKind, EngineText::kDigitalOutputKind,
                                         EngineText::kAnalogInputKind, EngineText::kAnalogOutputKind};
    // Kind 2 gives kAnalogInputKind; 7 or -1 gives kUnknown, and this test keeps the array index
    // in bounds.
    const bool known = kind >= kDigitalInput && kind <= kAnalogOutput;
    return EngineStrings().Text16(known ? kKindTexts[kind] : EngineText::kUnknown);
}

TMapTable& MapTable() {
    // Built on first use.
    static TMapTable table;
    return table;
}

}  // namespace calvex
