// Writes a PCB with its script files, its test suite and its required test
// heads to one ZIP file: the scripts under their bare file names and a
// ".tts" description (an INI file, also left in the script directory).
#pragma once

#include <functional>
#include <optional>
#include <string>

struct sqlite3;

class TPcbExport {
public:
    // Asks for the export file, proposing `suggested`; empty when cancelled.
    using SaveChooser = std::function<std::string(const std::string& suggested)>;

    // `pcbRoot` is the folder that holds the PCBs' script folders; the
    // database connection is borrowed.
    TPcbExport(sqlite3* db, std::string pcbRoot);

    // The export action: asks for the file (and whether to overwrite one),
    // writes it and reports the outcome. True when the file was written.
    bool Run(int uutId, const SaveChooser& choose);

    // Writes the archive of the PCB to `zipPath`, replacing a file there
    // only when the whole archive is written. False with `error` set.
    bool Write(int uutId, const std::string& zipPath, std::string* error);

private:
    std::string ScriptDirectory(const std::string& stored) const;
    // Why the PCB cannot be exported as it is stored (a name that breaks
    // the rule for names); none when it can.
    std::optional<std::string> NameRefusal(int uutId) const;

    sqlite3* db_;
    std::string pcbRoot_;
};
