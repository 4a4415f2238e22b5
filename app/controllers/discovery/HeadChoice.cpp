/*
 * Picks a free board of the required type by rank: FTDI USB first, then serial, then any other
 * kind.
 */
#include "controllers/discovery/HeadChoice.h"

#include "shared/TesterConfigEntry.h"

namespace {

// Lower ranks are taken first.
int Rank(int32_t connectionKind) {
    switch (connectionKind) {
    case ConnectionFtdiUsb: return 0;
    case ConnectionComPort: return 1;
    default: return 2;
    }
}

}  // namespace

int ChooseFreeBoard(const std::vector<ListedBoard>& boards, int32_t typeCode) {
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(boards.size()); ++i) {
        const ListedBoard& b = boards[static_cast<size_t>(i)];
        if (b.typeCode != typeCode || b.occupied) continue;
        // Strict less-than keeps the earlier index when ranks are equal. Example: free boards of
        // the type at index 0 (network) and index 1 (serial) give 1.
        if (chosen == -1 || Rank(b.connectionKind) < Rank(boards[static_cast<size_t>(chosen)].connectionKind))
            chosen = i;
    }
    return chosen;
}
