// RECEIVE_TCP and RECEIVE_COM against their real peers when a line does not
// come whole: a line's start read before a time-out or the peer's close is
// never a received line, and the rest of that line, coming later, is never
// read as a line of its own. The peer acts on the script's log lines, so no
// step races a clock; the oracle is what the peer sent.
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

#include "Peers.h"
#include "ScriptFixture.h"
#include "SettingsFolder.h"

namespace calvex::test {
namespace {

using ::testing::Contains;

// The other end of one script channel.
class Peer {
public:
    virtual ~Peer() = default;
    // The statement's name suffix and channel, as in "RECEIVE_TCP[1]".
    virtual std::string Channel() const = 0;
    virtual std::string Config() const = 0;
    virtual void Send(const std::string& bytes) = 0;
    virtual void Close() = 0;
    // Whether bytes sent just before the close still reach the channel.
    virtual bool CloseKeepsSent() const = 0;
};

class TcpPeer final : public Peer {
public:
    TcpPeer() { server_.Mute(); }
    std::string Channel() const override { return "TCP[1]"; }
    std::string Config() const override {
        return "CONFIG_TCP [1] PORT = " + std::to_string(server_.Port()) + ", EOL = CRLF;\n";
    }
    void Send(const std::string& bytes) override {
        // The channel's connection is served once the server has taken it.
        server_.WaitEvents(1, 30000);
        server_.SendToClients(bytes);
    }
    void Close() override { server_.CloseClients(); }
    bool CloseKeepsSent() const override { return true; }

private:
    EchoServer server_;
};

class ComPeer final : public Peer {
public:
    explicit ComPeer(SettingsFolder& settings) { settings.WriteMachine("[Ports]\nCOM4=" + pty_.DevicePath() + "\n"); }
    std::string Channel() const override { return "COM[4]"; }
    std::string Config() const override { return "CONFIG_COM [4] BAUDRATE = 115200, EOL = CRLF;\n"; }
    void Send(const std::string& bytes) override { pty_.Write(bytes); }
    void Close() override { pty_.Hangup(); }
    // A hang-up drops the device's unread input.
    bool CloseKeepsSent() const override { return false; }

private:
    Pty pty_;
};

struct PathKind {
    const char* name;
    std::function<std::unique_ptr<Peer>(SettingsFolder&)> make;
};

const PathKind kPaths[] = {
    {"TCP", [](SettingsFolder&) { return std::make_unique<TcpPeer>(); }},
    {"COM", [](SettingsFolder& settings) { return std::make_unique<ComPeer>(settings); }},
};

// Waits for a log line of the running script.
using WaitLine = std::function<bool(const std::string&)>;

struct CutCase {
    const char* name;
    // The peer's part, from the script's request on.
    std::function<void(Peer&, const WaitLine&, const std::string& channel)> peer;
    // The two receives' statement lines (capture and Success) and captures.
    const char* first;
    const char* firstCapture;
    const char* second;
    const char* secondCapture;
    bool closes;
};

const CutCase kCases[] = {
    {"control: the whole line in time",
     [](Peer& peer, const WaitLine&, const std::string&) { peer.Send("ABCDEF\r\nNEXT\r\n"); },
     "\"ABCDEF\"\tSuccess = 1", "ABCDEF", "\"NEXT\"\tSuccess = 1", "NEXT", false},
    {"the line in two parts with a time-out between",
     [](Peer& peer, const WaitLine& wait, const std::string& channel) {
         peer.Send("ABC");
         wait("RECEIVE_" + channel + " \"ABC\"\tSuccess = 0");
         peer.Send("DEF\r\nNEXT\r\n");
     },
     "\"ABC\"\tSuccess = 0", "ABC", "\"NEXT\"\tSuccess = 1", "NEXT", false},
    {"the peer closes after half a line",
     [](Peer& peer, const WaitLine&, const std::string&) {
         peer.Send("ABC");
         peer.Close();
     },
     "\"ABC\"\tSuccess = 0", "ABC", "\"\"\tSuccess = 0", "", true},
};

// One run per path and case: the peer waits for this run's log lines only.
class ReceiveCutLine : public ScriptFixture, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {
protected:
    SettingsFolder settings;
};

TEST_P(ReceiveCutLine, ALinesStartIsNoLineAndItsRestIsNone) {
    const PathKind& path = kPaths[std::get<0>(GetParam())];
    const CutCase& c = kCases[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(path.name) + ": " + c.name);
    const std::unique_ptr<Peer> peer = path.make(settings);
    const std::string channel = peer->Channel();
    const std::string keyword = channel.substr(0, 3);
    const std::string number = channel.substr(3);
    const WaitLine wait = [this](const std::string& part) { return recorder.WaitForLine(part, 30000); };
    std::thread peerThread([&] {
        // After the request, which drops what came before it.
        wait("TRANSMIT_" + channel);
        c.peer(*peer, wait, channel);
    });
    Run(peer->Config() + "TRANSMIT_" + keyword + " " + number + " \"GO\";\n" + "RECEIVE_" + keyword + " " + number +
        " \"ABCDEF\", TIMEOUT = 1000 ELSE CONTINUE;\n" + "LOG \"first=#_IN_#\";\n" + "RECEIVE_" + keyword + " " +
        number + " \"NEXT\", TIMEOUT = 5000 ELSE CONTINUE;\n" + "LOG \"second=#_IN_#\";");
    peerThread.join();
    // A pty's hang-up may drop the half line unread: then nothing came.
    const bool dropped = c.closes && !peer->CloseKeepsSent() &&
                         !::testing::Value(recorder.Texts(0), Contains(std::string("first=") + c.firstCapture));
    const std::string first = dropped ? "\"\"\tSuccess = 0" : c.first;
    const std::string firstCapture = dropped ? "" : c.firstCapture;
    EXPECT_THAT(StatementLines(), Contains("(  3) RECEIVE_" + channel + " " + first));
    EXPECT_THAT(StatementLines(), Contains("(  5) RECEIVE_" + channel + " " + c.second));
    EXPECT_THAT(recorder.Texts(0), Contains("first=" + firstCapture));
    EXPECT_THAT(recorder.Texts(0), Contains(std::string("second=") + c.secondCapture));
}

INSTANTIATE_TEST_SUITE_P(PathsAndCases, ReceiveCutLine,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kPaths)),
                                            ::testing::Range<size_t>(0, std::size(kCases))));

}  // namespace
}  // namespace calvex::test
