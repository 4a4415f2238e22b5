#include "values/MapTable.h"

#include "interpreter/EngineStrings.h"

namespace calvex {

bool TMapTable::Add(std::unique_ptr<TMapEntry>& entry) {
    if (!entry || entries_.contains(entry->name)) return false;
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
    constexpr int kKindTexts = 40500;
    constexpr int kUnknown = 65439;
    const bool known = kind >= kDigitalInput && kind <= kAnalogOutput;
    return EngineStrings().Text16(known ? kKindTexts + kind : kUnknown);
}

TMapTable& MapTable() {
    static TMapTable table;
    return table;
}

}  // namespace calvex
