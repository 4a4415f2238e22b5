// The Jigbox cards: their packets and waits against the simulated cards,
// and their replies straight into the dispatcher.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>

#include "CardFixture.h"
#include "RecordingTree.h"
#include "ScopedSeam.h"
#include "TestProcess.h"
#include "base/BoardClock.h"
#include "jigbox/JigboxCards.h"

namespace calvex::test {
namespace {

Bytes Payload(const Bytes& packet) { return Bytes(packet.begin() + 2, packet.end()); }

constexpr uint8_t kResetLetter = 0x60;

class Card21 : public ::testing::Test {
protected:
    void SetUp() override {
        entry = sim.Entry(8);
        callbacks = events.Callbacks();
        card = std::make_unique<TQtx21>(&callbacks, false, &entry);
        card->Start();
        ASSERT_TRUE(card->LinkOpen());
    }
    void TearDown() override {
        if (card) card->Abort(false);
        card.reset();
    }

    UsbOverPty usb;
    SimCard sim{1};
    CardEvents events;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx21> card;
};

TEST_F(Card21, SupplyConfigurationOnTheWire) {
    struct Case {
        int32_t mv, ma;
        int32_t result;
        uint16_t sentMv, sentMa;
    };
    const Case cases[] = {
        {1000, 500, kHwOk, 1240, 500},     // raised to the lowest setting
        {12000, 1000, kHwOk, 12000, 583},  // 12 W cut to 7 W
        {5000, 1000, kHwOk, 5000, 1000},   // 5 W passes
        {24000, 2000, kHwOk, 24000, 291},  // capped at 1000 mA, then 7 W
        {24001, 100, kHwBadValue, 0, 0},
    };
    for (const Case& c : cases) {
        const size_t from = sim.wire.Count();
        EXPECT_EQ(c.result, card->ConfigSupply(101, c.mv, c.ma, true)) << c.mv;
        const auto sent = sim.wire.Since(from, Letter('a'));
        if (c.result != kHwOk) {
            EXPECT_TRUE(sent.empty()) << c.mv;
            continue;
        }
        ASSERT_EQ(1u, sent.size()) << c.mv;
        const Bytes want{1,
                         0,
                         static_cast<uint8_t>(c.sentMv),
                         static_cast<uint8_t>(c.sentMv >> 8),
                         static_cast<uint8_t>(c.sentMa),
                         static_cast<uint8_t>(c.sentMa >> 8)};
        EXPECT_EQ(want, Payload(sent[0])) << c.mv;
    }
    EXPECT_EQ(1260, card->GetSupplyMinMv());  // what the card reports all the same
}

// Two threads (the window and the script) set one output of the card at
// once: the card's last packet for it carries what the driver holds, as
// when they set it one after the other (control).
TEST_F(Card21, AnOutputTwoThreadsSetAtOnceEndsOnTheCardAsTheDriverHoldsIt) {
    TQtx21& d = *card;
    constexpr int32_t kGroup = 101, kAnalog = 101;
    const auto set = [&d](int32_t first, int32_t last, int32_t value) {
        return [&d, first, last, value] { EXPECT_EQ(kHwOk, d.SetDigital(kGroup, first, last, value, false)); };
    };
    const auto analog = [&d](int32_t mv) { return [&d, mv] { EXPECT_EQ(kHwOk, d.SetAnalog(kAnalog, mv, false)); }; };
    // Letter, sequence, card channel, then the word; an analog output's has a 0 before its value.
    const auto groupOne = [](const Bytes& p) { return p.size() >= 5 && p[0] == 'e' && p[2] == 1; };
    const auto analogOne = [](const Bytes& p) { return p.size() >= 6 && p[0] == 'd' && p[2] == 1; };
    struct Case {
        const char* what;
        OutputRace race;
    };
    const Case cases[] = {
        {"halves of one group",
         {set(1, 4, 0), set(1, 2, 0b11), set(3, 4, 0b11), groupOne, 3,
          [](const Bytes& p) { return (p[3] | p[4] << 8) == 0xF; }}},
        {"one analog output, two values",
         {analog(500), analog(1000), analog(2000), analogOne, 3,
          [&d](const Bytes& p) { return (p[4] | p[5] << 8) == d.AnalogOutput(kAnalog).GetValue(); }}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, RoundsDisagreeing(sim.wire, c.race, false)) << c.what << ", one after the other";
        EXPECT_EQ(0, RoundsDisagreeing(sim.wire, c.race, true))
            << c.what << ": the card's last packet is not the driver's";
    }
}

TEST_F(Card21, QueuedCommandGoesAheadOfThePollsWithoutChangingTheirOrder) {
    ASSERT_TRUE(sim.wire.WaitFor(0, Letter('i')));
    const size_t from = sim.wire.Count();
    ASSERT_EQ(kHwOk, card->SetDigital(101, 1, 4, 0x5, true));
    ASSERT_TRUE(testprocess::Eventually([&] { return sim.wire.Count() >= from + 12; }, 3000));
    std::string order;
    for (const Bytes& p : sim.wire.Since(from, [](const Bytes&) { return true; })) order += static_cast<char>(p[0]);
    EXPECT_EQ('e', order.front()) << order;
    const std::string polls = order.substr(1);
    const size_t start = polls.find('j');
    ASSERT_NE(std::string::npos, start) << order;
    for (size_t i = start; i + 3 <= polls.size(); i += 3) EXPECT_EQ("jhi", polls.substr(i, 3)) << order;
}

TEST_F(Card21, UnansweredCommandIsSentThreeTimesAndAbortEndsTheWait) {
    sim.model->SetIgnoreCommands(true);
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), 50);
    const size_t from = sim.wire.Count();
    EXPECT_EQ(kHwNoReply, card->SetSupply(101, true, true));
    // The last try may reach the card after the operation gave up.
    ASSERT_TRUE(sim.wire.WaitForCount(from, Letter('f'), 3));
    EXPECT_EQ(3u, sim.wire.Since(from, Letter('f')).size());
    auto waiting = std::async(std::launch::async, [&] { return card->ConfigDigitalGroup(101, 3300, true); });
    // Set again until the wait has begun: a set before it is cleared by it.
    while (waiting.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) card->Abort(true);
    EXPECT_EQ(kHwAborted, waiting.get());
}

TEST_F(Card21, RangesOfTheCard) {
    EXPECT_EQ(kHwBadChannel, card->ConfigSupply(201, 5000, 100, false));
    EXPECT_EQ(kHwBadChannel, card->ConfigDigitalGroup(103, 5000, false));
    EXPECT_EQ(kHwNotSupported, card->SetDigital(103, 1, 1, 1, false));
    EXPECT_EQ(kHwBadChannel, card->SetDigital(101, 3, 2, 1, false));
    EXPECT_EQ(kHwBadChannel, card->SetAnalog(105, 100, false));
    EXPECT_EQ(kHwBadValue, card->SetAnalog(104, 24001, false));
    EXPECT_EQ(TReading::Failed(kHwBadChannel), card->TestDigital(105, TSample::Recent));
    EXPECT_EQ(TReading::Failed(kHwNotSupported), card->TestCounter(101, TSample::Recent));
    uint8_t text[65] = {};
    ASSERT_EQ(kHwOk, card->ConfigSerial(101, 9600, 0, 0, 0, 1, 1, 0, 0x33, true));
    EXPECT_EQ(kHwPacketTooBig, card->UartWrite(101, text, 65, -1));
    const size_t from = sim.wire.Count();
    EXPECT_EQ(kHwOk, card->UartWrite(101, text, 64, -1));
    const auto sent = sim.wire.WaitFor(from, Letter('g'));
    ASSERT_TRUE(sent);
    EXPECT_EQ(69u, sent->size());  // 70 bytes with the checksum: 64 data bytes, CR LF
}

// The card resets itself before the host hears of the change.
TEST_F(Card21, FirstCardInformationResetsTheCard) {
    sim.board.SendPacket(sim.model->InfoPacket(0));
    ASSERT_TRUE(events.statuses.WaitFor(1, 3000));
    EXPECT_EQ(std::vector<int32_t>{-2}, events.statuses.Items());
    EXPECT_TRUE(sim.wire.WaitFor(0, Letter(kResetLetter)));
}

// A card announces itself on its link by itself; the driver takes those
// frames for no reply of its own: no short packet, sequence gap or status
// comes of them, and commands are still acknowledged. The gaps are counted
// while only the polls run: one thread numbers them and the card answers
// in order, whereas a command numbered while a tick's polls go out may
// overtake them and count a gap of its own.
TEST_F(Card21, IdentificationFramesOnTheLinkAreIgnored) {
    qtxsim::CardModel::Info info;
    info.serial = 0x6F6F6F6F;  // 'o' bytes where a reply carries its sequence
    sim.model->SetInfo(info);
    sim.model->SetLocation("oooo");
    sim.model->SetDigitalInputs(0x01);
    ASSERT_TRUE(
        testprocess::Eventually([&] { return card->TestDigital(101, TSample::Recent) == TReading::Of(1); }, 3000));
    const int32_t gaps = card->SequenceGapCount();
    sim.board.SendEvery(sim.model->Identification(), 2);
    const int polls = sim.model->Polls();
    ASSERT_TRUE(testprocess::Eventually([&] { return sim.model->Polls() >= polls + 20; }, 3000));
    sim.model->SetDigitalInputs(0x04);
    ASSERT_TRUE(
        testprocess::Eventually([&] { return card->TestDigital(103, TSample::Recent) == TReading::Of(1); }, 3000));
    EXPECT_EQ(gaps, card->SequenceGapCount());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(kHwOk, card->ConfigSupply(101, 5000, 100, true)) << i;
    EXPECT_EQ(0, card->ShortPacketCount());
    EXPECT_EQ(0u, events.statuses.Count()) << "no card information came";
    std::lock_guard<std::mutex> g(events.lock);
    EXPECT_TRUE(events.failures.empty());
}

// A pty whose reader has gone away (the program ended) must not stall the
// simulated card: its own frames are dropped once they pile up unread, so
// the simulator's thread, and with it its shutdown, never blocks on them.
TEST(SimCardLine, UnreadIdentificationFramesDoNotPileUp) {
    auto sim = std::make_unique<SimCard>(1);
    const std::string path = sim->board.OpenPty();
    ASSERT_FALSE(path.empty());
    const int idle = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(idle, 0);
    sim->board.SendEvery(sim->model->Identification(), 1);
    const auto unread = [idle] {
        int waiting = 0;
        return ioctl(idle, FIONREAD, &waiting) == 0 ? waiting : -1;
    };
    // Once the reader has fallen behind, frames are skipped; over a few
    // hundred of them, unbounded sending would fill the line's buffer (4 KB),
    // after which the simulator's writes would block. What the kernel still
    // had on its way when the sending stopped is far less than that.
    constexpr int kLineBuffer = 4096;
    ASSERT_TRUE(testprocess::Eventually([&] { return sim->board.SkippedPeriodicFrames() >= 300; }, 5000));
    EXPECT_LT(unread(), kLineBuffer);
    sim.reset();
    close(idle);
}

// ---- Replies straight into the dispatcher ----

// The replies below are numbered 0: they answer the card's first poll,
// which the scheduler sends before the first of them, and the drivers'
// clock stands still, so the reports they bring stay recent.
class CardReplies : public ::testing::Test {
protected:
    template <class Card>
    void Reply(Card& card, Bytes payload) {
        const uint8_t* poll = nullptr;
        if (!polled) {
            ASSERT_GT(card.GetNextPacket(&poll), 0);
        }
        polled = true;
        const Bytes p = WithChecksum(std::move(payload));
        card.DispatchReply(p.data(), static_cast<int32_t>(p.size()));
    }
    testsupport::ScopedSeam<TTickSource> stillClock{BoardClock(), [] { return 1000u; }};
    bool polled = false;
    CardEvents events;
    TQtxDriverCallbacks callbacks = events.Callbacks();
};

TEST_F(CardReplies, SupplyStatesAndTheirNotices) {
    TQtx22 card(&callbacks, true, nullptr);
    struct Step {
        uint8_t flags;
        int32_t state;
        size_t overloads, usbLow;
    };
    const Step steps[] = {{2, 2, 1, 0}, {2, 2, 1, 0}, {0, 0, 1, 0}, {2, 2, 2, 0},
                          {8, 3, 2, 1}, {8, 3, 2, 1}, {1, 1, 2, 1}};
    for (const Step& s : steps) {
        Reply(card, {'j', 0, 1, s.flags, 0x2C, 0x01});
        EXPECT_EQ(TReading::Of(s.state), card.GetSupplyState(201, TSample::Recent));
        std::lock_guard<std::mutex> g(events.lock);
        EXPECT_EQ(s.overloads, events.overloads.size());
        EXPECT_EQ(s.usbLow, events.usbLow.size());
    }
    EXPECT_EQ(TReading::Of(300), card.TestSupplyCurrent(201, TSample::Recent));
    EXPECT_EQ((std::pair<int32_t, int32_t>{1, 300}), events.overloads[0]);
    EXPECT_EQ(2, events.usbLow[0]);     // the card number
    Reply(card, {'j', 0, 2, 2, 0, 0});  // another supply: ignored
    EXPECT_EQ(TReading::Of(1), card.GetSupplyState(201, TSample::Recent));
}

TEST_F(CardReplies, SequenceGaps) {
    TQtx21 card(&callbacks, false, nullptr);
    struct Step {
        uint8_t sequence;
        int32_t gaps;
    };
    Reply(card, {'o', 4});
    const int32_t before = card.SequenceGapCount();
    const Step steps[] = {{5, 0}, {7, 1}, {8, 1}, {255, 2}, {0, 2}};
    for (const Step& s : steps) {
        Reply(card, {'o', s.sequence});
        EXPECT_EQ(before + s.gaps, card.SequenceGapCount()) << int(s.sequence);
        EXPECT_EQ(s.sequence, card.Status().commStatus.load());
    }
}

TEST_F(CardReplies, Qtx23InputsTakeSevenBits) {
    TQtx23 card(&callbacks, false, nullptr);
    Bytes report(22, 0);
    report[0] = 'i';
    report[5] = 0xFF;
    report[6 + 2 * 7] = 0x34;
    report[7 + 2 * 7] = 0x12;
    Reply(card, report);
    for (int32_t n = 301; n <= 307; ++n) EXPECT_EQ(TReading::Of(1), card.TestDigital(n, TSample::Recent)) << n;
    EXPECT_EQ(TReading::Failed(kHwBadChannel), card.TestDigital(308, TSample::Recent));
    EXPECT_EQ(TReading::Of(0), card.TestAnalog(301, TSample::Recent));
    EXPECT_EQ(TReading::Of(0x1234), card.TestAnalog(308, TSample::Recent));
    report.pop_back();
    Reply(card, report);  // one short: dropped and counted
    EXPECT_EQ(1, card.ShortPacketCount());
}

TEST_F(CardReplies, Qtx22KeepsUartDataInRingTwo) {
    TQtx22 card(&callbacks, false, nullptr);
    ASSERT_EQ(kHwOk, card.ConfigSerial(201, 9600, 0, 0, 0, 1, 1, 0, 0, false));
    Reply(card, {'g', 'a', 'b', 'c'});
    uint8_t buffer[8] = {};
    int32_t count = sizeof buffer;
    EXPECT_EQ(kHwOk, card.UartRead(201, 0, buffer, &count, 2));
    EXPECT_EQ(2, count);
    EXPECT_EQ('a', buffer[0]);
    EXPECT_EQ(kHwOk, card.UartFlush(201));
    count = sizeof buffer;
    EXPECT_EQ(kHwRxTimeout, card.UartRead(201, 0, buffer, &count, 1));
    EXPECT_EQ(kHwBadChannel, card.UartRead(101, 0, buffer, &count, 1));
}

TEST_F(CardReplies, CanFrameLengthIsBoundedByThePacket) {
    TQtx22 card(&callbacks, false, nullptr);
    Reply(card, qtxsim::CardModel::CanPacket(0, 0x123, {1, 2, 3}, 8));
    TCanMessage message;
    ASSERT_EQ(kHwOk, card.CanReceive(201, 0, &message));
    EXPECT_EQ(0x123u, message.identifier);
    EXPECT_EQ(3u, message.length);
}

// The card's reader and scheduler call the model's overrides: a card opens
// its link only when told to, once it is whole.
TEST(CardStart, LinkOpensOnlyOnStart) {
    UsbOverPty usb;
    SimCard sim(2);
    TesterConfigEntry entry = sim.Entry(9);
    TQtx22 card(nullptr, false, &entry);
    EXPECT_FALSE(card.LinkOpen());
    EXPECT_FALSE(card.SchedulerRunning());
    card.Start();
    EXPECT_TRUE(card.LinkOpen());
    EXPECT_TRUE(card.SchedulerRunning());
    EXPECT_TRUE(sim.wire.WaitFor(0, Letter('i')));
}

TEST(Qtx22Bus, I2cIsAnsweredByItsResult) {
    UsbOverPty usb;
    SimCard sim(2);
    sim.model->SetI2cResult(0x5A);
    TesterConfigEntry entry = sim.Entry(9);
    TQtx22 card(nullptr, false, &entry);
    card.Start();
    ASSERT_TRUE(card.LinkOpen());
    uint8_t byte = 0;
    EXPECT_EQ(kHwOk, card.I2cRead(201, &byte, true));
    EXPECT_EQ(0x5A, byte);
    bool acknowledged = false;
    EXPECT_EQ(kHwOk, card.I2cWrite(201, 0x11, &acknowledged, true));
    EXPECT_TRUE(acknowledged);
    EXPECT_EQ(kHwBadChannel, card.I2cStart(101, true));
    EXPECT_EQ(0, sim.model->Malformed());
}

TEST_F(CardReplies, ReplyCreditAndTreeObjectsByModel) {
    TQtx21 first(&callbacks, true, nullptr);
    TQtx23 third(&callbacks, false, nullptr);
    const Bytes ack{'o', 0, static_cast<uint8_t>(-'o')};
    for (int i = 0; i < 40; ++i) {
        first.OnLinkPacket(ack.data(), 3);
        third.OnLinkPacket(ack.data(), 3);
    }
    EXPECT_EQ(100, first.ReplyCredit());
    EXPECT_EQ(30, third.ReplyCredit());
    EXPECT_EQ(u"T1", first.Status().Label());
    EXPECT_EQ(u"Type 3", third.Status().Label());
    EXPECT_EQ(TIoBinding::Tree, third.DigitalInput(307).Binding());
    EXPECT_EQ(&third, third.Group(301).Driver());
    EXPECT_EQ(7, third.Group(301).BitCount());
    EXPECT_EQ(-1, third.StatusValue());
}

}  // namespace
}  // namespace calvex::test

namespace calvex::test {
namespace {

// The three cards hang their objects under one parent: each category once,
// in the order of the first card that has it.
// A card number outside 1..3 (a table of cards the engine did not build)
// gets no label rather than a neighbouring text.
TEST(CardTree, StatusLabelsOfCardsOneToThreeOnly) {
    const struct {
        int32_t card;
        bool shortForm;
        std::u16string label;
    } cases[] = {{1, false, u"Type 1"}, {3, false, u"Type 3"}, {2, true, u"T2"},
                 {0, false, u""},       {4, true, u""},        {4, false, u""}};
    for (const auto& c : cases) EXPECT_EQ(CardStatusLabel(c.card, c.shortForm), c.label) << c.card << c.shortForm;
}

TEST(CardTree, ThreeCardsShareTheirCategoryNodes) {
    TQtx21 card1(nullptr, true, nullptr);
    TQtx22 card2(nullptr, true, nullptr);
    TQtx23 card3(nullptr, true, nullptr);
    RecordingNode root(u"Test Head");
    for (TQtxCard* card :
         {static_cast<TQtxCard*>(&card1), static_cast<TQtxCard*>(&card2), static_cast<TQtxCard*>(&card3)})
        for (TQtxIo* object : card->Objects()) object->AttachTree(root);
    EXPECT_EQ(root.ChildTexts(),
              (std::vector<std::u16string>{u"UART", u"Power Supplies", u"Digital Inputs", u"Digital Outputs",
                                           u"Analog Inputs", u"Analog Outputs", u"Status info", u"RS485", u"CAN"}));
    EXPECT_EQ(root.Find(u"Status info")->ChildTexts(), (std::vector<std::u16string>{u"T1", u"T2", u"T3"}));
    EXPECT_EQ(root.Find(u"Power Supplies")->ChildTexts(), (std::vector<std::u16string>{u"101", u"201", u"301"}));
    EXPECT_EQ(root.Find(u"Digital Inputs")->ChildCount(), 15);
    EXPECT_EQ(root.Find(u"Digital Outputs")->ChildTexts(),
              (std::vector<std::u16string>{u"Group 101", u"Group 102", u"Group 201", u"Group 202", u"Group 301"}));
    EXPECT_EQ(root.Find(u"UART")->ChildTexts(), (std::vector<std::u16string>{u"101", u"201"}));
    EXPECT_EQ(root.Find(u"RS485")->At(0).ChildCount(), 5) << "no STX, Tx-mode and Rx-mode rows";
}

}  // namespace
}  // namespace calvex::test

namespace calvex::test {
namespace {

// ---- A card that falls silent is told lost ----
//
// The card runs without its link: the test plays its scheduler and its
// receive thread, handing each poll to the simulated card and its replies
// back, holding back those the row says, and moves the drivers' clock on
// instead of waiting.

std::atomic<uint32_t> cardNowMs{0};
uint32_t CardTick() { return cardNowMs.load(); }

struct LossesTold {
    std::vector<std::u16string> heads;
    static void Told(int32_t what, std::u16string_view head, void* context) {
        if (what == static_cast<int32_t>(TInterruption::LinkLost))
            static_cast<LossesTold*>(context)->heads.emplace_back(head);
    }
};

// What reaches the host once the card has answered two poll cycles.
enum class Afterwards {
    Answers,           // the card goes on answering every poll
    Nothing,           // the card falls silent
    HeldBackReply,     // it falls silent; the link then hands over a reply
                       // it held back past the second cycle's replies
    LateRepliesInTurn  // the second cycle's replies come late, in order
};

struct SilenceCase {
    const char* name;
    Afterwards afterwards;
    bool named;  // the head is told lost
};

std::ostream& operator<<(std::ostream& out, const SilenceCase& c) { return out << c.name; }

const SilenceCase kSilenceCases[] = {
    {"AnsweringCardIsNotNamed", Afterwards::Answers, false},
    {"SilentCardIsNamed", Afterwards::Nothing, true},
    {"SilentCardIsNamedThoughAHeldBackReplyCameLast", Afterwards::HeldBackReply, true},
    {"CardWhoseRepliesCameLateInTurnIsNotNamed", Afterwards::LateRepliesInTurn, false},
};

class SilentCard : public ::testing::TestWithParam<SilenceCase> {
protected:
    SilentCard() {
        callbacks.interrupted = &LossesTold::Told;
        callbacks.context = &told;
        cardNowMs.store(1000);
    }

    template <class Card>
    void Start(int card) {
        told.heads.clear();
        sim = std::make_unique<qtxsim::CardModel>(card);
        driver = std::make_unique<Card>(&callbacks, false, nullptr);
        base = card * 100;
    }
    // One poll cycle; the card's replies are returned, not handed over.
    std::vector<Bytes> PollHoldingReplies() {
        std::vector<Bytes> replies;
        for (int phase = 0; phase < kPhasesPerCycle; ++phase) {
            const uint8_t* packet = nullptr;
            for (int32_t length = driver->GetNextPacket(&packet); length > 0; length = driver->GetNextPacket(&packet))
                for (Bytes& reply : sim->OnPacket(Bytes(packet, packet + length - 1)))
                    replies.push_back(WithChecksum(std::move(reply)));
        }
        return replies;
    }
    void HandOver(const std::vector<Bytes>& replies) {
        for (const Bytes& reply : replies) driver->OnLinkPacket(reply.data(), static_cast<int32_t>(reply.size()));
    }
    TReading Read() { return driver->TestDigital(base + 1, TSample::Recent); }
    // The reading on another thread while the card answers every poll.
    TReading ReadWhileAnswering() {
        auto result = std::async(std::launch::async, [this] { return Read(); });
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            HandOver(PollHoldingReplies());
        return result.get();
    }
    // Past the age of a recent sample and of a recent answer.
    void Age() { cardNowMs.fetch_add(2 * static_cast<uint32_t>(driver->GetPollInterval())); }

    // Two poll cycles, then what the row says; the reading that follows.
    TReading Run(Afterwards afterwards) {
        sim->SetDigitalInputs(1);
        std::vector<Bytes> first = PollHoldingReplies();
        const Bytes heldBack = first.front();
        first.erase(first.begin());
        HandOver(first);
        const std::vector<Bytes> second = PollHoldingReplies();
        if (afterwards != Afterwards::LateRepliesInTurn) HandOver(second);
        Age();
        if (afterwards == Afterwards::Answers) return ReadWhileAnswering();
        if (afterwards == Afterwards::HeldBackReply) HandOver({heldBack});
        if (afterwards == Afterwards::LateRepliesInTurn) HandOver(second);
        const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
        return Read();
    }

    template <class Card>
    void Check(int card) {
        SCOPED_TRACE(card);
        Start<Card>(card);
        const TReading reading = Run(GetParam().afterwards);
        EXPECT_EQ(GetParam().afterwards == Afterwards::Answers ? TReading::Of(1) : TReading::Failed(kHwNoReply),
                  reading);
        const std::vector<std::u16string> named =
            GetParam().named ? std::vector<std::u16string>{driver->HeadName()} : std::vector<std::u16string>{};
        EXPECT_EQ(named, told.heads) << "a card silent through a reading's wait is told lost, "
                                        "one that answered lately is not";
        driver.reset();
    }

    static constexpr int kPhasesPerCycle = 5;
    static constexpr uint32_t kQuickWaitMs = 20;
    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &CardTick};
    LossesTold told;
    TQtxDriverCallbacks callbacks;
    std::unique_ptr<qtxsim::CardModel> sim;
    std::unique_ptr<TQtxCard> driver;
    int32_t base = 0;
};

TEST_P(SilentCard, OnEveryCardAReadingThatFindsNoReplyNamesTheHeadOnlyWhenNothingNewCame) {
    Check<TQtx21>(1);
    Check<TQtx22>(2);
    Check<TQtx23>(3);
}

INSTANTIATE_TEST_SUITE_P(Afterwards, SilentCard, ::testing::ValuesIn(kSilenceCases),
                         [](const ::testing::TestParamInfo<SilenceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace calvex::test
