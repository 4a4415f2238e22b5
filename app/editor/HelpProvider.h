// Opens the test-language manual at a topic. The program's provider looks
// for the manual beside the program and says so when it is missing; tests
// give a recorder.
#pragma once

#include <QString>

class IHelpProvider {
public:
    virtual ~IHelpProvider() = default;
    // False when no manual is installed (the person was told).
    virtual bool ShowTopic(int helpContext) = 0;
};

class TManualHelpProvider : public IHelpProvider {
public:
    // The manual in the folder "Help" beside the program.
    TManualHelpProvider();
    explicit TManualHelpProvider(QString manualFile) : manualFile_(std::move(manualFile)) {}
    bool ShowTopic(int helpContext) override;
    const QString& ManualFile() const { return manualFile_; }

private:
    QString manualFile_;
};
