// Which packet a reply answers, under the link faults that test it, each row
// beside its control. The board answers in order, and its replies carry an
// 8-bit number, so the number alone tells which packet a reply answers
// only while fewer than 256 packets await a reply.
//  - LostReplies: a burst of queued outputs whose replies are lost on the
//    way (the board answers on; a lettered board may leave an output
//    unanswered, the cards answer none), or on a lettered board a burst of
//    settings, which it always answers. A good board must pass a fresh
//    reading and the verdict's check, and the reading after it; where the
//    number cannot tell, the loss is told once.
//  - BacklogAfterLoss: the link holds the board's replies while the host
//    frames packet after packet; the silence is told as a loss; then a
//    stimulus, its fresh reading, and the link hands the backlog over. A
//    wired-back unit must never read the value from before the stimulus.
//  - StallBacklog: the same with the loss told when the silence reaches
//    the loss bound, as the scheduler's watch tells it, and the link holding
//    on for many more packets; the backlog comes at once or one reply per
//    3 ms while the reading waits. The longest backlog drains before the
//    reading begins, the board answering the stimulus's polls within it: a
//    rig that hands 1500 replies one by one to a waiting reading outlasts
//    the reading's wait on a loaded host. The input at hand must then show
//    the board's last reply.
//  - Duplicated: the link hands every reply over twice.
//  - StrayOldReplies: the link hands the replies from before the stimulus
//    over again after it; their numbers fit no packet since.
//  - StrayAfterReading: the same after the fresh reading: the input at
//    hand must keep the value the reading took.
//  - KeptUntilNumberComesRound: the link keeps a poll's reply from before
//    the stimulus back until the board answers the packet 256 on, the next
//    to carry its number, and hands it over just ahead of that one's
//    reply. The input at hand must keep the value the fresh reading took
//    throughout. The same with the replies of two polls, next to each
//    other or apart, kept together: the link holds on from the first's
//    number coming round until the second's, then hands the kept replies
//    over ahead of the held ones; and with one poll's replies lost and the
//    next one's kept.
//  - KeptPastOutputs: the link keeps a poll's reply back while the board
//    answers a few ticks' polls; outputs then take the packets through its
//    number's next round and on, so that the fresh reading's first poll
//    carries it once more, and the link hands the kept reply over just
//    ahead of that poll's reply. The reading must not take the kept value.
// The driver runs without a link on the board's side rig (BoardSide.h),
// in lockstep: the reading sees each reply before the next. The drivers'
// clock moves one poll interval a tick, and the reading or the check gets
// as many ticks as its own time holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BoardSide.h"
#include "GenericBoardModel.h"
#include "ModelReadings.h"
#include "Qtx60Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "ScopedSeam.h"
#include "base/BoardClock.h"
#include "base/LinkLossWatch.h"
#include "base/ReplyMatcher.h"
#include "jigbox/JigboxCards.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

struct Model {
    const char* name;
    std::function<std::unique_ptr<TQtxDriver>(const TQtxDriverCallbacks*)> driver;
    std::function<std::unique_ptr<qtxsim::SimModel>()> board;
    std::function<void(TQtxDriver&)> prepare;
    std::function<ThwError_t(TQtxDriver&, int value)> stimulus;
    Reading reading;
    // A setting the board always answers and may take again; none on a card.
    std::function<ThwError_t(TQtxDriver&)> answeredSetting;
};

void NothingToPrepare(TQtxDriver&) {}
ThwError_t FirstGroup(TQtxDriver& d, int value) { return d.SetDigital(1, 1, 4, value, false); }
ThwError_t FirstGroupVoltage(TQtxDriver& d) { return d.ConfigDigitalGroup(1, 3300, false); }
template <int kCard>
void CardSupplyOn(TQtxDriver& d) {
    ASSERT_EQ(kHwOk, d.SetSupply(kCard * 100 + 1, true, false));
}
template <int kCard>
ThwError_t CardFirstGroup(TQtxDriver& d, int value) {
    return d.SetDigital(kCard * 100 + 1, 1, 4, value, false);
}
template <int kCard>
std::unique_ptr<qtxsim::SimModel> CardBoard() {
    return std::make_unique<qtxsim::CardModel>(kCard, qtxsim::CardModel::InfoMode::Never);
}

// The digital input: each model's first, which a wired-back unit drives
// from the first output group.
const Reading& DigitalInput(const std::vector<Reading>& readings) {
    return *std::find_if(readings.begin(), readings.end(),
                         [](const Reading& r) { return std::string_view(r.what) == "digital input"; });
}

const std::vector<Model>& Models() {
    static const std::vector<Model> models = {
        {"QTX80", Lettered<TQtx80>, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, NothingToPrepare, FirstGroup,
         DigitalInput(LetteredReadings(true)), FirstGroupVoltage},
        {"QTX80U", Lettered<TQtx80u>, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, NothingToPrepare,
         FirstGroup, DigitalInput(LetteredReadings(true)), FirstGroupVoltage},
        {"QTX80E", Lettered<TQtx80e>, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, NothingToPrepare,
         FirstGroup, DigitalInput(LetteredReadings(true)), FirstGroupVoltage},
        {"QTX60", Lettered<TQtx60>, [] { return std::make_unique<qtxsim::Qtx60Model>(); }, NothingToPrepare, FirstGroup,
         DigitalInput(LetteredReadings(false)), FirstGroupVoltage},
        {"QTX21", Card<TQtx21>, CardBoard<1>, CardSupplyOn<1>, CardFirstGroup<1>, DigitalInput(CardReadings(1))},
        {"QTX22", Card<TQtx22>, CardBoard<2>, CardSupplyOn<2>, CardFirstGroup<2>, DigitalInput(CardReadings(2))},
        {"QTX23", Card<TQtx23>, CardBoard<3>, CardSupplyOn<3>, CardFirstGroup<3>, DigitalInput(CardReadings(3))},
    };
    return models;
}

enum class Attack {
    LostReplies,
    BacklogAfterLoss,
    StallBacklog,
    Duplicated,
    StrayOldReplies,
    StrayAfterReading,
    KeptUntilNumberComesRound,
    KeptPastOutputs
};
const char* const kAttackNames[] = {
    "LostReplies",       "BacklogAfterLoss",          "StallBacklog",   "Duplicated", "StrayOldReplies",
    "StrayAfterReading", "KeptUntilNumberComesRound", "KeptPastOutputs"};
enum class Pace { AtOnce, Paced, DrainedFirst };
// LostReplies: what the lost replies answered.
enum class Lost { Outputs, Settings };
enum class Check { FreshReading, Verdict };
// KeptUntilNumberComesRound: what the link does with the replies of the
// input polls from the next one on.
enum class Kept { OnePoll, TwoTogether, TwoApart, LostThenKept };
const char* const kKeptNames[] = {"", "_TwoTogether", "_TwoApart", "_LostThenKept"};

struct Row {
    size_t model;
    Attack attack;
    // LostReplies: queued outputs whose replies are lost. BacklogAfterLoss:
    // packets framed while the link holds the replies.
    int packets;
    bool lossTold;  // BacklogAfterLoss: the silence is told as a loss
    Check check;
    bool wiredBack;
    Pace pace = Pace::AtOnce;  // StallBacklog: how the backlog comes
    Lost lost = Lost::Outputs;
    Kept kept = Kept::OnePoll;
    const Model& ModelOf() const { return Models()[model]; }
    bool Lettered() const { return model < kLetteredModels; }
    // The rows whose number cannot tell: the replies of 255 settings or
    // more lost while the board answers on, the stimulus after them taking
    // a number too. An output may go unanswered, so its lost reply leaves
    // the number telling.
    bool LossToBeTold() const { return attack == Attack::LostReplies && lost == Lost::Settings && packets + 1 >= 256; }
    static constexpr size_t kLetteredModels = 4;
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    const Row& row = info.param;
    std::string name =
        std::string(row.ModelOf().name) + "_" + kAttackNames[static_cast<int>(row.attack)] +
        std::to_string(row.packets) + (row.attack == Attack::BacklogAfterLoss && !row.lossTold ? "_NoLossTold" : "") +
        (row.check == Check::Verdict ? "_Verdict" : "_FreshReading") + (row.wiredBack ? "_WiredBack" : "_Clean") +
        (row.pace == Pace::Paced ? "_Paced" : "") + (row.pace == Pace::DrainedFirst ? "_DrainedFirst" : "") +
        (row.lost == Lost::Settings ? "_Settings" : "") + kKeptNames[static_cast<int>(row.kept)];
    return name;
}

class ReplyOrder : public ::testing::TestWithParam<Row> {
protected:
    static constexpr int kBefore = 0;
    static constexpr int kAfter = 1;
    static constexpr int kSettleTicks = 10;
    static constexpr int kStimulus = 15;
    // Ticks a fresh reading lasts at most: its report wait.
    static constexpr int kReadingTicks = TLetteredBoard::kReportTimeoutMs / TLetteredBoard::kPollIntervalMs;
    // Ticks the verdict's check lasts at most: the loss rule's silence.
    static constexpr int kVerdictTicks = TLinkLossWatch::kSilentTicksBeforeLoss + 1;
    // Ticks the link goes on holding once the fresh reading began.
    static constexpr int kHeldTicksInReading = 10;
    static constexpr uint32_t kPacedReplyMs = 3;
    // Ticks the driver may take to see replies lag without draining: the
    // replies of twice the 256 packets the number cannot tell apart.
    static constexpr int kResyncTicks = 4 * 256;

    ReplyOrder() {
        static_assert(TLetteredBoard::kPollIntervalMs == TQtxCard::kPollIntervalMs);
        static_assert(TLetteredBoard::kReportTimeoutMs == TQtxCard::kReportTimeoutMs);
        boardSideNowMs.store(1000);
        callbacks.interrupted = &ToldHeads::Told;
        callbacks.context = &told;
        board = GetParam().ModelOf().board();
        driver = GetParam().ModelOf().driver(&callbacks);
        side.beforeBoard = [this] {
            if (outputFollows.exchange(false)) Board().reading.sample(*board, kAfter);
        };
        side.loses = [this](const Bytes& packet) { return losing || OutputLeftBe(packet); };
        side.carried = [this](const Bytes& reply) {
            if (recording) settled.push_back(reply);
        };
        side.reorders = [this](const Bytes& packet, std::vector<Bytes>& replies) {
            KeepUntilNumberComesRound(packet, replies);
        };
        side.handedOver = [this] {
            if (watchAtHand) ExpectNoOtherValueAtHand();
        };
        BoardSide::Options options;
        options.clockPerReplyMs = GetParam().pace == Pace::Paced ? kPacedReplyMs : 0;
        options.duplicating = GetParam().attack == Attack::Duplicated;
        side.Attach(*driver, *board, options);
    }
    ~ReplyOrder() override {
        side.Detach();
        driver.reset();
    }
    const Model& Board() const { return GetParam().ModelOf(); }

    struct ToldHeads {
        std::atomic<int> losses{0};
        static void Told(int32_t what, std::u16string_view, void* context) {
            if (what == static_cast<int32_t>(TInterruption::LinkLost)) ++static_cast<ToldHeads*>(context)->losses;
        }
    };

    // KeptUntilNumberComesRound: the next input polls' replies are passed,
    // kept back or lost as the row's fates say. From the next packet the
    // board answers that carries a kept batch's first number, the link
    // holds the replies too, until it answers the one carrying the batch's
    // last number: then the kept replies go ahead of the held ones.
    enum class Fate { Pass, Keep, KeepWithPrevious, Lose };
    static std::vector<Fate> FatesOf(Kept kept) {
        switch (kept) {
        case Kept::OnePoll: return {Fate::Keep};
        case Kept::TwoTogether: return {Fate::Keep, Fate::KeepWithPrevious};
        case Kept::TwoApart: return {Fate::Keep, Fate::Pass, Fate::Pass, Fate::KeepWithPrevious};
        case Kept::LostThenKept: return {Fate::Lose, Fate::Keep};
        }
        return {};
    }
    struct KeptBatch {
        uint8_t first;
        uint8_t last;
        std::vector<Bytes> replies;
        bool holding = false;  // the first number came round
    };
    void KeepUntilNumberComesRound(const Bytes& packet, std::vector<Bytes>& replies) {
        if (!fates.empty() && packet[0] == kInputPoll) {
            const Fate fate = fates.front();
            fates.erase(fates.begin());
            if (fate == Fate::Keep) batches.push_back({SequenceOf(packet), SequenceOf(packet), {}});
            if (fate == Fate::KeepWithPrevious) batches.back().last = SequenceOf(packet);
            if (fate == Fate::Keep || fate == Fate::KeepWithPrevious)
                batches.back().replies.insert(batches.back().replies.end(), replies.begin(), replies.end());
            if (fate != Fate::Pass) replies.clear();
            return;
        }
        // A lettered board's acknowledgement of an output that the link loses
        // hands nothing over.
        if (replies.empty() || OutputLeftBe(packet)) return;
        const auto due = std::find_if(batches.begin(), batches.end(), [&packet](const KeptBatch& b) {
            return b.holding || b.first == SequenceOf(packet);
        });
        if (due == batches.end()) return;
        due->holding = true;
        due->replies.insert(due->replies.end(), replies.begin(), replies.end());
        replies.clear();
        if (SequenceOf(packet) != due->last) return;
        replies = std::move(due->replies);
        batches.erase(due);
    }
    bool KeptHandedOver() const { return fates.empty() && batches.empty(); }

    // KeptPastOutputs: an output whose acknowledgement the link loses, as
    // a lettered board that leaves outputs unanswered.
    bool OutputLeftBe(const Bytes& packet) const { return leavingOutputsBe && packet[0] == kOutput; }
    // KeptPastOutputs: with one poll's reply kept, the board answers a few
    // ticks' polls, then outputs take the packets up to the one before the
    // stimulus, two rounds after the kept poll: the reading's first poll
    // carries its number.
    void KeepPastOutputs() {
        fates = {Fate::Keep};
        while (!fates.empty()) side.Tick();
        const uint32_t framed = BoardSide::Framed(*driver);
        const uint32_t kept = framed - 1 - static_cast<uint8_t>(framed - 1 - batches.front().first);
        for (int tick = 0; tick < kSettleTicks; ++tick) side.Tick();
        ASSERT_LT(BoardSide::Framed(*driver), kept + TReplyMatcher::kNumbers) << "the kept number came round";
        leavingOutputsBe = GetParam().Lettered();
        for (int value = 0; BoardSide::Framed(*driver) < kept + 2 * TReplyMatcher::kNumbers - 1; value ^= 1)
            ASSERT_EQ(kHwOk, Board().stimulus(*driver, value));
        side.SendQueued();
    }

    // A value at hand is the one the fresh reading took. Between ticks the
    // last report may be too old to be at hand, which is no value.
    void ExpectNoOtherValueAtHand() {
        const TReading atHand = Board().reading.read(*driver, TSample::AtHand);
        if (atHand.Ok())
            EXPECT_EQ(TReading::Of(kAfter), atHand)
                << "FALSE VALUE: a reply kept back until its number came round was taken as the board's now";
    }

    // `operation` on a thread of its own while the board is polled, at most
    // `ticks` ticks; then the operation's own time ends it.
    template <class Result>
    Result WhilePolling(std::function<Result()> operation, int ticks) {
        const std::shared_future<Result> result = side.StartWaiter(std::move(operation));
        for (int tick = 0; tick < ticks && result.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
             ++tick) {
            if (tick == kHeldTicksInReading) side.Release();
            side.Tick();
        }
        side.Release();
        side.EndWaiter();
        return result.get();
    }

    // The unit's input holds `kAfter` throughout (clean) or follows the
    // output from the stimulus on (wired-back).
    void Settle() {
        Board().prepare(*driver);
        ASSERT_EQ(kHwOk, Board().stimulus(*driver, 0));
        Board().reading.sample(*board, GetParam().wiredBack ? kBefore : kAfter);
        recording = true;
        for (int tick = 0; tick < kSettleTicks; ++tick) side.Tick();
        recording = false;
    }
    // The same output or setting again, `count` times, whose replies are lost.
    void LoseRepliesToQueued(int count, Lost what) {
        losing = true;
        for (int packet = 0; packet < count; ++packet)
            ASSERT_EQ(kHwOk, what == Lost::Outputs ? Board().stimulus(*driver, 0) : Board().answeredSetting(*driver));
        side.SendQueued();
        losing = false;
    }
    // The link holds every reply while `count` packets are framed; the
    // silence is told as a loss, as the scheduler's watch tells it.
    void HoldReplies(int count, bool tellLoss) {
        side.Hold();
        const uint32_t first = BoardSide::Framed(*driver);
        while (BoardSide::Framed(*driver) - first < static_cast<uint32_t>(count)) side.Tick();
        if (tellLoss) driver->OnLinkLost();
    }
    // The link holds every reply; the silence is told as a loss once it
    // lasted the loss bound; the link holds on until `count` packets were
    // framed.
    void StallPast(int count) {
        side.Hold();
        const uint32_t first = BoardSide::Framed(*driver);
        for (int tick = 0; tick < kVerdictTicks; ++tick) side.Tick();
        driver->OnLinkLost();
        while (BoardSide::Framed(*driver) - first < static_cast<uint32_t>(count)) side.Tick();
    }
    void Stimulus() {
        outputFollows = GetParam().wiredBack;
        ASSERT_EQ(kHwOk, Board().stimulus(*driver, kStimulus));
    }

    void ExpectFreshReading(const char* which) {
        const Reading& reading = Board().reading;
        const TReading value =
            WhilePolling<TReading>([this, &reading] { return reading.read(*driver, TSample::Fresh); }, kReadingTicks);
        if (GetParam().wiredBack) {
            EXPECT_NE(TReading::Of(kBefore), value)
                << "FALSE PASS: " << which << " took a reply from before its stimulus";
        }
        EXPECT_EQ(TReading::Of(kAfter), value) << "GOOD BOARD FAILED: " << which << " missed the board's reply";
    }

    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &BoardSideTick};
    ToldHeads told;
    TQtxDriverCallbacks callbacks;
    std::unique_ptr<qtxsim::SimModel> board;
    std::unique_ptr<TQtxDriver> driver;
    BoardSide side;
    bool losing = false;
    bool recording = false;
    std::vector<Bytes> settled;  // the replies before the stimulus
    std::atomic<bool> outputFollows{false};
    // KeptUntilNumberComesRound: the next input poll's replies are kept
    // back until the board answers a packet carrying its number again.
    static constexpr uint8_t kInputPoll = 'i';
    std::vector<Fate> fates;
    std::vector<KeptBatch> batches;
    // Each reply handed over leaves the input at hand as the reading took it.
    std::atomic<bool> watchAtHand{false};
    // KeptPastOutputs: a lettered board leaves outputs unanswered.
    bool leavingOutputsBe = false;
    static constexpr uint8_t kOutput = 'e';  // a lettered board's group output
};

TEST_P(ReplyOrder, AGoodBoardPassesAndAStaleValueIsNeverTaken) {
    const Row& row = GetParam();
    Settle();
    if (row.attack == Attack::LostReplies) LoseRepliesToQueued(row.packets, row.lost);
    if (row.attack == Attack::BacklogAfterLoss) HoldReplies(row.packets, row.lossTold);
    if (row.attack == Attack::StallBacklog) StallPast(row.packets);
    if (row.attack == Attack::KeptUntilNumberComesRound) {
        fates = FatesOf(row.kept);
        while (!fates.empty()) side.Tick();
    }
    if (row.attack == Attack::KeptPastOutputs) KeepPastOutputs();
    const int lossesBefore = told.losses;
    Stimulus();
    if (row.pace == Pace::DrainedFirst) {
        for (int tick = 0; tick < kHeldTicksInReading; ++tick) side.Tick();
        side.Release();
        EXPECT_EQ(TReading::Of(kAfter), Board().reading.read(*driver, TSample::AtHand))
            << "FALSE VALUE: the input at hand is not the board's last reply once the backlog drained";
    }
    if (row.attack == Attack::StrayOldReplies) {
        side.Deliver(settled);
    }
    if (row.LossToBeTold()) {
        // Until the driver has seen the replies lag without draining, a
        // reading may time out: the loss is told once, and the board read
        // as it answers from then on.
        for (int tick = 0; tick < kResyncTicks && told.losses == lossesBefore; ++tick) side.Tick();
        ASSERT_GT(told.losses, lossesBefore) << "GOOD BOARD FAILED: replies matched 256 packets early for good";
        const int lossesTold = told.losses;
        for (int tick = 0; tick < kSettleTicks; ++tick) side.Tick();
        ExpectFreshReading("the reading after the loss");
        EXPECT_EQ(lossesTold, told.losses) << "a good board was told lost again";
        return;
    }
    if (row.check == Check::Verdict) {
        const bool answered = WhilePolling<bool>([this] { return driver->ConfirmAnswered(); }, kVerdictTicks);
        EXPECT_TRUE(answered) << "GOOD BOARD FAILED: the verdict's check missed a board that answered";
    } else {
        ExpectFreshReading("the fresh reading");
    }
    EXPECT_EQ(lossesBefore, told.losses) << "GOOD BOARD FAILED: a board that answered was told lost";
    if (row.attack == Attack::KeptUntilNumberComesRound) {
        watchAtHand = GetParam().wiredBack;
        for (int tick = 0; tick < kResyncTicks && !KeptHandedOver(); ++tick) side.Tick();
        ASSERT_TRUE(KeptHandedOver()) << "the board answered no packet carrying a kept reply's number";
        watchAtHand = false;
    }
    if (row.attack == Attack::StrayAfterReading) {
        side.Deliver(settled);
        EXPECT_EQ(TReading::Of(kAfter), Board().reading.read(*driver, TSample::AtHand))
            << "FALSE VALUE: a reply held back past later replies changed the input at hand";
    }
    // The next statement, or the next run's first, reads the board as it
    // answers now.
    for (int tick = 0; tick < kSettleTicks; ++tick) side.Tick();
    ExpectFreshReading("the reading after it");
    EXPECT_EQ(lossesBefore, told.losses) << "GOOD BOARD FAILED: a board that answered was told lost";
}

constexpr int kLongStallPackets = 1500;

// `withinNumber`: the rows whose every reply the 8-bit number places by
// itself; the others need the silence or a resynchronisation.
std::vector<Row> Rows(bool withinNumber) {
    std::vector<Row> rows;
    for (size_t m = 0; m < Models().size(); ++m) {
        for (int lost : {200, 254, 255, 256, 300, 1000}) {
            if ((lost + 1 < 256) != withinNumber) continue;
            for (Check check : {Check::FreshReading, Check::Verdict}) {
                rows.push_back({m, Attack::LostReplies, lost, false, check, false});
                if (Models()[m].answeredSetting)
                    rows.push_back({m, Attack::LostReplies, lost, false, check, false, Pace::AtOnce, Lost::Settings});
            }
        }
        for (bool wired : {true, false}) {
            if (!withinNumber) {
                rows.push_back({m, Attack::BacklogAfterLoss, 250, true, Check::FreshReading, wired});
                rows.push_back({m, Attack::BacklogAfterLoss, 250, false, Check::FreshReading, wired});
                for (Kept kept : {Kept::OnePoll, Kept::TwoTogether, Kept::TwoApart, Kept::LostThenKept})
                    rows.push_back({m, Attack::KeptUntilNumberComesRound, 256, false, Check::FreshReading, wired,
                                    Pace::AtOnce, Lost::Outputs, kept});
                rows.push_back({m, Attack::KeptPastOutputs, 0, false, Check::FreshReading, wired});
                for (int packets : {150, 300, 600})
                    for (Pace pace : {Pace::AtOnce, Pace::Paced})
                        rows.push_back({m, Attack::StallBacklog, packets, true, Check::FreshReading, wired, pace});
                // Past the packets the driver once kept for a stall.
                rows.push_back(
                    {m, Attack::StallBacklog, kLongStallPackets, true, Check::FreshReading, wired, Pace::DrainedFirst});
                continue;
            }
            rows.push_back({m, Attack::BacklogAfterLoss, 100, true, Check::FreshReading, wired});
            for (Attack attack : {Attack::Duplicated, Attack::StrayOldReplies})
                for (Check check : {Check::FreshReading, Check::Verdict})
                    rows.push_back({m, attack, 0, false, check, wired});
            rows.push_back({m, Attack::StrayAfterReading, 0, false, Check::FreshReading, wired});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(ByNumber, ReplyOrder, ::testing::ValuesIn(Rows(true)), RowName);
INSTANTIATE_TEST_SUITE_P(PastTheNumber, ReplyOrder, ::testing::ValuesIn(Rows(false)), RowName);

}  // namespace
}  // namespace calvex::test
