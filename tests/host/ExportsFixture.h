// Engines opened through the exports as a host opens them, with the
// scripted interpreter on the standalone driver and the host recorder.
#pragma once

#include <gtest/gtest.h>

#include "HostRecorder.h"
#include "ScopedSeam.h"
#include "ScriptedInterpreter.h"
#include "calvex/Calvex.h"

namespace calvex::test {

class ExportsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        configuration[0].boardType = 6;
        configuration[0].connectionKind = ConnectionStandalone;
    }
    VelHandle OpenEngine(VelWindow window) {
        return velOpenEx(window, HostRecorder::OnFinished, HostRecorder::OnScriptStatus, HostRecorder::OnLogLine,
                         HostRecorder::OnStatus, HostRecorder::OnProgress, configuration);
    }

    HostRecorder recorder;
    TesterConfigEntry configuration[2] = {};
    ScriptedInterpreter* interpreter = nullptr;
    testsupport::ScopedSeam<InterpreterFactory> interpreters_{DefaultInterpreterFactory(),
                                                              ScriptedInterpreterFactory(interpreter)};
};

}  // namespace calvex::test
