// A value of a grid cell as the data sources give it: none, an integer or a
// UTF-8 text.
#pragma once

#include <string>
#include <variant>

using TCellValue = std::variant<std::monostate, int, std::string>;
