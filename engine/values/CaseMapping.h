// Upper and lower case of script texts by a fixed table (ASCII, Latin-1,
// Latin Extended-A, basic Greek and Cyrillic), the same on every machine
// whatever its locale.
#pragma once

#include <string>

namespace calvex {

std::u16string ToUpperText(std::u16string text);
std::u16string ToLowerText(std::u16string text);

}  // namespace calvex
