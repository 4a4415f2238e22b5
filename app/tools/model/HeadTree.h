// The fixture's three test heads as the Tools screen lists them, and which
// of them its actions and its picture are for: rules over the tree's check
// marks and the heads the discovery reports present.
#pragma once

#include <array>
#include <vector>

#include "base/AppStrings.h"

namespace tools {

inline constexpr int kNoHead = 0;

struct TestHead {
    int type;              // board type id, the node's tag
    AppText testHeadName;  // "Test Head Tn"
    AppText jigboxName;    // "Jigbox Type n"
    const char* script;    // enciphered self-test script in the SelfTest folder
};

const std::array<TestHead, 3>& TestHeads();
// The head of board type `type`; null for any other type.
const TestHead* FindTestHead(int type);

struct HeadNode {
    int type = kNoHead;
    bool checked = false;
    bool present = false;
};

// The first node in tree order that is checked and present; kNoHead when
// none is (then neither action may start).
int SelectedHead(const std::vector<HeadNode>& nodes);

// The picture of the first checked node, present or not (1 to 3 for heads
// 8 to 10); 0 when no node is checked.
int PictureIndex(const std::vector<HeadNode>& nodes);

}  // namespace tools
