// The serial field's answer and the run's start, on every model with a
// serial field: a run starts with no answer of the unit, so a field read
// before the unit answered in this run is "no packet received", never the
// answer the run before took in (within it or behind its end); the unit's
// next answer is read. Beside them the control: the unit answers first in
// the next run, and the read gives that answer.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CommandPacket.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80uModel.h"
#include "Recorder.h"
#include "SimRigs.h"
#include "jigbox/Jigbox.h"
#include "jigbox/JigboxCards.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

constexpr char kEarlierAnswer[] = "a run read an answer of the run before";

constexpr int32_t kManualMode = 0;
constexpr int32_t kAutoMode = 1;
constexpr int kAnswerMs = 3000;  // guard on the wait for a packet to come

constexpr uint8_t kRunBeforeAnswer = 0x41;
constexpr uint8_t kLateAnswer = 0x42;  // taken in behind the run's end
constexpr uint8_t kThisRunsAnswer = 0x43;

// The QTX50's data packet ends in a check byte the board does not look at.
Bytes Qtx50Answer(const Bytes& data) {
    Bytes p(data.size() + 2, 0);
    p[0] = 'Z';
    std::copy(data.begin(), data.end(), p.begin() + 1);
    return p;
}

// The Jigbox fixture with its QTX21 alone: the fixture's run reaches the
// card, which shares the fixture's packet handler.
class JigboxRig : public Rig {
public:
    JigboxRig() : board_(std::make_unique<qtxsim::CardModel>(1, qtxsim::CardModel::InfoMode::Never), true) {
        Watch(board_);
        entries_[0].boardType = 8;
        entries_[0].connectionKind = ConnectionFtdiUsb;
        platform::CopyTerminated(entries_[0].address, 100, platform::ToUtf16(board_.OpenPty()));
        jigbox_ = std::make_unique<TJigbox>(&callbacks_, false, entries_.data());
    }
    ~JigboxRig() override {
        jigbox_->Abort(false);
        jigbox_.reset();
    }
    TQtxDriver& Driver() override { return *jigbox_; }
    qtxsim::SimBoard& Simulator() override { return board_; }

private:
    UsbOverPty usb_;
    qtxsim::SimBoard board_;
    TQtxDriverCallbacks callbacks_;
    std::array<TesterConfigEntry, 2> entries_{};  // the second ends the list
    std::unique_ptr<TJigbox> jigbox_;
};

struct ModelCase {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
    int32_t channel;  // the UART the field travels on
    // The board's packet that brings the unit's answer `data`.
    std::function<Bytes(const Bytes& data)> answer;
    // The board sends the packet by itself (the QTX50): an answer counts
    // only once the packet went out, which its letter shows on the wire.
    std::optional<uint8_t> sendsByItself;
};

std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }

struct RunCase {
    const char* tag;
    // The unit answers once more after the run before ended, before the next opened.
    bool answersBehindTheEnd;
    // The unit answers in the next run before the field is read (control).
    bool answersFirst;
};

std::ostream& operator<<(std::ostream& out, const RunCase& c) { return out << c.tag; }

class SerialFieldRunStart : public ::testing::TestWithParam<std::tuple<ModelCase, RunCase>> {
protected:
    const ModelCase& Model() const { return std::get<0>(GetParam()); }
    const RunCase& Run() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        // Set while no receive thread runs: before the rig, cleared after it.
        TPacketHandler::RxHook() = [this](const TPacketHandler&, std::span<const uint8_t> bytes) {
            judged.Add(Bytes(bytes.begin(), bytes.end()));
        };
        rig = Model().make();
        DescribePacket();
        // Acknowledged: the board is reached (the fixture has no link of its own).
        ASSERT_EQ(Driver().ConfigSerial(Model().channel, 9600, 0, kManualMode, kAutoMode, 32, 10, 0, 0, true), kHwOk);
    }
    void TearDown() override {
        rig.reset();
        TPacketHandler::RxHook() = nullptr;
    }
    TQtxDriver& Driver() { return rig->Driver(); }
    TPacketHandler& Fields() { return *Driver().GetSerialFieldHandler(); }

    void DescribePacket() { DescribeCommandPacket(Fields()); }
    // The unit answers `value`; true once the driver has judged it.
    bool UnitAnswers(uint8_t value) {
        const size_t before = judged.Count();
        rig->Simulator().SendPacket(Model().answer({value}));
        return judged.WaitFor(before + 1, kAnswerMs);
    }
    // The field's result, and its value when one was read.
    std::pair<int32_t, std::optional<int32_t>> ReadField() {
        int32_t value = -1;
        const int32_t result = Fields().GetRxFieldInt(TPacketHandler::kPacketSelector, u"Status", &value);
        return {result, result == TPacketHandler::FieldOk ? std::optional(value) : std::nullopt};
    }
    // The run before: the unit's answer is read in it.
    void RunBefore() {
        Driver().OpenRun();
        if (const std::optional<uint8_t> letter = Model().sendsByItself) {
            ASSERT_TRUE(rig->Packets().WaitFor(0, Letter(*letter), kAnswerMs)) << "the board never sent the packet";
        }
        ASSERT_TRUE(UnitAnswers(kRunBeforeAnswer)) << "the answer never reached the driver";
        ASSERT_EQ(ReadField().second, kRunBeforeAnswer) << "the run before did not read its own answer";
        Driver().CloseRun();
        if (Run().answersBehindTheEnd) {
            ASSERT_TRUE(UnitAnswers(kLateAnswer)) << "the late answer never reached the driver";
        }
    }

    testsupport::Recorder<Bytes> judged;  // each packet the handler judged
    std::unique_ptr<Rig> rig;
};

TEST_P(SerialFieldRunStart, ARunReadsOnlyItsOwnAnswers) {
    RunBefore();
    if (HasFatalFailure()) return;
    Driver().OpenRun();
    if (!Run().answersFirst) {
        const auto [result, value] = ReadField();
        EXPECT_EQ(result, TPacketHandler::NoPacketReceived)
            << kEarlierAnswer << ": " << (value ? std::to_string(*value) : "none");
    }
    ASSERT_TRUE(UnitAnswers(kThisRunsAnswer)) << "this run's answer never reached the driver";
    EXPECT_EQ(ReadField(), std::make_pair(int32_t{TPacketHandler::FieldOk}, std::optional<int32_t>(kThisRunsAnswer)))
        << "this run's answer was not read";
    Driver().CloseRun();
}

// The run before sent the packet and ended before the unit's answer came:
// that answer, taken in once the next run opened and before the next run's
// own packet went out, answers the earlier run's packet, not the next unit;
// the unit's next answer is read. Beside it the control: the packet the run
// before sent was answered within it, and the next unit's first answer is
// read. The QTX50 sends the packet by itself as a run opens, so an answer
// after that is the run's own: it is not among these models.
class LateAnswerOfTheRunBefore : public SerialFieldRunStart {};

TEST_P(LateAnswerOfTheRunBefore, IsNoAnswerOfTheNextRun) {
    for (const bool answeredInRun : {false, true}) {
        SCOPED_TRACE(answeredInRun ? "answered within the run before (control)" : "answered after the next run opened");
        Driver().OpenRun();
        ASSERT_EQ(Driver().UartWrite(Model().channel, nullptr, 0, kAnswerMs), kHwOk)
            << "the packet was not acknowledged";
        if (answeredInRun) ASSERT_TRUE(UnitAnswers(kRunBeforeAnswer));
        Driver().CloseRun();
        Driver().OpenRun();
        ASSERT_TRUE(UnitAnswers(kLateAnswer)) << "the answer never reached the driver";
        const auto [result, value] = ReadField();
        if (answeredInRun) {
            EXPECT_EQ(value, kLateAnswer) << "the next unit's first answer was not read";
        } else {
            EXPECT_EQ(result, TPacketHandler::NoPacketReceived)
                << kEarlierAnswer << ": " << (value ? std::to_string(*value) : "none");
        }
        ASSERT_TRUE(UnitAnswers(kThisRunsAnswer));
        EXPECT_EQ(ReadField().second, kThisRunsAnswer) << "this run's answer was not read";
        Driver().CloseRun();
    }
}

const ModelCase kModels[] = {
    {"QTX80", [] { return std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1); }, 1, qtxsim::Qtx80Model::UartPacket,
     std::nullopt},
    {"QTX80U", [] { return std::make_unique<PtyRig<TQtx80u, qtxsim::Qtx80uModel>>(7); }, 1,
     qtxsim::Qtx80Model::UartPacket, std::nullopt},
    {"QTX80E", [] { return std::make_unique<TcpRig>(); }, 1, qtxsim::Qtx80Model::UartPacket, std::nullopt},
    {"QTX60", [] { return std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4); }, 1, qtxsim::Qtx80Model::UartPacket,
     std::nullopt},
    {"QTX50", [] { return std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0); }, 1, Qtx50Answer, 'Z'},
    {"QTX21", [] { return std::make_unique<CardRig<TQtx21>>(1, 8); }, 101, qtxsim::CardModel::UartPacket, std::nullopt},
    {"QTX22", [] { return std::make_unique<CardRig<TQtx22>>(2, 9); }, 201, qtxsim::CardModel::UartPacket, std::nullopt},
    {"Jigbox", [] { return std::make_unique<JigboxRig>(); }, 101, qtxsim::CardModel::UartPacket, std::nullopt},
};

std::vector<ModelCase> ScriptSentModels() {
    std::vector<ModelCase> models;
    for (const ModelCase& model : kModels)
        if (!model.sendsByItself) models.push_back(model);
    return models;
}

const RunCase kRuns[] = {
    {"AnswerInTheRunBefore", false, false},
    {"AnswerBehindTheRunsEnd", true, false},
    {"UnitAnswersFirst", false, true},                 // control
    {"UnitAnswersFirstAfterALateAnswer", true, true},  // control
};

INSTANTIATE_TEST_SUITE_P(ScriptSentModels, LateAnswerOfTheRunBefore,
                         ::testing::Combine(::testing::ValuesIn(ScriptSentModels()), ::testing::Values(kRuns[0])),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name); });

INSTANTIATE_TEST_SUITE_P(Models, SerialFieldRunStart,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kRuns)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).tag;
                         });

}  // namespace
}  // namespace calvex::test
