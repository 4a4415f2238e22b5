// The one rule for the names of PCBs, scripts and script folders, and the
// one way from a PCB's folder and a name to a path. Every file the program
// opens, writes, moves or runs for a PCB lies in that PCB's folder, however
// its name came (typed, stored, from an archive, from a log line): a name
// that could lead out of the folder gives no path.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

// A file name in a PCB's folder: not empty, not "." or "..", no space at
// either end, no character file names may not hold (* ? " < > | ^ : \ /)
// nor a control character, and at most 255 bytes of UTF-8.
bool IsValidFileName(const QString& name);
// The same rule for a name stored as UTF-8 (an archive's); bytes that are
// no UTF-8 are refused.
bool IsValidFileName(std::string_view utf8);

// A name a PCB, a script or a script folder may have: a file name short
// enough that every file made from it (the name and a 4-byte extension such
// as ".tts" or ".log") is one too, so at most 251 bytes.
bool IsValidName(const QString& name);
bool IsValidName(std::string_view utf8);

// The path of `name` in `folder`; none when the name breaks the rule.
std::optional<QString> PathInFolder(const QString& folder, const QString& name);

// A path given whole (relative to the folder, or absolute) as a path of a
// file directly in `folder`; none when it leads anywhere else.
std::optional<QString> FolderFileOf(const QString& folder, const QString& path);

// A PCB's stored script folder as a path: a folder the person chose
// elsewhere is stored whole (absolute), any other value is a folder name of
// `root`; none when it is neither (a relative path leads wherever the
// program happens to run).
std::optional<QString> StoredFolderPath(const QString& root, const QString& stored);

// Tells the person that a name was refused (the invalid-name box).
void ShowInvalidName();
