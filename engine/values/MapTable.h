// Names given by MAP statements to controller-board I/O. One table for the
// whole engine library.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace calvex {

enum MapKind : int32_t {
    kDigitalInput = 0,
    kDigitalOutput = 1,
    kAnalogInput = 2,
    kAnalogOutput = 3,
};

struct TMapEntry {
    // Digital mapping: group and bits first..last (counted from 1).
    TMapEntry(std::u16string name, int32_t kind, int32_t group, int32_t firstBit, int32_t lastBit)
        : name(std::move(name)), kind(kind), group(group), firstBit(firstBit), lastBit(lastBit) {}
    // Analog mapping: one channel.
    TMapEntry(std::u16string name, int32_t kind, int32_t channel)
        : name(std::move(name)), kind(kind), channel(channel) {}

    int32_t reserved = 0;
    std::u16string name;
    int32_t kind;
    int32_t group = 0;
    int32_t firstBit = 0;
    int32_t lastBit = 0;
    int32_t channel = 0;
};

class TMapTable {
public:
    // Takes the entry; a name already present leaves the table unchanged,
    // returns false and gives the entry back in `entry`.
    bool Add(std::unique_ptr<TMapEntry>& entry);
    TMapEntry* Find(std::u16string_view name) const;
    void Clear();
    size_t Size() const { return entries_.size(); }

    // "digital input" .. "analog output"; "<UNKNOWN>" for another kind.
    static std::u16string KindText(int32_t kind);

private:
    std::map<std::u16string, std::unique_ptr<TMapEntry>, std::less<>> entries_;
};

// The process-wide table.
TMapTable& MapTable();

}  // namespace calvex
