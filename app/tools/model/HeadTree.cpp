/*
 * Holds the table of the three test heads and reduces the tree's nodes to the head the actions are
 * for and the picture to show.
 */
#include "tools/model/HeadTree.h"

namespace tools {

namespace {

constexpr std::array<TestHead, 3> kHeads = {{
    {8, kTestHeadNames[0], kJigboxNames[0], "T1.tdlx"},
    {9, kTestHeadNames[1], kJigboxNames[1], "T2.tdlx"},
    {10, kTestHeadNames[2], kJigboxNames[2], "T3.tdlx"},
}};

}  // namespace

const std::array<TestHead, 3>& TestHeads() { return kHeads; }

const TestHead* FindTestHead(int type) {
    for (const TestHead& head : kHeads)
        if (head.type == type) return &head;
    return nullptr;
}

int SelectedHead(const std::vector<HeadNode>& nodes) {
    for (const HeadNode& node : nodes)
        if (node.checked && node.present) return node.type;
    return kNoHead;
}

int PictureIndex(const std::vector<HeadNode>& nodes) {
    for (const HeadNode& node : nodes) {
        if (!node.checked) continue;
        const TestHead* head = FindTestHead(node.type);
        // Only the first checked node decides; its table position plus one is the picture, so type
        // 9 gives 2, and an unknown type gives 0 even if a later node is known.
        return head ? static_cast<int>(head - kHeads.data()) + 1 : 0;
    }
    return 0;
}

}  // namespace tools
