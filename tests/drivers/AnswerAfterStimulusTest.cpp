// The verdict's check on every kind of board: the board answered a packet
// sent after the last stimulus, which queued its packet (or, on the QTX50,
// marked it) without waiting. The host handles the board's replies as the
// check asks the link; beside the answering board, one that fell silent
// after the stimulus, one whose only late replies answer packets sent
// before it, one that answered the stimulus's own packet and nothing after,
// and one whose loss was told before the check.
#include <gtest/gtest.h>

#include <atomic>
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
    // One that does not wait and queues a packet of its own the board
    // answers (a card's outputs go unanswered); none on the QTX50, whose
    // stimuli ride a later poll.
    std::function<ThwError_t(TQtxDriver&)> answeredStimulus;
};

void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

const Model kModels[] = {
    {"QTX80", LetteredPlayed<TQtx80, qtxsim::Qtx80Model>(),
     [](TQtxDriver& d) { return d.SetDigital(1, 1, 8, 165, false); },
     [](TQtxDriver& d) { return d.TestAnalog(1, TSample::Fresh).status; },
     [](TQtxDriver& d) { return d.SetDigital(1, 1, 8, 165, false); }},
    {"QTX50", LetteredPlayed<TQtx50, qtxsim::Qtx50Model>(),
     [](TQtxDriver& d) { return d.SetDigital(1, 1, 4, 5, false); },
     [](TQtxDriver& d) { return d.TestAnalog(1, TSample::Fresh).status; }, nullptr},
    {"QTX21", Qtx21Played(), [](TQtxDriver& d) { return d.SetDigital(101, 1, 4, 5, false); },
     [](TQtxDriver& d) { return d.TestAnalog(101, TSample::Fresh).status; },
     [](TQtxDriver& d) { return d.SetSupply(101, true, false); }},
};

// What happens between the stimulus and the check.
enum class After {
    Answers,
    FallsSilent,
    AnswersTheStimulusOnly,
    OnlyLateRepliesFromBefore,
    LostBeforeTheRun,
    LostEarlierInTheRun
};

struct Case {
    const char* what;
    After after;
    bool answered;
    size_t headsTold;
};

const Case kCases[] = {
    {"the board answers after the stimulus", After::Answers, true, 0},
    {"the board falls silent after the stimulus", After::FallsSilent, false, 1},
    // No poll comes between the stimulus and the check: the packet the
    // board answered last is the one framed just before the check's first.
    {"the board answers the stimulus and falls silent", After::AnswersTheStimulusOnly, false, 1},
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
        case After::AnswersTheStimulusOnly:
            ASSERT_EQ(kHwOk, GetParam().answeredStimulus(*driver));
            AnswerTheStimulusOnly();
            return;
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

    // The link loses the replies to every packet after the first the board
    // takes: the check's first ask sends what was queued, the stimulus,
    // ahead of the polls it frames.
    void AnswerTheStimulusOnly() {
        const uint32_t framed = BoardSide::Framed(*driver);
        link->loses = [this, framed, taken = 0](const Bytes&) mutable {
            if (++taken > 1) return true;
            EXPECT_EQ(framed, BoardSide::Framed(*driver)) << "a poll was framed between the stimulus and the check";
            return false;
        };
        repliesCarried.store(0);
        link->carried = [this](const Bytes&) { repliesCarried.fetch_add(1); };
    }

    // The verdict's check; a board meant to answer the stimulus did.
    bool Confirm(After after) {
        const bool answered = driver->ConfirmAnswered();
        if (after == After::AnswersTheStimulusOnly) {
            EXPECT_GT(repliesCarried.load(), 0) << "the board did not answer the stimulus";
        }
        return answered;
    }

    std::atomic<int> repliesCarried{0};
};

TEST_P(AnswerAfterStimulus, CoversEveryPacketQueuedBeforeIt) {
    for (const Case& c : kCases) {
        if (c.after == After::AnswersTheStimulusOnly && !GetParam().answeredStimulus) continue;
        SCOPED_TRACE(c.what);
        Start();
        Prepare(c.after);
        const bool answered = Confirm(c.after);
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
