// A program set up for start-up under test: settings and lock files in a
// temporary folder, a schema database in its data directory, and a
// recording prompt service.
#pragma once

#include <filesystem>
#include <string>

#include "RecordingPromptService.h"
#include "ScopedEnvironment.h"
#include "TestDatabase.h"

class ProgramFixture {
public:
    ProgramFixture();

    // Writes "DataDir" for `program`, machine-wide or for the user.
    void SetDataDir(const std::string& program, const std::filesystem::path& dataDir, bool machineWide);
    // The data directory with Data/Ordwin made from the schema.
    std::filesystem::path MakeDataDir(const std::string& name);

    const std::filesystem::path& Folder() const { return folder_.Path(); }
    RecordingPromptService prompts;

private:
    TestFolder folder_;
    // Lock files go to the temporary folder.
    ScopedEnvironment runtimeDir_{"XDG_RUNTIME_DIR", (folder_.Path() / "run").string()};
};
