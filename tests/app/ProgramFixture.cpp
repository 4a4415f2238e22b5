/*
 * Sets up a throwaway place for a program under test to start in. The constructor makes machine,
 * user and run folders and roots the settings store's two scopes at the first two. SetDataDir
 * writes a program's discovery settings and its data directory. MakeDataDir creates a data
 * directory whose Data/Ordwin database is built from the schema.
 */
#include "ProgramFixture.h"

#include <fstream>

#include "platform/Settings.h"
#include "shell/ProgramName.h"

ProgramFixture::ProgramFixture() {
    std::filesystem::create_directories(folder_.Path() / "machine");
    std::filesystem::create_directories(folder_.Path() / "user");
    std::filesystem::create_directories(folder_.Path() / "run");
    // Every settings read or write after this stays inside the temporary folder.
    platform::Settings::Instance().SetRoots((folder_.Path() / "machine").string(), (folder_.Path() / "user").string());
}

void ProgramFixture::SetDataDir(const std::string& program, const std::filesystem::path& dataDir, bool machineWide) {
    auto& settings = platform::Settings::Instance();
    const std::string key = SettingsKeyOf(program);
    // Announcements are taken on a free loopback port only.
    settings.Write(key, "DiscoveryPort", "0");
    settings.Write(key, "DiscoveryAddress", "127.0.0.1");
    if (!machineWide) {
        settings.Write(key, "DataDir", dataDir.string());
        return;
    }
    // Machine-wide, DataDir goes straight into the machine scope's file as its only section,
    // replacing what the file held. The discovery keys above still go through Write.
    const std::filesystem::path file = settings.FileOf(platform::SettingsScope::Machine, key);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[" << platform::Settings::SectionOf(key) << "]\nDataDir=" << dataDir.string() << "\n";
}

std::filesystem::path ProgramFixture::MakeDataDir(const std::string& name) {
    const std::filesystem::path dataDir = folder_.Path() / name;
    std::filesystem::create_directories(dataDir / "Data");
    CreateSchemaDatabase(dataDir / "Data" / "Ordwin");
    return dataDir;
}
