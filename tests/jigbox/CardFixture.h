// A Jigbox card driver against its simulated card over a pseudo-terminal,
// opened as its USB device through the transport seam, with the packets on
// the card's wire and the host callbacks the cards use recorded.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "CardModel.h"
#include "Qtx80Fixture.h"
#include "Recorder.h"
#include "SimBoard.h"
#include "UsbOverPty.h"
#include "jigbox/Jigbox.h"
#include "platform/Text.h"

namespace calvex::test {

// What a card or the fixture told the host.
struct CardEvents {
    std::mutex lock;
    // Reported after the reset that a change brings: a test waits for it.
    testsupport::Recorder<int32_t> statuses;
    std::vector<std::pair<int32_t, int32_t>> overloads;
    std::vector<int32_t> usbLow;
    std::vector<std::u16string> failures;
    std::u16string recordName;
    int32_t recordSerial = -1;

    static CardEvents& Of(void* c) { return *static_cast<CardEvents*>(c); }
    TQtxDriverCallbacks Callbacks() {
        TQtxDriverCallbacks c;
        c.statusChanged = [](int32_t s, void* x) { Of(x).statuses.Add(s); };
        c.supplyOverload = [](int32_t supply, int32_t ma, void* x) {
            std::lock_guard<std::mutex> g(Of(x).lock);
            Of(x).overloads.emplace_back(supply, ma);
        };
        c.usbVoltageLow = [](int32_t card, void* x) {
            std::lock_guard<std::mutex> g(Of(x).lock);
            Of(x).usbLow.push_back(card);
        };
        c.logLine = [](std::u16string_view text, int32_t kind, int32_t, void* x) {
            std::lock_guard<std::mutex> g(Of(x).lock);
            if (kind == 1) Of(x).failures.emplace_back(text);
        };
        c.statusRecord = [](bool, int32_t, bool, int32_t, std::u16string_view name, int32_t serial, int32_t, void* x) {
            std::lock_guard<std::mutex> g(Of(x).lock);
            Of(x).recordName = name;
            Of(x).recordSerial = serial;
        };
        c.context = this;
        return c;
    }
};

// One simulated card on a pty.
struct SimCard {
    explicit SimCard(int card, qtxsim::CardModel::InfoMode mode = qtxsim::CardModel::InfoMode::Never)
        : model(new qtxsim::CardModel(card, mode)), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }
    // A configuration entry naming this card's pty.
    TesterConfigEntry Entry(int32_t code) {
        TesterConfigEntry entry{};
        entry.boardType = code;
        entry.connectionKind = ConnectionFtdiUsb;
        platform::CopyTerminated(entry.address, 100, platform::ToUtf16(board.OpenPty()));
        return entry;
    }

    Wire wire;
    qtxsim::CardModel* model;  // owned by the board
    qtxsim::SimBoard board;
};

// Three cards, each on its own simulator, in one fixture of test heads.
class ThreeSimCards : public ::testing::Test {
protected:
    void SetUp() override {
        entries = {cards[0].Entry(8), cards[1].Entry(9), cards[2].Entry(10), TesterConfigEntry{}};
        callbacks = events.Callbacks();
        jigbox = std::make_unique<TJigbox>(&callbacks, true, entries.data());
        for (int card = 1; card <= 3; ++card) ASSERT_TRUE(jigbox->GetCard(card)->LinkOpen()) << card;
    }
    void TearDown() override { jigbox.reset(); }

    UsbOverPty usb;
    std::array<SimCard, 3> cards{SimCard{1}, SimCard{2}, SimCard{3}};
    std::vector<TesterConfigEntry> entries;
    CardEvents events;
    TQtxDriverCallbacks callbacks;
    std::unique_ptr<TJigbox> jigbox;
};

}  // namespace calvex::test
