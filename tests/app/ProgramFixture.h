// A program set up for start-up under test: settings and lock files in a
// temporary folder, a schema database in its data directory, and a
// recording prompt service.
#pragma once

#include <QString>
#include <filesystem>
#include <ostream>
#include <string>

#include "RecordingPromptService.h"
#include "TestDatabase.h"

class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    // Writes "DataDir" for `program`, machine-wide or for the user.
    void SetDataDir(const std::string& program, const std::filesystem::path& dataDir, bool machineWide);
    // The data directory with Data/Ordwin made from the schema.
    std::filesystem::path MakeDataDir(const std::string& name);

    const std::filesystem::path& Folder() const { return folder_.Path(); }
    RecordingPromptService prompts;

private:
    TestFolder folder_;
    std::string savedRuntimeDir_;
};

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
