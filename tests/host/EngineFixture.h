// An executer on the standalone driver with the scripted interpreter, the
// host recorder and the fake clock, and a pump window standing for the
// host's window.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FakeClock.h"
#include "HostRecorder.h"
#include "ScriptedInterpreter.h"
#include "host/TestExecuter.h"
#include "platform/WindowMessage.h"

namespace calvex::test {

// Bound on each wait for the worker or the window, so a hang fails the test instead of blocking
// it.
inline constexpr uint32_t kRunTimeoutMs = 5000;

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    void Open() {
        // Board type 6 selects the standalone model, so the runs need no board.
        configuration_[0].boardType = 6;
        configuration_[0].connectionKind = ConnectionStandalone;
        // The factory fills `interpreter` with the interpreter it makes; tests script it through
        // that pointer.
        engine = std::make_unique<TTestExecuter>(configuration_, false, ScriptedInterpreterFactory(interpreter), clock);
        // Requests the executer posts to this handle reach the pump below.
        ASSERT_TRUE(engine->Start(window.Handle(), HostRecorder::Callbacks()));
    }

    // Runs the tests and waits for OnFinished.
    void RunAndWait(std::vector<std::u16string> scripts, bool syntaxCheck = false, bool rerun = false,
                    const std::u16string& preparation = u"", const std::u16string& preamble = u"",
                    const std::u16string& postamble = u"") {
        // Designated initializers must keep the member order of the options struct.
        ASSERT_EQ(1, engine->ExecuteTests({.syntaxCheck = syntaxCheck,
                                           .rerun = rerun,
                                           .preparation = preparation,
                                           .preamble = preamble,
                                           .postamble = postamble,
                                           .scripts = std::move(scripts)}));
        // Waits only for the first finish, so this helper suits one run per test.
        ASSERT_TRUE(host.WaitFinished(1));
    }

    HostRecorder host;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::vector<platform::WindowMsg> posted;
    // Each message is recorded in `posted` and then handed to the engine's window procedure, as a
    // host window would do. This happens on whichever thread calls `PumpWait`.
    platform::PumpWindow window{[this](const platform::WindowMsg& msg) {
        posted.push_back(msg);
        VelWindowMessage message{msg.message, msg.wParam, msg.lParam, 0};
        engine->WndProc(&message);
    }};
    TesterConfigEntry configuration_[2] = {};
    ScriptedInterpreter* interpreter = nullptr;
    // Declared last so it is destroyed first, while the window, recorder and clock it uses still
    // exist.
    std::unique_ptr<TTestExecuter> engine;
};

}  // namespace calvex::test
