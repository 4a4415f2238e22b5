// Writes to the user's settings file that never lose a value silently: a
// write the store refuses (the file is there but cannot be read, or cannot
// be written) is told to the person in a message box naming the file. GUI
// thread only.
#pragma once

#include <string_view>

// Whether a refused write is told. The program ending without a person to
// answer (a signal) must not wait on a box: it writes what it can untold.
enum class RefusalNotice { kTellOnce, kUntold };

// Writes `name` under `keyPath` for the user; false when it was refused.
// The person hears of a refused file once, until a write to it succeeds
// again, not at every keystroke.
bool WriteUserSetting(std::string_view keyPath, std::string_view name, std::string_view value,
                      RefusalNotice notice = RefusalNotice::kTellOnce);
