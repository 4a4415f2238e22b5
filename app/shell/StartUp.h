// The checks of program start-up that may end the program before its main
// window exists: one copy per desktop, the settings, the PCB database.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "base/Options.h"
#include "pcbs/database/SqliteDatabase.h"
#include "shell/SingleInstance.h"

class TStartUp {
public:
    explicit TStartUp(const QString& executablePath);

    // Runs the checks in order. False when the program must end now: the
    // reason has been shown to the user.
    bool Run();

    // After a false Run(): the program ends because another copy runs here,
    // not because start-up failed.
    bool AnotherCopyRuns() const { return anotherCopyRuns_; }

    const std::string& ProgramName() const { return programName_; }
    // Valid after Run() got as far as the settings.
    TOptions& Options() { return *options_; }
    // DataDir + "/Data/Ordwin".
    std::string DatabasePath();

    // The main window takes over what start-up opened.
    std::unique_ptr<TSingleInstance> TakeInstanceLock() { return std::move(instance_); }
    std::unique_ptr<TOptions> TakeOptions() { return std::move(options_); }
    std::unique_ptr<TSqliteDatabase> TakeDatabase() { return std::move(database_); }

private:
    bool CheckSingleInstance();
    bool OpenDatabase();

    std::string programName_;
    bool anotherCopyRuns_ = false;
    std::unique_ptr<TSingleInstance> instance_;
    std::unique_ptr<TOptions> options_;
    std::unique_ptr<TSqliteDatabase> database_;
};
