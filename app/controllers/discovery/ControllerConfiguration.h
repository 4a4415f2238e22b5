// The controller configuration that the engine is opened with, built from
// the discovery choice: None, Standalone, or boards from the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/TesterConfigEntry.h"

class TBoardTable;

enum class ControllerChoice { None, Standalone, FromList };

struct ControllerConfiguration {
    // Ends with an entry of board-type code 0; never empty.
    std::vector<TesterConfigEntry> entries;
    // Entries before the terminator.
    int32_t count = 0;
};

// The name that stands for the standalone controller, in the grid and in
// the configuration.
std::u16string StandaloneName();

// The address of the board named `name`: the standalone name gives itself,
// else the first board of that name in the table, else empty.
std::u16string AddressOfBoard(const TBoardTable& table, const std::u16string& name);

// `rowNames` are the Name cells of the rows asked for, in grid order. With
// `selectedRowsOnly`, None gives no controller and Standalone the
// standalone controller; otherwise (and with all rows) each row whose board
// is still in the table gives one entry. A row whose board has gone is
// skipped and not counted, and every unused byte is zero.
ControllerConfiguration BuildControllerConfiguration(ControllerChoice choice, bool selectedRowsOnly,
                                                     const std::vector<std::u16string>& rowNames,
                                                     const TBoardTable& table);
