// A QTX80E driver against the simulated QTX80E over loopback TCP. The
// driver asks for port 64000 of its entry's address; the transport factory
// records that and connects to the simulator's port instead.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "Qtx80Fixture.h"
#include "Qtx80eModel.h"
#include "link/TransportFactory.h"
#include "qtx80e/Qtx80e.h"

namespace calvex::test {

// Host callbacks of the CAN error path, counted.
struct CanErrors {
    std::atomic<int> calls{0};
    std::atomic<int32_t> lastBits{0};
    static void Record(int32_t, int32_t bits, void* c) {
        auto* self = static_cast<CanErrors*>(c);
        self->lastBits.store(bits);
        self->calls.fetch_add(1);
    }
};

class Qtx80eBoard : public ::testing::Test {
protected:
    Qtx80eBoard() : model(new qtxsim::Qtx80eModel), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }
    void SetUp() override {
        simPort = board.ListenTcp();
        ASSERT_GT(simPort, 0);
        Transports().openTcp = [this](const std::string& host, int port, int abortFd, OpenError& error) {
            requestedPort.store(port);
            return OpenTcpTransport(host, simPort, 2000, error, abortFd);
        };
        entry.boardType = 5;
        platform::CopyTerminated(entry.address, 100, u"127.0.0.1");
    }
    void Start() {
        driver = std::make_unique<TQtx80e>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        if (driver) driver->Abort(false);
        driver.reset();
        Transports() = TransportFactory::Default();
    }

    Wire wire;
    qtxsim::Qtx80eModel* model;  // owned by the board
    qtxsim::SimBoard board;
    int simPort = -1;
    std::atomic<int> requestedPort{-1};
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx80e> driver;
};

}  // namespace calvex::test
