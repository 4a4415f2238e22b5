// Who runs a head's self-test suite: the main window shows it on the test
// screen and runs it.
#pragma once

#include <QString>
#include <functional>

class ISelfTestRunner {
public:
    virtual ~ISelfTestRunner() = default;
    // Shows the head's one-script suite in `folder` and runs it;
    // `onFinished` hears that session's verdict.
    virtual void RunSelfTest(const QString& headName, const QString& folder,
                             std::function<void(int verdict)> onFinished) = 0;
};
