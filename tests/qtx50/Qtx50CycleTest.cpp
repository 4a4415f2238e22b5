// The QTX50's poll cycle, packets and ranges, without a board: the test
// plays the scheduler and calls the poll itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <string>

#include "Qtx50Host.h"
#include "ScopedSeam.h"
#include "qtx50/Qtx50.h"

namespace calvex::test {
namespace {

// One letter per poll, '_' for a quiet one.
std::string Polls(TQtx50& d, int count) {
    std::string letters;
    for (int i = 0; i < count; ++i) {
        const uint8_t* packet = nullptr;
        letters += d.GetNextPacket(&packet) > 0 ? static_cast<char>(packet[0]) : '_';
    }
    return letters;
}

// A board that answers each packet at once: the status, the inputs, the
// extension inputs (none) and the acknowledgements.
void AnswerAtOnce(TQtx50& d, const uint8_t* packet) {
    switch (packet[0]) {
    case 'V': {
        Bytes status(qtx50::kStatusReplyLength, 0);
        status[0] = 'V';
        Receive(d, status);
        return;
    }
    case 'T': {
        Bytes inputs(25, 0);
        inputs[0] = 'T';
        Receive(d, inputs);
        return;
    }
    case '\\': Receive(d, {'\\', 0, static_cast<uint8_t>(-'\\')}); break;
    case 'Q':
    case 'R':
    case 'S':
    case 'U': break;
    default: return;
    }
    Receive(d, {'['});
}

enum class Board { Answers, Silent };

// What the scheduler sends in `ticks` ticks: each tick takes packets until
// the poll hands out nothing. Ticks are separated by '/', '-' for a quiet
// one.
std::string Batches(TQtx50& d, int ticks, Board board = Board::Answers) {
    std::string letters;
    for (int t = 0; t < ticks; ++t) {
        if (t > 0) letters += '/';
        const size_t before = letters.size();
        const uint8_t* packet = nullptr;
        while (d.GetNextPacket(&packet) > 0) {
            letters += static_cast<char>(packet[0]);
            if (board == Board::Answers) AnswerAtOnce(d, packet);
        }
        if (letters.size() == before) letters += '-';
    }
    return letters;
}

// One poll, answered at once.
Bytes Poll(TQtx50& d) {
    const uint8_t* packet = nullptr;
    const int32_t length = d.GetNextPacket(&packet);
    if (length <= 0) return {};
    Bytes sent(packet, packet + length);
    AnswerAtOnce(d, sent.data());
    return sent;
}

// A one-byte serial-field packet on the driver's handler.
void DescribePacket(TQtx50& d) {
    TPacketHandler& h = *d.GetSerialFieldHandler();
    h.Reset(TPacketHandler::MostSignificantFirst);
    h.SetTxSize(0);
    h.AddTxField(u"Cmd", 1, 0x52);
    h.Finalize();
}

TEST(Qtx50Cycle, TicksByWhatIsPendingAndConfigured) {
    struct Case {
        const char* what;
        std::function<void(TQtx50&)> setup;
        std::string ticks;
        Board board = Board::Answers;
    };
    const auto allFour = [](TQtx50& d) {
        d.ConfigDigitalGroup(1, 3300, false);
        d.SetSupply(2, true, false);
        d.ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, 0, false);
        d.ConfigSupply(1, 5000, 0, false);
    };
    const Case cases[] = {
        // Without extension outputs the extension step ends the batch and
        // the pause takes a tick of its own: a status request every 200 ms.
        {"idle", [](TQtx50&) {}, "VT/-/VT/-"},
        {"extension outputs", [](TQtx50& d) { d.ConfigExtIo(0, 1, false); }, "\\/VT\\/VT\\"},
        // The board sends its extension inputs only in reply to '\'.
        {"extension inputs alone", [](TQtx50& d) { d.ConfigExtIo(1, 0, false); }, "\\/VT\\/VT\\"},
        {"one configuration", [](TQtx50& d) { d.ConfigSupply(1, 5000, 0, false); }, "Q/VT/-/VT"},
        {"all in their order", allFour, "QSUR/VT/-"},
        // While the one before it is owed its '[', a configuration waits for
        // the status request, whose reply tells the two '[' apart.
        {"all in their order, no '[' comes", allFour, "Q/VS/VU/VR/VT/-", Board::Silent},
        // The kind sent last changes nothing in the order of the others.
        {"after the serial port, the switches and the supply",
         [](TQtx50& d) {
             d.ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, 0, false);
             Batches(d, 1);
             d.SetSupply(2, true, false);
             d.ConfigSupply(1, 5000, 0, false);
         },
         "QU/VT/-"},
        {"serial-field data in a run",
         [](TQtx50& d) {
             DescribePacket(d);
             d.OpenRun();
         },
         "VZT/-/VZT/-"},
        // The packet belongs to a run: none before the first one opens.
        {"serial-field data before the first run", DescribePacket, "VT/-/VT/-"},
        {"serial-field data after a run",
         [](TQtx50& d) {
             DescribePacket(d);
             d.OpenRun();
             d.CloseRun();
         },
         "VT/-/VT/-"},
    };
    for (const Case& c : cases) {
        TQtx50 d(nullptr, nullptr);
        c.setup(d);
        const int ticks = static_cast<int>(std::count(c.ticks.begin(), c.ticks.end(), '/')) + 1;
        EXPECT_EQ(c.ticks, Batches(d, ticks, c.board)) << c.what;
    }
}

TEST(Qtx50Cycle, PendingPacketInTheMiddleOfTheCycle) {
    TQtx50 d(nullptr, nullptr);
    EXPECT_EQ("V", Polls(d, 1));
    d.ConfigSupply(2, 12000, 0, false);
    EXPECT_EQ("Q_VT__V", Polls(d, 7));
}

TEST(Qtx50Cycle, CheckBytes) {
    TQtx50 d(nullptr, nullptr);
    EXPECT_EQ((Bytes{'V', 0xAA}), Poll(d));
    ASSERT_EQ(kHwOk, d.SetDigital(5, 1, 8, 0x81, false));
    ASSERT_EQ(kHwOk, d.SetAnalog(8, 0x1234, false));
    Bytes outputs(23, 0);
    outputs[0] = 'T';
    outputs[15] = 0x34;
    outputs[16] = 0x12;
    outputs[21] = 0x81;
    EXPECT_EQ(outputs, Poll(d));  // the check byte stays 0
    ASSERT_EQ(kHwOk, d.ConfigExtIo(2, 1, false));
    ASSERT_EQ(kHwOk, d.SetDigital(6, 2, 3, 3, false));
    // '\' 2 1 0x06: the last byte brings the sum to 0.
    EXPECT_EQ((Bytes{'\\', 2, 1, 0x06, static_cast<uint8_t>(-('\\' + 2 + 1 + 6))}), Poll(d));
    d.ConfigSupply(1, 0x0102, 0, false);
    d.ConfigSupply(2, 0x0304, 0, false);
    EXPECT_EQ((Bytes{'Q', 0x02, 0x01, 0, 0, 0x04, 0x03, 0, 0, 0}), Poll(d));
    d.ConfigSerial(1, 38400, 0, 0, 0, 16, 20, 1, 0, false);
    EXPECT_EQ((Bytes{'S', 0x00, 0x96, 8, 16, 20, 0}), Poll(d));
    d.SetSupply(2, true, false);
    EXPECT_EQ((Bytes{'U', 2, 0}), Poll(d));
}

TEST(Qtx50Operations, RangesAndFields) {
    struct Case {
        const char* what;
        std::function<int32_t(TQtx50&)> op;
        int32_t result;
    };
    const Case cases[] = {
        {"switch supply 3", [](TQtx50& d) { return d.SetSupply(3, true, false); }, kHwNotSupported},
        {"configure supply 3", [](TQtx50& d) { return d.ConfigSupply(3, 5000, 0, false); }, kHwBadChannel},
        {"supply beyond 16 bits", [](TQtx50& d) { return d.ConfigSupply(1, 65536, 0, false); }, kHwBadValue},
        {"any supply voltage that fits", [](TQtx50& d) { return d.ConfigSupply(2, 65535, 0, false); }, kHwOk},
        {"group 5 voltage", [](TQtx50& d) { return d.ConfigDigitalGroup(5, 5000, false); }, kHwBadChannel},
        {"group voltage beyond 16 bits", [](TQtx50& d) { return d.ConfigDigitalGroup(1, 70000, false); }, kHwBadValue},
        {"serial 2", [](TQtx50& d) { return d.ConfigSerial(2, 9600, 0, 0, 0, 1, 1, 0, 0, false); }, kHwBadChannel},
        {"baud beyond 16 bits", [](TQtx50& d) { return d.ConfigSerial(1, 115200, 0, 0, 0, 1, 1, 0, 0, false); },
         kHwBadValue},
        // The reply of 253 input bytes is 256 bytes long, all a link reader keeps.
        {"ext 253 inputs", [](TQtx50& d) { return d.ConfigExtIo(253, 0, false); }, kHwOk},
        {"ext 254 inputs", [](TQtx50& d) { return d.ConfigExtIo(254, 0, false); }, kHwBadValue},
        {"ext -1 inputs", [](TQtx50& d) { return d.ConfigExtIo(-1, 0, false); }, kHwBadValue},
        // The '\' packet of 251 output bytes is 255 bytes long, the longest
        // a link packet may be.
        {"ext 251 outputs", [](TQtx50& d) { return d.ConfigExtIo(0, 251, false); }, kHwOk},
        {"ext 252 outputs", [](TQtx50& d) { return d.ConfigExtIo(0, 252, false); }, kHwBadValue},
        {"ext -1 outputs", [](TQtx50& d) { return d.ConfigExtIo(0, -1, false); }, kHwBadValue},
        {"group 0", [](TQtx50& d) { return d.SetDigital(0, 1, 1, 1, false); }, kHwBadChannel},
        {"group 1 bit 5", [](TQtx50& d) { return d.SetDigital(1, 5, 5, 1, false); }, kHwBadChannel},
        {"group 6 without ext", [](TQtx50& d) { return d.SetDigital(6, 1, 1, 1, false); }, kHwNotSupported},
        {"analog 9", [](TQtx50& d) { return d.SetAnalog(9, 100, false); }, kHwBadChannel},
        {"analog beyond 16 bits", [](TQtx50& d) { return d.SetAnalog(1, 65536, false); }, kHwBadValue},
        {"digital 21 without ext", [](TQtx50& d) { return d.TestDigital(21, TSample::Fresh).status; }, kHwBadChannel},
        {"analog in 9", [](TQtx50& d) { return d.TestAnalog(9, TSample::Fresh).status; }, kHwBadChannel},
        {"supply current 3", [](TQtx50& d) { return d.TestSupplyCurrent(3, TSample::Fresh).status; }, kHwBadChannel},
        {"pwm", [](TQtx50& d) { return d.ConfigPwm(1, 100, 50, false); }, kHwNotSupported},
        {"uart", [](TQtx50& d) { return d.UartWrite(1, nullptr, 0, -1); }, kHwNotSupported},
    };
    for (const Case& c : cases) {
        TQtx50 d(nullptr, nullptr);
        EXPECT_EQ(c.op(d), c.result) << c.what;
    }
}

// The board's reply to the next packet of its letter: the poll goes on
// until that packet is out, and the reply then comes.
void Answer(TQtx50& d, const Bytes& reply) {
    for (std::string polled; polled.empty() || polled.back() != static_cast<char>(reply[0]);) polled += Polls(d, 1);
    Receive(d, reply);
}

Bytes InputReply(uint8_t firstInputs) {
    Bytes inputs(25, 0);
    inputs[0] = 'T';
    inputs[1] = firstInputs;
    return inputs;
}

// The reply to '\' with one extension input byte.
Bytes ExtensionReply(uint8_t inputs) { return {'\\', 1, inputs, static_cast<uint8_t>(-('\\' + 1 + inputs))}; }

TEST(Qtx50Operations, ExtensionBitsAfterTheConfiguredBytes) {
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), 20);
    TQtx50 d(nullptr, nullptr);
    ASSERT_EQ(kHwOk, d.ConfigExtIo(1, 1, false));
    EXPECT_EQ(kHwBadBit, d.SetDigital(6, 0, 1, 1, false));
    EXPECT_EQ(kHwBadBit, d.SetDigital(6, 3, 9, 1, false));
    EXPECT_EQ(kHwNotSupported, d.SetDigital(7, 1, 1, 1, false));
    Answer(d, InputReply(0));
    Answer(d, ExtensionReply(0x80));
    EXPECT_EQ(TReading::Of(1), d.TestDigital(28, TSample::Recent));
    EXPECT_EQ(TReading::Of(0), d.TestDigital(27, TSample::Recent));
    EXPECT_EQ(TReading::Failed(kHwBadChannel), d.TestDigital(29, TSample::Recent));
}

// Without a reply there is no reading, main or extension: 0 would pass a
// test that expects an input low or a current below a limit. A lost link
// takes the readings with it until the board answers again.
TEST(Qtx50Operations, NoReadingBeforeTheBoardReportedItOrAfterTheLinkWasLost) {
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), 20);
    struct Case {
        const char* what;
        std::function<TReading(TQtx50&)> reading;
        Bytes reply;
        int32_t value;
    };
    const Case cases[] = {
        {"analog input", [](TQtx50& d) { return d.TestAnalog(1, TSample::Recent); }, InputReply(1), 0},
        {"supply current", [](TQtx50& d) { return d.TestSupplyCurrent(1, TSample::Recent); }, InputReply(1), 0},
        {"digital input", [](TQtx50& d) { return d.TestDigital(1, TSample::Recent); }, InputReply(1), 1},
        {"extension input", [](TQtx50& d) { return d.TestDigital(21, TSample::Recent); }, ExtensionReply(1), 1},
    };
    for (const Case& c : cases) {
        TQtx50 d(nullptr, nullptr);
        ASSERT_EQ(kHwOk, d.ConfigExtIo(1, 0, false));
        // The other kind of reply brings no reading of this one.
        Answer(d, c.reply[0] == 'T' ? ExtensionReply(0xFF) : InputReply(0xFF));
        EXPECT_EQ(TReading::Failed(kHwNoReply), c.reading(d)) << c.what << " before its reply";
        Answer(d, c.reply);
        EXPECT_EQ(TReading::Of(c.value), c.reading(d)) << c.what;
        d.OnLinkLost();
        EXPECT_EQ(TReading::Failed(kHwNoReply), c.reading(d)) << c.what << " after the link was lost";
        Answer(d, c.reply);
        EXPECT_EQ(TReading::Of(c.value), c.reading(d)) << c.what << " answered again";
    }
}

TEST(Qtx50Replies, ShortRepliesAreDroppedAndCounted) {
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), 20);
    TQtx50 d(nullptr, nullptr);
    Bytes inputs = InputReply(0x01);
    Bytes status(12, 0);
    status[0] = 'V';
    status[1] = 9;
    for (Bytes* reply : {&inputs, &status}) {
        reply->pop_back();
        Receive(d, *reply);
    }
    EXPECT_EQ(2, d.ShortPacketCount());
    EXPECT_EQ(TReading::Failed(kHwNoReply), d.TestDigital(1, TSample::Recent));
    EXPECT_EQ(0, d.StatusValue());
    inputs.push_back(0);
    Answer(d, inputs);
    EXPECT_EQ(TReading::Of(1), d.TestDigital(1, TSample::Recent));
}

// The board's '[' carries no identity but comes in the order of the
// packets it answers ('\' and every configuration): a waiting
// configuration ends only on the acknowledgement of its own packet, not on
// a late one of a packet handed out before it, nor on the extension
// packet's of each cycle. The test plays the scheduler and the board: it
// polls until the supply packet goes out, counting the acknowledged
// packets handed out before it, and answers them; the host handles those
// answers only after the supply packet went out.
TEST(Qtx50Acks, AWaitingConfigurationEndsOnlyOnItsOwnAcknowledgement) {
    struct Case {
        const char* what;
        std::function<void(TQtx50&)> before;  // sets up what the wait finds
        bool ownAck;                          // the supply packet is answered
        ThwError_t result;
    };
    const Case cases[] = {
        {"nothing before, answered", [](TQtx50&) {}, true, kHwOk},
        {"nothing before, unanswered", [](TQtx50&) {}, false, kHwNoReply},
        {"late acknowledgement of an earlier configuration, answered",
         [](TQtx50& d) { d.ConfigDigitalGroup(1, 3300, false); }, true, kHwOk},
        {"late acknowledgement of an earlier configuration, unanswered",
         [](TQtx50& d) { d.ConfigDigitalGroup(1, 3300, false); }, false, kHwNoReply},
        {"extension packets, answered", [](TQtx50& d) { d.ConfigExtIo(0, 1, false); }, true, kHwOk},
        {"extension packets, unanswered", [](TQtx50& d) { d.ConfigExtIo(0, 1, false); }, false, kHwNoReply},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        d.drained = false;
        c.before(d);
        // What the setup marked goes out unanswered for now.
        std::string handedOut = Polls(d, 1);
        auto waiting = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
        while (handedOut.back() != 'Q') handedOut += Polls(d, 1);
        const auto answered = static_cast<size_t>(std::count_if(
            handedOut.begin(), handedOut.end() - 1, [](char letter) { return letter == 'R' || letter == '\\'; }));
        for (size_t i = 0; i < answered; ++i) Receive(d, {'['});
        if (c.ownAck) Receive(d, {'['});
        EXPECT_EQ(c.result, waiting.get()) << c.what << ", " << answered << " answered before";
    }
}

// The board answers in order: once the extension packet after the supply
// packet was answered, with its inputs and its '[', the supply packet's
// acknowledgement is lost, and that '[' is not taken for it.
TEST(Qtx50Acks, AnAcknowledgementLostBeforeAReplyIsNotTakenFromTheNextPacket) {
    struct Case {
        const char* what;
        bool ownAck;
        ThwError_t result;
    };
    const Case cases[] = {
        {"supply packet answered", true, kHwOk},
        {"supply packet unanswered", false, kHwNoReply},
    };
    for (const Case& c : cases) {
        HostedQtx50 d;
        d.drained = false;
        ASSERT_EQ(kHwOk, d.ConfigExtIo(0, 1, false));
        std::string handedOut = Polls(d, 1);
        auto waiting = StartWaiting([&d] { return d.ConfigSupply(1, 5000, 0, true); });
        while (handedOut.back() != 'Q') handedOut += Polls(d, 1);
        const auto before = std::count(handedOut.begin(), handedOut.end() - 1, '\\');
        for (std::ptrdiff_t i = 0; i < before; ++i) Receive(d, {'['});
        if (c.ownAck) Receive(d, {'['});
        while (handedOut.back() != '\\') handedOut += Polls(d, 1);
        Receive(d, {'\\', 0, static_cast<uint8_t>(-'\\')});
        Receive(d, {'['});
        EXPECT_EQ(c.result, waiting.get()) << c.what;
    }
}

// A lost acknowledgement is not owed by the board for ever: the next
// configuration ends on its own acknowledgement, and no earlier one. The
// board answers everything else at once.
TEST(Qtx50Acks, AfterALostAcknowledgementTheNextWaitEndsOnItsOwn) {
    struct Case {
        const char* what;
        int acks;  // delivered after the group packet went out
        ThwError_t result;
    };
    const Case cases[] = {
        {"its own acknowledgement", 1, kHwOk},
        {"none", 0, kHwNoReply},
    };
    for (const Case& c : cases) {
        TQtx50 d(nullptr, nullptr);
        // One poll; the board answers what is not a configuration.
        const auto poll = [&d] {
            const uint8_t* packet = nullptr;
            if (d.GetNextPacket(&packet) <= 0) return '_';
            const char letter = static_cast<char>(packet[0]);
            if (letter == 'V' || letter == 'T') AnswerAtOnce(d, packet);
            return letter;
        };
        auto lost = std::async(std::launch::async, [&d] { return d.ConfigSupply(1, 5000, 0, true); });
        std::string handedOut(1, poll());
        while (handedOut.back() != 'Q') handedOut += poll();
        ASSERT_EQ(kHwNoReply, lost.get()) << c.what;
        auto waiting = std::async(std::launch::async, [&d] { return d.ConfigDigitalGroup(1, 3300, true); });
        while (handedOut.back() != 'R') handedOut += poll();
        for (int i = 0; i < c.acks; ++i) Receive(d, {'['});
        EXPECT_EQ(c.result, waiting.get()) << c.what;
    }
}

TEST(Qtx50Operations, Capabilities) {
    TQtx50 d(nullptr, nullptr);
    EXPECT_EQ(u"QTX50", d.GetBoardName());
    EXPECT_EQ(3, d.GetBoardType(0));
    EXPECT_EQ(5, d.UpdateFirmware(0));
    EXPECT_EQ(1, d.GetSupplyCount());
    EXPECT_EQ(100, d.GetPollInterval());
    EXPECT_EQ(8, d.GetGroupBitCount(5));
    EXPECT_EQ(0, d.GetGroupBitCount(6));
    EXPECT_EQ(0, d.GetUartBufferSize());
}

}  // namespace
}  // namespace calvex::test
