// Help provider for tests: records the topics asked for and shows none.
#pragma once

#include <vector>

#include "editor/HelpProvider.h"

class RecordingHelp : public IHelpProvider {
public:
    bool ShowTopic(int helpContext) override {
        topics.push_back(helpContext);
        return true;
    }
    std::vector<int> topics;
};
