// Which listed board a required board type is given. Boards on this
// machine (USB, then serial) come before networked ones: an announcement is
// an unchecked datagram that any station can send, and a networked board
// may be another station's head. Within each kind the table's order holds.
#pragma once

#include <cstdint>
#include <vector>

struct ListedBoard {
    int32_t typeCode = 0;
    int32_t connectionKind = 0;  // TesterConnectionKind
    bool occupied = false;
};

// The index of the board to take for `typeCode`: a free one of that type,
// the nearest kind first; -1 when there is none.
int ChooseFreeBoard(const std::vector<ListedBoard>& boards, int32_t typeCode);
