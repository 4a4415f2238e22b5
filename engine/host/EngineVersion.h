// The engine library's file version, as reported in its start line and in
// every status record.
#pragma once

#include <string>

namespace calvex {

std::u16string EngineVersion();

}  // namespace calvex
