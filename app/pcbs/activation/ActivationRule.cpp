/*
 * Activation needs a non-empty list of required types, each matched by some present board.
 */
#include "pcbs/activation/ActivationRule.h"

#include <algorithm>

bool CanActivate(const std::vector<int>& requiredTypes, const ControllerConfiguration& present) {
    const auto begin = present.entries.begin();
    // Only the first count entries are live; any later slots are ignored.
    const auto end = begin + present.count;
    return !requiredTypes.empty() && std::all_of(requiredTypes.begin(), requiredTypes.end(), [&](int type) {
        return std::any_of(begin, end, [type](const TesterConfigEntry& e) { return e.boardType == type; });
    });
}
