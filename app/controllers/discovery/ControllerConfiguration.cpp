/*
 * Turns the user's controller choice into the entry list the engine is opened with. Each entry
 * starts value-initialised and is filled either from the standalone name or from a board record
 * looked up in the table. Every list ends with a zero entry that count does not include.
 */
#include "controllers/discovery/ControllerConfiguration.h"

#include <algorithm>
#include <iterator>

#include "base/AppStrings.h"
#include "controllers/discovery/BoardTable.h"
#include "platform/Text.h"

namespace {

constexpr int32_t kStandaloneBoardType = 6;

template <size_t N>
void CopyText(char16_t (&field)[N], const std::u16string& text) {
    // Copies at most N characters; the rest of the field keeps the zeros from the entry's
    // value-initialisation.
    std::copy_n(text.begin(), std::min(text.size(), N), field);
}

TesterConfigEntry StandaloneEntry() {
    TesterConfigEntry entry{};
    CopyText(entry.name, StandaloneName());
    entry.connectionKind = ConnectionStandalone;
    entry.boardType = kStandaloneBoardType;
    return entry;
}

TesterConfigEntry EntryOf(const DiscoveredBoard& board) {
    TesterConfigEntry entry{};
    CopyText(entry.name, board.name);
    CopyText(entry.address, board.address);
    entry.connectionKind = board.connectionKind;
    entry.boardType = board.typeCode;
    CopyText(entry.usbServerName, board.serverName);
    return entry;
}

}  // namespace

std::u16string StandaloneName() { return platform::ToUtf16(AppStrings().Text(AppText::kStandalone)); }

std::u16string AddressOfBoard(const TBoardTable& table, const std::u16string& name) {
    if (name == StandaloneName()) return name;
    return table.AddressOfName(name);
}

ControllerConfiguration BuildControllerConfiguration(ControllerChoice choice, bool selectedRowsOnly,
                                                     const std::vector<std::u16string>& rowNames,
                                                     const TBoardTable& table) {
    ControllerConfiguration result;
    // With no controller chosen, the list holds only the terminator and count stays 0.
    if (selectedRowsOnly && choice == ControllerChoice::None) {
        result.entries.push_back(TesterConfigEntry{});
        return result;
    }
    if (selectedRowsOnly && choice == ControllerChoice::Standalone) {
        result.entries = {StandaloneEntry(), TesterConfigEntry{}};
        result.count = 1;
        return result;
    }
    // Each name is turned into an address and then into a record. A standalone row is found only
    // if the table holds a record under the standalone name. Example: rows A and B with B gone
    // give entries A and terminator, and count 1.
    for (const std::u16string& name : rowNames) {
        const auto board = table.Find(AddressOfBoard(table, name));
        if (board) result.entries.push_back(EntryOf(*board));
    }
    result.count = static_cast<int32_t>(result.entries.size());
    result.entries.push_back(TesterConfigEntry{});
    return result;
}
