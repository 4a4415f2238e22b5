// The program that plays PLAY_SOUND's files: the setting "SoundPlayer"
// (user, then machine-wide) under the program's settings, split into words;
// "aplay -q" of the ALSA utilities without one.
#pragma once

#include <string>
#include <vector>

namespace calvex {

inline constexpr const char* kSoundPlayerValue = "SoundPlayer";
inline constexpr const char* kDefaultSoundPlayer = "aplay -q";

std::vector<std::string> SoundPlayerCommand();

}  // namespace calvex
