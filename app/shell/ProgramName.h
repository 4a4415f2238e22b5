// The program takes its name from its executable file, so a renamed copy
// keeps its own settings and its own single-instance lock.
#pragma once

#include <string>
#include <string_view>

// File name of `executablePath` without its extension ("/opt/Probe.exe" ->
// "Probe", "/usr/bin/ordwin" -> "ordwin").
std::string ProgramNameFromPath(std::string_view executablePath);

// "Software\Marnox\<program>\Settings\".
std::string SettingsKeyOf(std::string_view programName);
