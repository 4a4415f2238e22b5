// The verdict's check on every kind of board: the board answered a packet
// sent after the last stimulus, which queued its packet (or, on the QTX50,
// marked it) without waiting. The host handles the board's replies as the
// check asks the link; beside the answering board, one that fell silent
// after the stimulus, one whose only late replies answer packets sent
// before it, and one whose loss was told before the check.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PlayedBoardRig.h"
#include "Qtx50Model.h"
#include "Qtx80Model.h"
#include "qtx50/Qtx50.h"
#include "qtx80/Qtx80.h"

namespace calvex::test {
namespace {

constexpr char kPassedUnanswered[] = "the run passed although the board did not answer after its last stimulus";

struct Model {
    const char* name;
    PlayedModel played;
    std::function<ThwError_t(TQtxDriver&)> stimulus;  // one that does not wait
    std::function<ThwError_t(TQtxDriver&)> reading;   // one that waits for the board
};

void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

const Model kModels[] = {
    {"QTX80", LetteredPlayed<TQtx80, qtxsim::Qtx80Model>(),
     [](TQtxDriver& d) { return d.SetDigital(1, 1, 8, 165, false); },
     [](TQtxDriver& d) { return d.TestAnalog(1, TSample::Fresh).status; }},
    {"QTX50", LetteredPlayed<TQtx50, qtxsim::Qtx50Model>(),
     [](TQtxDriver& d) { return d.SetDigital(1, 1, 4, 5, false); },
     [](TQtxDriver& d) { return d.TestAnalog(1, TSample::Fresh).status; }},
    {"QTX21", Qtx21Played(), [](TQtxDriver& d) { return d.SetDigital(101, 1, 4, 5, false); },
     [](TQtxDriver& d) { return d.TestAnalog(101, TSample::Fresh).status; }},
};

// What happens between the stimulus and the check.
enum class After { Answers, FallsSilent, OnlyLateRepliesFromBefore, LostBeforeTheRun, LostEarlierInTheRun };

struct Case {
    const char* what;
    After after;
    bool answered;
    size_t headsTold;
};

const Case kCases[] = {
    {"the board answers after the stimulus", After::Answers, true, 0},
    {"the board falls silent after the stimulus", After::FallsSilent, false, 1},
    {"only replies to packets sent before the stimulus come, late", After::OnlyLateRepliesFromBefore, false, 1},
    // Told once as it happened and once more by the check: the loss came
    // before the run whose verdict this is.
    {"the loss was told before the run", After::LostBeforeTheRun, false, 2},
    // The run's log named the head already: the check names it no more.
    {"the loss was told earlier in the run", After::LostEarlierInTheRun, false, 1},
};

class AnswerAfterStimulus : public PlayedBoardRig, public ::testing::WithParamInterface<Model> {
protected:
    static constexpr uint32_t kQuickWaitMs = 20;
    AnswerAfterStimulus() : PlayedBoardRig(kQuickWaitMs) {}

    void Start() {
        PlayedBoardRig::Start(GetParam().played);
        link->SetStalled(true);
    }

    // The board's replies reach the driver as its waits ask the link.
    void Prepare(After after) {
        switch (after) {
        case After::Answers: break;
        case After::FallsSilent: link->SetSilent(true); break;
        case After::OnlyLateRepliesFromBefore:
            link->Exchange();  // answered, but not handled yet: the host stalls
            ASSERT_EQ(kHwOk, GetParam().stimulus(*driver));
            link->SetSilent(true);
            return;
        case After::LostBeforeTheRun:
        case After::LostEarlierInTheRun:
            link->SetSilent(true);
            link->Advance(2 * static_cast<uint32_t>(driver->GetPollInterval()));
            ASSERT_EQ(kHwNoReply, GetParam().reading(*driver));
            if (after == After::LostBeforeTheRun) driver->OpenRun();
            break;
        }
        ASSERT_EQ(kHwOk, GetParam().stimulus(*driver));
    }
};

TEST_P(AnswerAfterStimulus, CoversEveryPacketQueuedBeforeIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Start();
        Prepare(c.after);
        const bool answered = driver->ConfirmAnswered();
        if (c.answered) {
            EXPECT_TRUE(answered) << "a board that answered is taken for silent";
        } else {
            EXPECT_FALSE(answered) << kPassedUnanswered;
        }
        EXPECT_EQ(c.headsTold, told.heads.size()) << "the head named on each loss the check found";
        for (const std::u16string& head : told.heads) EXPECT_EQ(driver->HeadName(), head);
        driver.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfBoard, AnswerAfterStimulus, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
