// A QTX80 driver against the simulated QTX80 over a pseudo-terminal, with
// a simulated PIC on its programmer ports and an LPC2000 on its UART; the
// driver's log and progress reports recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../common/HexText.h"
#include "../common/TempDir.h"
#include "LpcIspModel.h"
#include "PicTargetModel.h"
#include "Qtx80Model.h"
#include "SimBoard.h"
#include "SimEntry.h"
#include "platform/Text.h"
#include "qtx80/Qtx80.h"

namespace calvex::test {

using qtxsim::Bytes;

struct Reports {
    std::mutex lock;
    std::vector<std::string> log;       // "kind:text"
    std::vector<std::string> progress;  // "text value"

    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> g(lock);
        return log;
    }
    bool Logged(const std::string& line) {
        const auto l = Log();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    static Reports& Of(void* c) { return *static_cast<Reports*>(c); }
    static void OnLog(std::u16string_view text, int32_t kind, int32_t, void* c) {
        std::lock_guard<std::mutex> g(Of(c).lock);
        Of(c).log.push_back(std::to_string(kind) + ":" + platform::ToUtf8(text));
    }
    static void OnProgress(std::u16string_view text, int32_t value, void* c) {
        std::lock_guard<std::mutex> g(Of(c).lock);
        Of(c).progress.push_back(platform::ToUtf8(text) + " " + std::to_string(value));
    }
};

class ProgrammerBoard : public ::testing::Test {
protected:
    static constexpr uint16_t kPic18F4520Id = 264 << 4 | 2;

    ProgrammerBoard()
        : model(new qtxsim::Qtx80Model),
          pic(kPic18F4520Id, false),
          board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) {
            std::lock_guard<std::mutex> g(wireLock);
            wire.push_back(p.bytes);
        });
        model->SetProgrammerModel([this](const Bytes& p) { return pic.OnPacket(p); });
        callbacks.logLine = &Reports::OnLog;
        callbacks.progress = &Reports::OnProgress;
        callbacks.context = &reports;
    }
    void SetUp() override {
        const std::string path = board.OpenPty();
        ASSERT_FALSE(path.empty());
        entry = testsupport::PtyEntry(path, 1);
        driver = std::make_unique<TQtx80>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        if (driver) driver->Abort(false);
        driver.reset();
    }

    std::vector<Bytes> Wire() {
        std::lock_guard<std::mutex> g(wireLock);
        return wire;
    }
    // The last programmer packet the board received, once `ends` command 8
    // packets arrived; 0 when they did not.
    uint8_t LastProgrammerCommand(size_t ends) {
        if (!board.WaitForPacketsStartingWith(8, ends, 2000)) return 0;
        uint8_t last = 0;
        for (const qtxsim::ReceivedPacket& p : board.Received())
            if (p.bytes[0] <= 15) last = p.bytes[0];
        return last;
    }
    int32_t Program(int32_t port, const std::string& file) {
        std::u16string name = platform::ToUtf16(file);
        return driver->Program(port, name, false);
    }

    std::mutex wireLock;
    std::vector<Bytes> wire;     // outlives the board's thread, which feeds it
    qtxsim::Qtx80Model* model;   // owned by the board
    qtxsim::PicTargetModel pic;  // outlives the board's thread, which calls it
    qtxsim::SimBoard board;
    Reports reports;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx80> driver;
    TempDir dir;
};

}  // namespace calvex::test
