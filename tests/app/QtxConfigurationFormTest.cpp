// The controller configuration dialog offscreen against a fake controller on
// 127.0.0.1: a reply opens it filled, a later reply fills it while it
// shows, OK writes steps 10 to 14 and checks the addresses first, refused
// steps and silence end with a box, the password panel opens only on the
// code from the keys file, and a lent device server is reset as the fields
// ask.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "ControllerReplies.h"
#include "FakeController.h"
#include "ProgramFixture.h"
#include "PumpEvents.h"
#include "Screenshot.h"
#include "controllers/NetworkedControllerServices.h"
#include "controllers/QtxConfigurationForm.h"
#include "controllers/netconfig/WriteSequence.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace replies = controller_replies;

// The limit every PumpUntil in these tests waits, and the send timeout given to each dialog;
// MakeDialog also uses it as the receive timeout unless a test passes a shorter one.
constexpr int kWaitMs = 5000;
// Request codes are the first byte of each request the fake controller gets: Answer switches on
// them, and WrittenSteps keeps only requests starting with kWriteRequest, reading the step from
// the second byte.
constexpr uint8_t kConfigurationRequest = 8;
constexpr uint8_t kMacRequest = 9;
constexpr uint8_t kWriteRequest = 6;

Bytes FixedConfiguration() {
    return replies::Configuration()
        .Name("Line 4")
        .Location("Hall B")
        .Address(192, 168, 1, 20)
        .Mask(255, 255, 254, 0)
        .ServerName("usb-4")
        .Size(137)
        .bytes;
}

// Passes the length explicitly, so the view needs no terminating zero; the result lets
// RecordingServer's log entries compare with QString literals.
QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

// A device server lent by the PCB manager: records what the dialog asks of it.
class RecordingServer : public IUsbServerBinding {
public:
    // Each setter only records its call and reports success, so tests check which calls came and
    // in what order, e.g. "find usb-4" once the dialog opens.
    bool FindByName(std::u16string_view name) override { return Log("find " + Q(name)); }
    std::u16string IpAddressText() const override { return address.toStdU16String(); }
    bool Dhcp() const override { return dhcp; }
    bool SetDhcp(bool on) override { return Log(on ? "dhcp on" : "dhcp off"); }
    bool SetIp(std::u16string_view text) override { return Log("ip " + Q(text)); }
    bool SetSubnet(std::u16string_view text) override { return Log("mask " + Q(text)); }
    // The bools format as 1 or 0 ("set up 1 1"); the result is setUpWorks, so a test can make the
    // reset fail and expect the "SetUpParameter() failed" box.
    bool SetUpParameter(bool a, bool b) override {
        Log(QStringLiteral("set up %1 %2").arg(a).arg(b));
        return setUpWorks;
    }

    // Defaults: the address the dialog shows as the server's, and a server on DHCP, which the
    // lent-server test expects to see switched off.
    QString address = QStringLiteral("10.0.0.9");
    bool dhcp = true;
    bool setUpWorks = true;
    std::vector<QString> log;

private:
    // Returns true so each setter can return the logged call directly.
    bool Log(const QString& entry) {
        log.push_back(entry);
        return true;
    }
};

class QtxConfigurationFormTest : public ::testing::Test {
protected:
    // The controller's answer to each request; acknowledgements take every
    // step unless `refuse` is set.
    std::optional<Bytes> Answer(const Bytes& request) {
        // The first byte picks the reply; any other code gets std::nullopt, which the fake treats
        // as no reply.
        switch (request.at(0)) {
        case kConfigurationRequest:
            // Stays null until Open publishes a reply, so a configuration request made without
            // Open goes unanswered; the silence test relies on this.
            return configuration.load() ? std::optional<Bytes>(*configuration.load()) : std::nullopt;
        case kMacRequest: return replies::Mac({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, {0xFF, 0xFF, 0, 0, 0, 0});
        // With refuse set every write is refused, so the dialog retries the same step until its
        // attempts run out.
        case kWriteRequest: return replies::Acknowledgement(!refuse);
        default: return std::nullopt;
        }
    }

    // Builds the dialog against the fake's port and hands it the lender, through which it asks for
    // a lent device server.
    void MakeDialog(int receiveTimeoutMs = kWaitMs) {
        dialog =
            std::make_unique<TQtxConfig>(ConfigExchangeSettings{controller.Port(), kWaitMs, receiveTimeoutMs}, lender);
    }
    // Requests the configuration and waits until the reply opened the dialog.
    void Open(const Bytes& reply) {
        // The bytes are kept in a member before their address is published, so the pointer stays
        // valid for the fixture's life; a second Open replaces the reply in place.
        configurationBytes = reply;
        configuration = &configurationBytes;
        // An existing dialog is reused, so a second Open in one test asks again through the same
        // dialog.
        if (!dialog) MakeDialog();
        dialog->RequestConfiguration(QStringLiteral("127.0.0.1"));
        // A failed ASSERT here returns only from Open; the calling test goes on.
        ASSERT_TRUE(PumpUntil([this] { return dialog->isVisible(); }, kWaitMs));
    }
    // The write requests' steps, in the order they came.
    std::vector<int> WrittenSteps() const {
        std::vector<int> steps;
        // Steps come in the order the requests arrived, so a retried step shows up once per
        // attempt.
        for (const Bytes& r : controller.requests.Items())
            if (r.at(0) == kWriteRequest) steps.push_back(r.at(1));
        return steps;
    }
    Bytes WrittenValue(int step) const {
        for (const Bytes& r : controller.requests.Items())
            if (r.at(0) == kWriteRequest && r.at(1) == step) return Bytes(r.begin() + 3, r.end());
        return {};
    }
    std::vector<QString> PromptTitles() const {
        std::vector<QString> titles;
        // Title and text are joined with ": ", so a box with an empty title reads ": Please
        // switch…" and a numbered one "14701: …".
        for (const auto& p : program.prompts.prompts) titles.push_back(p.title + ": " + p.text);
        return titles;
    }
    void WriteKeys(const std::string& text) {
        // Writes the keys file under the program folder, from which the dialog takes the code for
        // the password panel.
        std::filesystem::create_directories(program.Folder() / "machine" / "Marnox");
        std::ofstream(program.Folder() / "machine" / "Marnox" / "Keys.ini") << text;
    }

    ProgramFixture program;
    Bytes configurationBytes;
    // Atomics read inside Answer on each request; configuration stays null until Open.
    std::atomic<const Bytes*> configuration{nullptr};
    std::atomic<bool> refuse{false};
    // Declared after configuration and refuse, so both exist before the fake can call Answer.
    FakeController controller{[this](const Bytes& request) { return Answer(request); }};
    // Lends `lent`, as the station lends the active PCB's server.
    struct Lender : IUsbServerLender {
        explicit Lender(IUsbServerBinding*& lent) : lent(lent) {}
        // Returns whatever `lent` holds at the time of the call, so a test may set lent after
        // construction, as long as it does so before Open.
        IUsbServerBinding* UsbServer() const override { return lent; }
        IUsbServerBinding*& lent;
    };
    IUsbServerBinding* lent = nullptr;
    Lender lender{lent};
    // Declared last, so the dialog is destroyed first, before the lender and the controller it
    // talks to.
    std::unique_ptr<TQtxConfig> dialog;
};

TEST_F(QtxConfigurationFormTest, AReplyOpensTheDialogAndALaterReplyFillsItWhileItShows) {
    // Version 1.3 makes the dialog ask for MAC addresses after opening.
    Open(replies::Configuration()
             .Name("Line 4")
             .Location("Hall B")
             .Address(192, 168, 1, 20)
             .Mask(255, 255, 254, 0)
             .ServerName("usb-4")
             .Version(1, 3)
             .bytes);
    EXPECT_EQ(dialog->Name->text(), "Line 4");
    EXPECT_EQ(dialog->Location->text(), "Hall B");
    EXPECT_TRUE(dialog->FixedIp->isChecked());
    EXPECT_EQ(dialog->QtxIpAddress->text(), "192.168.1.20");
    EXPECT_EQ(dialog->NetMask->text(), "255.255.254.0");
    EXPECT_EQ(dialog->UsbServerName->text(), "usb-4");
    // Without a lent server the server's address shows as "---" and cannot be edited.
    EXPECT_EQ(dialog->UsbIpAddress->text(), "---");
    EXPECT_TRUE(dialog->UsbIpAddress->isReadOnly());
    EXPECT_FALSE(dialog->QtxIpAddress->isReadOnly());

    // From version 1.3 on the controller is asked for its MAC addresses; the
    // answer comes while the dialog shows.
    ASSERT_TRUE(PumpUntil([this] { return dialog->QtxMac->text() == "0A.1B.2C.3D.4E.5F"; }, kWaitMs));
    EXPECT_TRUE(dialog->UsbMac->isHidden());
    // Exactly two requests: the configuration, then the one-byte MAC request.
    ASSERT_EQ(controller.requests.Items().size(), 2u);
    EXPECT_EQ(controller.requests.Items()[1], Bytes{kMacRequest});
    EXPECT_TRUE(program.prompts.prompts.empty());
}

TEST_F(QtxConfigurationFormTest, OkWithDhcpWritesStepsTenToFourteen) {
    Open(replies::Configuration().Name("Line 4").Address(255, 255, 255, 255).Mask(255, 255, 0, 0).Size(137).bytes);
    EXPECT_FALSE(dialog->FixedIp->isChecked());
    // On DHCP the field shows the address the configuration was requested from, and is read-only.
    EXPECT_EQ(dialog->QtxIpAddress->text(), "127.0.0.1");
    EXPECT_TRUE(dialog->QtxIpAddress->isReadOnly());

    // The click hides the dialog at once; the writes go on, so the test pumps until the write step
    // returns to None.
    dialog->OKBtn->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(PumpUntil([this] { return dialog->CurrentWriteStep() == WriteStep::None; }, kWaitMs));
    EXPECT_EQ(WrittenSteps(), (std::vector<int>{10, 11, 12, 13, 14}));
    // The name is written as its bytes followed by a terminating zero.
    EXPECT_EQ(WrittenValue(10), (Bytes{'L', 'i', 'n', 'e', ' ', '4', 0}));
    EXPECT_EQ(WrittenValue(12), (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(WrittenValue(13), (Bytes{255, 255, 255, 0}));
    // Nothing changed: no restart is asked for.
    EXPECT_TRUE(program.prompts.prompts.empty());
}

// A controller may hold a name of 31 bytes: the field shows it whole and OK
// writes it back unchanged without a restart question, while typing stays
// within 15 characters.
TEST_F(QtxConfigurationFormTest, AReceivedLongNameStaysWholeWhileTypingIsLimited) {
    // Longer than the 15 characters that typing allows.
    const std::string received = "Assembly line 4 station west 12";  // 31 bytes
    Open(replies::Configuration().Name(received).Address(255, 255, 255, 255).Size(137).bytes);
    EXPECT_EQ(dialog->Name->text().toStdString(), received);
    dialog->Name->setFocus();
    // Moves the cursor to the end without selecting, so the key press would append rather than
    // replace.
    dialog->Name->end(false);
    QTest::keyClick(dialog->Name, Qt::Key_X);
    EXPECT_EQ(dialog->Name->text().toStdString(), received) << "no room to grow";
    dialog->OKBtn->click();
    ASSERT_TRUE(PumpUntil([this] { return dialog->CurrentWriteStep() == WriteStep::None; }, kWaitMs));
    // Expected step 10: the 31 received bytes plus a terminating zero.
    Bytes name(received.begin(), received.end());
    name.push_back(0);
    EXPECT_EQ(WrittenValue(10), name);
    EXPECT_TRUE(program.prompts.prompts.empty()) << "nothing changed: no switch-off question";

    // A second Open through the same dialog, now with a short name to type over.
    Open(replies::Configuration().Name("Line 4").Address(255, 255, 255, 255).Size(137).bytes);
    dialog->Name->setFocus();
    dialog->Name->selectAll();
    QTest::keyClicks(dialog->Name, QStringLiteral("Assembly line 4 west"));
    // Twenty typed characters, of which the first 15 remain.
    EXPECT_EQ(dialog->Name->text(), QStringLiteral("Assembly line 4"));
}

// Without a device server the server's address ("---") is not checked, so a
// controller with a fixed address can be given a new one.
TEST_F(QtxConfigurationFormTest, AFixedAddressIsWrittenWithoutAServerAndAsksForARestart) {
    Open(FixedConfiguration());
    dialog->QtxIpAddress->setText(QStringLiteral("10.0.0.7"));
    dialog->OKBtn->click();
    ASSERT_TRUE(PumpUntil([this] { return dialog->CurrentWriteStep() == WriteStep::None; }, kWaitMs));
    EXPECT_EQ(WrittenSteps(), (std::vector<int>{10, 11, 12, 13, 14}));
    // Step 12 carries the typed address and step 13 the received mask, with no server address
    // check in between.
    EXPECT_EQ(WrittenValue(12), (Bytes{10, 0, 0, 7}));
    EXPECT_EQ(WrittenValue(13), (Bytes{255, 255, 254, 0}));
    EXPECT_EQ(PromptTitles(),
              std::vector<QString>{": Please switch the QTX off and on in order let the new IP settings take effect"});
}

// A typed address and mask, and the one box expected, as "number: text".
struct BadField {
    const char* address;
    const char* mask;
    const char* box;
};

class QtxConfigurationBadField : public QtxConfigurationFormTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(QtxConfigurationBadField, KeepsTheDialogOpenAndSendsNothing) {
    Open(FixedConfiguration());
    dialog->QtxIpAddress->setText(QString::fromLatin1(GetParam().address));
    dialog->NetMask->setText(QString::fromLatin1(GetParam().mask));
    dialog->OKBtn->click();
    // The fields are checked before anything is sent: the dialog stays open, nothing is written
    // and no write step starts.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(PromptTitles(), std::vector<QString>{QString::fromLatin1(GetParam().box)});
    EXPECT_TRUE(WrittenSteps().empty());
    EXPECT_EQ(dialog->CurrentWriteStep(), WriteStep::None);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QtxConfigurationBadField,
    ::testing::Values(
        BadField{"300.1.1.1", "255.255.255.0", "14701: Please use the n.n.n.n format for the IP address(es)"},
        BadField{"1.2.3", "255.255.255.0", "14701: Please use the n.n.n.n format for the IP address(es)"},
        BadField{"1.2.3.4x", "255.255.255.0", "14701: Please use the n.n.n.n format for the IP address(es)"},
        BadField{"255.255.255.255", "255.255.255.0", "14707: 255.255.255.255 is not a valid IP address"},
        BadField{"10.0.0.7", "255.255.0", "14702: Please use the n.n.n.n format for the subnet mask"},
        BadField{"10.0.0.7", "255.255.255.255", "14708: 255.255.255.255 is not a valid net mask"}));

TEST_F(QtxConfigurationFormTest, AStepRefusedAgainAndAgainEndsWithABox) {
    Open(FixedConfiguration());
    // Set after Open, so the configuration is still read and only the writes are refused.
    refuse = true;
    dialog->OKBtn->click();
    ASSERT_TRUE(PumpUntil([this] { return !program.prompts.prompts.empty(); }, kWaitMs));
    EXPECT_EQ(PromptTitles(), std::vector<QString>{"14709: The QTX did not take its new settings. Please try again."});
    // Step 10 is sent kMaxWriteAttempts times and the sequence never reaches step 11.
    EXPECT_EQ(WrittenSteps(), std::vector<int>(kMaxWriteAttempts, 10));
    EXPECT_EQ(dialog->CurrentWriteStep(), WriteStep::None);
}

TEST_F(QtxConfigurationFormTest, SilenceShowsTheTimeOutBoxAndNoDialog) {
    // A 100 ms receive timeout, and no Open, so the configuration request gets no reply and the
    // box comes well within kWaitMs.
    MakeDialog(100);
    dialog->RequestConfiguration(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(PumpUntil([this] { return !program.prompts.prompts.empty(); }, kWaitMs));
    EXPECT_EQ(PromptTitles(), std::vector<QString>{"14700: Timeout occured while retrieving data from QTX"});
    EXPECT_FALSE(dialog->isVisible());
}

// keys is the keys file's text, typed what goes into the password field, and opens whether the
// More panel should show after Return.
struct PasswordCase {
    const char* keys;
    const char* typed;
    bool opens;
};

class QtxConfigurationPassword : public QtxConfigurationFormTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(QtxConfigurationPassword, OnlyTheCodeFromTheKeysFileOpensTheNames) {
    WriteKeys(GetParam().keys);
    Open(FixedConfiguration());
    // More shows the password panel and hides itself until the panel closes.
    dialog->MoreBtn->click();
    EXPECT_TRUE(dialog->PasswordPanel->isVisible());
    EXPECT_FALSE(dialog->MoreBtn->isVisible());
    QTest::keyClicks(dialog->Password, QString::fromLatin1(GetParam().typed));
    // A typed key makes Enter the panel's.
    if (*GetParam().typed) {
        EXPECT_TRUE(dialog->PasswordOkBtn->isDefault());
    }
    // Return closes the panel whether or not the code matches; the field is cleared and OK is the
    // default again.
    QTest::keyClick(dialog->Password, Qt::Key_Return);
    EXPECT_FALSE(dialog->PasswordPanel->isVisible());
    EXPECT_EQ(dialog->MorePanel->isVisible(), GetParam().opens);
    EXPECT_EQ(dialog->MoreBtn->isVisible(), !GetParam().opens);
    EXPECT_TRUE(dialog->Password->text().isEmpty());
    EXPECT_TRUE(dialog->OKBtn->isDefault());
}

// The code must match exactly: a lower-case variant or an empty entry keeps the More panel shut.
INSTANTIATE_TEST_SUITE_P(Table, QtxConfigurationPassword,
                         ::testing::Values(PasswordCase{"[Keys]\nConfigAccessCode=Quorb\n", "Quorb", true},
                                           PasswordCase{"[Keys]\nConfigAccessCode=Quorb\n", "quorb", false},
                                           PasswordCase{"[Keys]\nConfigAccessCode=Quorb\n", "", false},
                                           // Without a code the panel stays shut, whatever is typed.
                                           PasswordCase{"[Keys]\n", "", false},
                                           PasswordCase{"[Keys]\n", "Quorb", false}));

TEST_F(QtxConfigurationFormTest, ALentServerShowsItsAddressAndIsResetToTheFixedAddress) {
    RecordingServer server;
    // Makes the reset fail, so a second box is expected after the reset notice.
    server.setUpWorks = false;
    // Set before Open, so the dialog finds the server by the received name as it opens and shows
    // its address as editable.
    lent = &server;
    Open(FixedConfiguration());
    EXPECT_EQ(dialog->UsbIpAddress->text(), "10.0.0.9");
    EXPECT_FALSE(dialog->UsbIpAddress->isReadOnly());
    EXPECT_EQ(server.log, std::vector<QString>{"find usb-4"});

    dialog->UsbIpAddress->setText(QStringLiteral("10.0.0.10"));
    // The server calls happen within the click, so the log is checked before any pumping.
    dialog->OKBtn->click();
    // The server was on DHCP and the controller has a fixed address.
    EXPECT_EQ(server.log,
              (std::vector<QString>{"find usb-4", "dhcp off", "ip 10.0.0.10", "mask 255.255.254.0", "set up 1 1"}));
    // Two boxes: first the notice of the reset, then the failed SetUpParameter.
    ASSERT_GE(program.prompts.prompts.size(), 2u);
    EXPECT_EQ(PromptTitles()[0], ": The USB server on the QTX will be reset. This may take a while.");
    EXPECT_EQ(PromptTitles()[1], ": SetUpParameter() failed");
    // The write sequence still starts.
    ASSERT_TRUE(PumpUntil([this] { return dialog->CurrentWriteStep() == WriteStep::None; }, kWaitMs));
    EXPECT_EQ(WrittenSteps(), (std::vector<int>{10, 11, 12, 13, 14}));
}

TEST_F(QtxConfigurationFormTest, AServerOnItsOwnAddressIsLeftAloneWhenNothingChanges) {
    RecordingServer server;
    // The server already has its own address, so with nothing changed it is only found and no box
    // appears.
    server.dhcp = false;
    lent = &server;
    Open(FixedConfiguration());
    dialog->OKBtn->click();
    EXPECT_EQ(server.log, std::vector<QString>{"find usb-4"});
    ASSERT_TRUE(PumpUntil([this] { return dialog->CurrentWriteStep() == WriteStep::None; }, kWaitMs));
    EXPECT_TRUE(program.prompts.prompts.empty());
}

TEST_F(QtxConfigurationFormTest, Screenshot) {
    Open(FixedConfiguration());
    // The password panel is open in the saved image.
    dialog->MoreBtn->click();
    SaveScreenshot(*dialog, "controller-config.png");
}

}  // namespace
