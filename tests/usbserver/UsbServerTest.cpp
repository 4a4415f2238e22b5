// The device server binding against the stand-in library: which calls it
// makes, in which order, with which values.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controllers/usbserver/UsbServer.h"
#include "platform/DynamicLibrary.h"
#include "platform/Event.h"

namespace {

using Lines = std::vector<std::string>;

// The open line for the parameter block the binding passes, in the order EliteOpen logs it: all
// words, both shorts, then last.
constexpr const char* kOpen = "open 0 0 0 0 0 1 0 0 0";
constexpr uint32_t kAddress = 0xC0A80105;  // 192.168.1.5
constexpr uint32_t kMac = 0x00AABBCC;

// Records each info text and each position the connect job reports. The range is ignored.
class RecordingProgress : public IConnectProgress {
public:
    void SetInfo(const std::u16string& text) override { infos.push_back(text); }
    void SetRange(int, int) override {}
    void SetPosition(int position) override { positions.push_back(position); }
    std::vector<std::u16string> infos;
    std::vector<int> positions;
};

class UsbServerTest : public ::testing::Test {
protected:
    // Loads the library twice. TUsbServerLibrary gives the functions the binding calls, and a
    // plain DynamicLibrary reaches the FakeUsbServer... controls. Each test then starts from a
    // reset fake.
    void SetUp() override {
        library_ = TUsbServerLibrary::Load(FAKE_USBSERVER_PATH, why_);
        ASSERT_NE(library_, nullptr) << why_;
        controls_ = std::make_unique<platform::DynamicLibrary>(FAKE_USBSERVER_PATH);
        Control<void()>("FakeUsbServerReset")();
    }

    // Looks up an export by name and casts it to Fn. Fn must match the export's real signature.
    template <typename Fn>
    Fn* Control(const char* name) {
        return reinterpret_cast<Fn*>(controls_->Symbol(name));
    }

    // Every server shares one address, address text, MAC and DHCP setting. Only the name and the
    // occupied ports vary.
    void AddServer(const char* name, int occupiedPorts = 0) {
        Control<void(const char*, uint32_t, const char*, uint32_t, int, int)>("FakeUsbServerAdd")(
            name, kAddress, "192.168.1.5", kMac, 1, occupiedPorts);
    }

    Lines Log() {
        std::istringstream text(Control<const char*()>("FakeUsbServerLog")());
        Lines lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    // The attach line expected for the shared address and MAC at `port`, with the reserved values
    // shown as "000".
    static std::string Attach(int port) { return "attach 0xC0A80105 0x00AABBCC " + std::to_string(port) + " 000"; }

    // Keeps a raw pointer to the window the binding creates, so a test can pump its messages.
    // Ownership passes to the binding.
    TUsbServer::WindowFactory PumpWindows() {
        return [this](std::function<void(const platform::WindowMsg&)> handler) {
            auto window = std::make_unique<platform::PumpWindow>(std::move(handler));
            window_ = window.get();
            return window;
        };
    }

    // The job runner calls each job at once on the calling thread with progress_, so the job runs
    // synchronously inside the call.
    std::unique_ptr<TUsbServer> Make(const std::string& name, bool enabled = true) {
        return std::make_unique<TUsbServer>(library_->Functions(), name, enabled, PumpWindows(),
                                            [this](const TUsbServer::Job& job) { job(progress_); });
    }

    std::string why_;
    std::unique_ptr<TUsbServerLibrary> library_;
    std::unique_ptr<platform::DynamicLibrary> controls_;
    platform::PumpWindow* window_ = nullptr;
    RecordingProgress progress_;
};

// With an empty name the binding only opens the library: no search and no walk.
TEST_F(UsbServerTest, AnEmptyNameOpensTheLibraryAndAttachesNothing) {
    AddServer("");
    auto server = Make("");
    EXPECT_EQ(Log(), Lines{kOpen});
    EXPECT_TRUE(progress_.infos.empty());
}

// Neither "bench-1" nor "Bench-1 " equals "Bench-1", so the walk finds nothing and the address
// text stays empty.
TEST_F(UsbServerTest, TheNameMustMatchExactly) {
    AddServer("bench-1");
    AddServer("Bench-1 ");
    auto server = Make("Bench-1");
    EXPECT_FALSE(server->Found());
    EXPECT_EQ(Log(), (Lines{kOpen, "search", "walk"}));
    EXPECT_EQ(server->IpAddressText(), u"");
}

// 0b0101 marks ports 0 and 2 as taken, so only ports 1 and 3 get attach lines. The progress still
// reports all four ports.
TEST_F(UsbServerTest, FreePortsOfTheNamedServerAreAttachedInOrder) {
    AddServer("Other", 0);
    AddServer("Bench-1", 0b0101);
    auto server = Make("Bench-1");
    EXPECT_TRUE(server->Found());
    EXPECT_EQ(Log(), (Lines{kOpen, "search", "walk", Attach(1), Attach(3)}));
    EXPECT_EQ(server->IpAddressText(), u"192.168.1.5");
    EXPECT_TRUE(server->Dhcp());
    EXPECT_EQ(progress_.infos, (std::vector<std::u16string>{u"Search", u"Searching", u"Connecting port 1 of 4",
                                                            u"Connecting port 2 of 4", u"Connecting port 3 of 4",
                                                            u"Connecting port 4 of 4"}));
    EXPECT_EQ(progress_.positions, (std::vector<int>{1, 1, 1, 2, 3, 4}));
}

// Every FindByName call searches and walks again. The first finds nothing; the second finds the
// server added in between.
TEST_F(UsbServerTest, FindByNameSearchesAgainAndReadsTheServer) {
    auto server = Make("");
    EXPECT_FALSE(server->FindByName(u"Bench-1"));
    AddServer("Bench-1");
    EXPECT_TRUE(server->FindByName(u"Bench-1"));
    EXPECT_EQ(server->IpAddressText(), u"192.168.1.5");
    EXPECT_EQ(Log(), (Lines{kOpen, "search", "walk", "search", "walk"}));
}

// When disabled, the change still arrives as one window message, but pumping it adds no line
// beyond open, search and walk.
TEST_F(UsbServerTest, ADisabledBindingFindsTheServerButAttachesNothing) {
    AddServer("Bench-1");
    auto server = Make("Bench-1", false);
    EXPECT_EQ(Log(), (Lines{kOpen, "search", "walk"}));
    Control<void()>("FakeUsbServerReportChange")();
    EXPECT_EQ(window_->Pump(), 1);
    EXPECT_EQ(Log().size(), 3u);
}

// 0b1110 leaves only port 0 free. A change reported on another thread adds no line until the
// owner's window is pumped; pumping it runs a second walk that attaches port 0 again.
TEST_F(UsbServerTest, AChangeFromALibraryThreadAttachesAgainOnTheOwnersThread) {
    AddServer("Bench-1", 0b1110);
    auto server = Make("Bench-1");
    std::thread library([this] { Control<void()>("FakeUsbServerReportChange")(); });
    library.join();
    EXPECT_EQ(Log().size(), 4u);  // nothing attached on the library's thread
    EXPECT_EQ(window_->PumpWait(5000), 1);
    EXPECT_EQ(Log(), (Lines{kOpen, "search", "walk", Attach(0), "walk", Attach(0)}));
}

// The library reports a change while the connect job attaches port 0: the
// owner's thread takes the message at once (its modal loop runs), but the
// second attach run waits for the job's end.
struct ChangeDuringJob {
    // reported is set once the change is reported, and taken once the test has pumped its message.
    // done makes the hook act only on the first attach.
    void (*reportChange)() = nullptr;
    platform::Event reported;
    platform::Event taken;
    bool done = false;
};

// Runs on the worker inside the first attach. It reports the change, signals the test, then blocks
// until the test has pumped. Later attaches return at once because done is already set.
void ReportOnFirstAttach(int, void* context) {
    auto* during = static_cast<ChangeDuringJob*>(context);
    if (std::exchange(during->done, true)) return;
    during->reportChange();
    during->reported.Set();
    during->taken.Wait(5000);
}

TEST_F(UsbServerTest, AChangeDuringTheConnectJobWaitsForItsEnd) {
    AddServer("Bench-1", 0b1100);
    ChangeDuringJob during;
    during.reportChange = Control<void()>("FakeUsbServerReportChange");
    Control<void(void (*)(int, void*), void*)>("FakeUsbServerSetConnectHook")(&ReportOnFirstAttach, &during);

    // Starts the job on a worker and pumps the owner's window once while the worker is held inside
    // the first attach. It then releases and joins the worker. With 0b1100 ports 0 and 1 are free,
    // and the second walk appears only after both attaches of the first run.
    auto runOnWorker = [&](const TUsbServer::Job& job) {
        std::thread worker([&] { job(progress_); });
        ASSERT_TRUE(during.reported.Wait(5000));
        EXPECT_EQ(window_->Pump(), 1);
        during.taken.Set();
        worker.join();
    };
    TUsbServer server(library_->Functions(), "Bench-1", true, PumpWindows(), runOnWorker);
    EXPECT_EQ(Log(), (Lines{kOpen, "search", "walk", Attach(0), Attach(1), "walk", Attach(0), Attach(1)}));
}

// 0b1111 leaves no free port, so nothing is attached. Destroying the binding logs detach and then
// close, and a change reported afterwards adds no line.
TEST_F(UsbServerTest, DetachesEverythingBeforeClosingAndHearsNoLaterChange) {
    AddServer("Bench-1", 0b1111);
    auto server = Make("Bench-1");
    server.reset();
    Control<void()>("FakeUsbServerReportChange")();
    EXPECT_EQ(Log(), (Lines{kOpen, "search", "walk", "detach 0 1", "close 0x000005EB"}));
}

TEST_F(UsbServerTest, SetUpCallsNameTheServerByItsAddressText) {
    AddServer("Bench-1", 0b1111);
    auto server = Make("Bench-1");
    EXPECT_TRUE(server->SetIp(u"10.11.12.13"));
    EXPECT_TRUE(server->SetSubnet(u"255.255.240.0"));
    EXPECT_TRUE(server->SetDhcp(false));
    EXPECT_TRUE(server->SetUpParameter(true, true));
    const Lines log = Log();
    EXPECT_EQ(Lines(log.begin() + 3, log.end()), (Lines{"address 192.168.1.5 0x0A0B0C0D", "mask 192.168.1.5 0xFFFFF000",
                                                        "dhcp 192.168.1.5 0", "parameter 192.168.1.5 1 1"}));
}

class BadAddressText : public UsbServerTest, public ::testing::WithParamInterface<std::u16string> {};

// A rejected text makes both setters return false and log nothing after open, search and walk.
TEST_P(BadAddressText, CallsNothing) {
    AddServer("Bench-1", 0b1111);
    auto server = Make("Bench-1");
    EXPECT_FALSE(server->SetIp(GetParam()));
    EXPECT_FALSE(server->SetSubnet(GetParam()));
    EXPECT_EQ(Log().size(), 3u);
}

// One case each: a part above 255, three parts, a trailing character, empty text, a negative part
// and a leading space.
INSTANTIATE_TEST_SUITE_P(Table, BadAddressText,
                         ::testing::Values(u"300.1.1.1", u"1.2.3", u"1.2.3.4x", u"", u"1.2.3.-4", u" 1.2.3.4"));

// Load returns nullptr for a missing file, for an empty path, and for a library that lacks an
// export. For the last, why names the missing function.
TEST(UsbServerLibrary, IsUnavailableWhenMissingOrIncomplete) {
    std::string why;
    EXPECT_EQ(TUsbServerLibrary::Load("/nonexistent/libusbserver.so", why), nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(TUsbServerLibrary::Load("", why), nullptr);
    EXPECT_EQ(TUsbServerLibrary::Load(FAKE_USBSERVER_INCOMPLETE_PATH, why), nullptr);
    EXPECT_EQ(why, "function EliteSetUpSubnet missing");
}

}  // namespace
