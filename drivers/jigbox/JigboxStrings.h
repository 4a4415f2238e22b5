// Texts of the Jigbox fixture and its cards, keyed by the engine's
// resource numbers; the text functions take only JigboxText.
#pragma once

#include <array>

#include "platform/StringTable.h"

namespace calvex {

enum class JigboxText : int {
    kJigboxName = 41300,
    kCardType1 = 41301,
    kCardType2 = 41302,
    kCardType3 = 41303,
    kTestHeadName = 41304,
    kCardT1 = 41305,
    kCardT2 = 41306,
    kCardT3 = 41307,
};

// The status labels of cards 1..3: long in a Jigbox, short in a test head.
inline constexpr std::array kCardLongLabels{JigboxText::kCardType1, JigboxText::kCardType2, JigboxText::kCardType3};
inline constexpr std::array kCardShortLabels{JigboxText::kCardT1, JigboxText::kCardT2, JigboxText::kCardT3};

const platform::TextTable<JigboxText>& JigboxStrings();

}  // namespace calvex
