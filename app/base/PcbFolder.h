// The one rule for the names of PCBs, scripts and script folders, and the
// one way from a PCB's folder and a name to a path. Every file the program
// opens, writes, moves or runs for a PCB lies in that PCB's folder, however
// its name came (typed, stored, from an archive, from a log line): a name
// that could lead out of the folder gives no path.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// Why a name breaks the rule; each refusal tells the person which.
enum class NameFault {
    kNone,
    kEmpty,
    kReserved,          // "." or "..": the folder itself or the one above
    kSpaceAtEnd,        // a description file keeps no space at either end of a value
    kCharacter,         // * ? " < > | ^ : \ /
    kControlCharacter,  // a tab, a line break, ...
    kNotText,           // bytes that are no UTF-8
    kTooLong,
    kLeavesFolder,  // a link or a path given whole that leads out of the folder
};

// The file systems' limit on one file name, and the limit on a name: every
// file made from a name (the name and a 4-byte extension such as ".tts" or
// ".log") must be a file name too.
inline constexpr int kMaxFileNameBytes = 255;
inline constexpr int kMaxNameBytes = kMaxFileNameBytes - 4;

// A file name in a PCB's folder: not empty, not "." or "..", no space at
// either end, no character file names may not hold (* ? " < > | ^ : \ /)
// nor a control character, and at most 255 bytes of UTF-8.
NameFault FileNameFaultOf(const QString& name);
// The same rule for a name stored as UTF-8 (an archive's); bytes that are
// no UTF-8 are refused.
NameFault FileNameFaultOf(std::string_view utf8);
bool IsValidFileName(const QString& name);
bool IsValidFileName(std::string_view utf8);

// A name a PCB, a script or a script folder may have: the file name rule on
// the bare name, with at most kMaxNameBytes.
NameFault NameFaultOf(const QString& name);
NameFault NameFaultOf(std::string_view utf8);
bool IsValidName(const QString& name);
bool IsValidName(std::string_view utf8);

// A script's file: its name with ".tdl" added, unless the name ends in
// ".tdl" already (a browsed file's name keeps its own).
QString ScriptFileOf(const QString& name);
std::string ScriptFileOf(std::string_view utf8);
// The name a script's file gives back: the name less a ".tdl" at its end.
QString BareScriptName(const QString& name);
// The rule on that bare name: ".tdl" is the empty name, "abc .tdl" a name
// with a space at its end.
NameFault ScriptNameFaultOf(const QString& name);
NameFault ScriptNameFaultOf(std::string_view utf8);

// The path of `name` in `folder`; none when the name breaks the rule.
std::optional<QString> PathInFolder(const QString& folder, const QString& name);

// A path given whole (relative to the folder, or absolute) as a path of a
// file directly in `folder`; none when it leads anywhere else.
std::optional<QString> FolderFileOf(const QString& folder, const QString& path);
// Why FolderFileOf gives none: a path into another folder leads out of it,
// a bare file name breaks the rule itself.
NameFault FolderFileFault(const QString& folder, const QString& path);

// A PCB's stored script folder as a path: a folder the person chose
// elsewhere is stored whole (absolute), any other value is a folder name of
// `root`; none when it is neither (a relative path leads wherever the
// program happens to run).
std::optional<QString> StoredFolderPath(const QString& root, const QString& stored);
