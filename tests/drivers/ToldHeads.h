// What a board's record told of lost links, through the driver's callbacks:
// the heads named, in turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/QtxDriver.h"

namespace calvex::test {

struct ToldHeads {
    std::vector<std::u16string> heads;
    static void Told(int32_t what, std::u16string_view head, void* context) {
        if (what == static_cast<int32_t>(TInterruption::LinkLost))
            static_cast<ToldHeads*>(context)->heads.emplace_back(head);
    }
};

}  // namespace calvex::test
