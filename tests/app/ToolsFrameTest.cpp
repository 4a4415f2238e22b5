// The Tools screen offscreen: the head tree and its picture, the self-test
// (docking question, deciphered script, the head taken, the suite handed
// on), and the firmware panel against a fake download (each failing step
// in red and no success box; the board information judged) and against
// the simulated bootloader target through a seam that replaces the port.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "BootTarget.h"
#include "Encipher.h"
#include "HexText.h"
#include "ProgramFixture.h"
#include "PumpEvents.h"
#include "Recorder.h"
#include "Screenshot.h"
#include "SimBoard.h"
#include "StationFakes.h"
#include "base/AppStrings.h"
#include "tools/ToolsFrame.h"
#include "tools/model/SelfTestScript.h"

namespace {

using firmware::DownloadResult;
using firmware::DownloadStatus;
using firmware::TargetIdentity;
using Answer = PromptService::Answer;

// Head types used as keys of the head tree and as the argument of "activate N". The tests show
// kT2's prompt reads Test Head T2, and that a board reporting kT2 is named QTX22 where kT1 is
// QTX21.
constexpr int kT1 = 8, kT2 = 9, kT3 = 10;

// What the station asks of the boards to take a head, and to release it.
std::vector<std::string> Take(int type) { return {"deactivate", "activate " + std::to_string(type), "rescan"}; }
// Releasing a head has no activate step. The tests compare the boards' log with concatenations of
// Take and kRelease, so the order of these requests is part of what is checked.
const std::vector<std::string> kRelease = {"deactivate", "rescan"};

// Flattens the parts in the order given. For example, Steps({Take(9), kRelease}) gives deactivate,
// activate 9, rescan, deactivate, rescan.
std::vector<std::string> Steps(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> steps;
    for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}
// The same filler is written to Keys.ini as CipherKeyFiller and passed to EncipherText in the
// tests. The scripts written here can only be deciphered by the frame while the two match.
const std::string kFiller = "qwhrtkmzpvbnclxdjfgsyeua97384615";

// Firmware of head T1 (QTX21, revision 03): instructions from 0x400, the
// processor's first writable address.
// The bootloader of test head T1's processor, board revision 3.
qtxsim::BootTargetSetup T1BootTarget() {
    // boardType kT1 and boardRevision 3 agree with the file's MODEL and HW_REV lines, so the
    // screen's board check lets the run go on. flashBytes must reach past 0xA00, where the image
    // ends.
    qtxsim::BootTargetSetup setup;
    setup.family = 25;
    setup.deviceId = 0x67B;
    setup.boardType = kT1;
    setup.boardRevision = 3;
    setup.flashBytes = 0x2B000;
    return setup;
}

// Two header lines carry the model and hardware revision that the screen judges against the board.
// They are followed by 16-byte records from 0x400 up to, but not including, 0xA00: 96 records,
// 0x600 bytes in all.
std::string T1Firmware() {
    std::string text = ";MODEL=\"QTX21\"\n;HW_REV=0x03\n";
    for (uint32_t at = 0x400; at < 0xA00; at += 16) {
        std::vector<uint8_t> data(16);
        // Every address with a remainder of 3 modulo 4 holds 0; the others hold address*5+1 cut to
        // 8 bits. For example, 0x400 gives 5121, which is 1 in a byte, 0x401 gives 6, and 0x403
        // gives 0. The flash check below recomputes this same rule.
        for (uint32_t i = 0; i < 16; ++i) data[i] = (at + i) % 4 == 3 ? 0 : static_cast<uint8_t>((at + i) * 5 + 1);
        text += HexData(at, data);
    }
    return text + HexEnd();
}

class ToolsFrameTest : public ::testing::Test {
protected:
    ToolsFrameTest() {
        // Everything the frame reads from disk is laid out before the frame is made.
        // SelfTestKey9=318 matches the key u"318" that T2's script is enciphered with, since kT2
        // is 9. No key is written for kT3 (10), which the self-test test uses to reach the
        // missing-key message.
        dataDir = program.MakeDataDir("data");
        firmwareDir = program.Folder() / "Firmware";
        std::filesystem::create_directories(firmwareDir);
        std::filesystem::create_directories(tools::SelfTestFolder(dataDir.string()));
        std::filesystem::create_directories(program.Folder() / "machine/Marnox");
        std::ofstream(program.Folder() / "machine/Marnox/Keys.ini")
            << "[Keys]\nCipherKeyFiller=" << kFiller << "\nSelfTestKey9=318\n";

        // The fake boards append each request from the station to `log`.
        station.SetBoards(&boards);
        TfrTools::Host host;
        // The host forwards to the member `download` at the moment of the call, not to a copy
        // taken now. This is why tests can assign `download` after the frame exists, and why
        // DownloadInto works.
        host.download = [this](const firmware::FirmwareImage& image, const firmware::DownloadOptions& options,
                               const firmware::DownloadRunner::TargetCheck& check,
                               const firmware::DownloadRunner::ProgressCallback& progress,
                               const std::atomic<bool>& abort) {
            return download(image, options, check, progress, abort);
        };
        frame = std::make_unique<TfrTools>(dataDir.string(), true, station, std::move(host));
        frame->SetFirmwareDirectory(firmwareDir);
        // The signal is logged into the same vector as the board requests, so one comparison
        // checks that the head is taken before the suite is handed on.
        QObject::connect(frame.get(), &TfrTools::selfTestRequested, [this](const QString& name, const QString& folder) {
            log.push_back("self-test " + name.toStdString() + " in " + folder.toStdString());
            selfTestRequested = true;
        });
    }

    // Setting the check state on column 0 is enough for the frame to react, as a user's click
    // would.
    void Check(int type, bool checked = true) {
        frame->HeadNode(type)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
    // Presence is refreshed before the head is checked. The first test shows that a checked head
    // that is not present leaves both actions off.
    void SelectHead(int type) {
        present.insert(type);
        frame->UpdateHeadStates();
        Check(type);
    }
    // True if any prompt so far carries the application text for `text`. Prompts accumulate, so
    // tests clear them between cases that must not see an earlier match.
    bool Asked(AppText text) const {
        const QString wanted = QString::fromUtf8(AppStrings().Text(text));
        for (const auto& p : program.prompts.prompts)
            if (p.text == wanted) return true;
        return false;
    }
    // Program through Update Firmware with the proposed file, and wait for
    // the worker's result.
    void UpdateFirmware() {
        // The click starts the download on a worker. PumpUntil processes events until
        // Downloading() turns false, so the result posted back to the screen is applied before the
        // caller asserts.
        frame->FirmwareButton()->click();
        ASSERT_TRUE(PumpUntil([&] { return !frame->Downloading(); }));
    }

    // The head's download goes to `target` on a loopback port instead of
    // the head's port; `timeoutMs` 0 keeps the head's own reply time.
    std::unique_ptr<qtxsim::SimBoard> DownloadInto(qtxsim::BootTarget* target, int timeoutMs = 0) {
        // The board takes ownership of `target` through the unique_ptr. The caller's raw pointer
        // stays usable only while the returned board lives, which is why tests keep it in a local
        // until the end.
        auto board = std::make_unique<qtxsim::SimBoard>(std::unique_ptr<qtxsim::SimModel>(target), true,
                                                        qtxsim::kBootFrameLimit);
        // The loopback address goes into options.port and the listening TCP port into
        // options.rate. These are the fields that otherwise carry the head's port name and rate
        // (VEL1234 and 76800 in the failing-step test).
        const int port = board->ListenTcp();
        download = [port, timeoutMs](const firmware::FirmwareImage& image, const firmware::DownloadOptions& options,
                                     const firmware::DownloadRunner::TargetCheck& check,
                                     const firmware::DownloadRunner::ProgressCallback& progress,
                                     const std::atomic<bool>& abort) {
            firmware::DownloadOptions loopback = options;
            loopback.port = "127.0.0.1";
            loopback.rate = port;
            if (timeoutMs > 0) loopback.timeoutMs = timeoutMs;
            // The real download runs, so the screen's check and progress callbacks reach it
            // unchanged; only the connection settings differ.
            return TfrTools::RunDownload(image, loopback, check, progress, abort);
        };
        return board;
    }

    ProgramFixture program;
    std::filesystem::path dataDir;
    std::filesystem::path firmwareDir;
    // The station over fakes: the boards log what the station asks of them.
    stationfakes::FakeMaker maker;
    // Member order matters: the station is built from the maker and the boards from the station,
    // and members are initialised in declaration order.
    TStation station{maker};
    stationfakes::FakeBoards boards{station};
    // These references alias fields of the fakes, so tests set presence, the engine's head report
    // and the request log directly.
    std::set<int>& present = boards.present;
    bool& headConnected = maker.report.headConnected;
    std::vector<std::string>& log = boards.log;
    bool selfTestRequested = false;
    // Empty until a test assigns it. Each test that lets a run start assigns it before the run.
    TfrTools::Download download;
    // Declared last, so it is destroyed first, before the station and fakes it was given.
    std::unique_ptr<TfrTools> frame;
};

// T3 is checked before T2, yet T2 becomes the selected head. "First" therefore follows the tree's
// order, not the order of checking. An absent checked head (T1) changes only the picture.
TEST_F(ToolsFrameTest, TheFirstCheckedPresentHeadIsSelectedAndPictured) {
    present = {kT2, kT3};
    frame->UpdateHeadStates();
    EXPECT_EQ(frame->Picture(), 0);
    Check(kT1);  // not present: the picture changes, the actions stay off
    EXPECT_EQ(frame->Picture(), 1);
    EXPECT_EQ(frame->SelectedHead(), 0);
    EXPECT_FALSE(frame->SelftestButton()->isEnabled());
    EXPECT_FALSE(frame->FirmwareButton()->isEnabled());
    Check(kT3);
    Check(kT2);
    EXPECT_EQ(frame->SelectedHead(), kT2);
    EXPECT_TRUE(frame->SelftestButton()->isEnabled());
    EXPECT_TRUE(frame->FirmwareButton()->isEnabled());
    Check(kT1, false);
    EXPECT_EQ(frame->Picture(), 2);
    present.clear();
    // With no head present the selection is cleared and the self-test is disabled, although T2 and
    // T3 remain checked.
    frame->UpdateHeadStates();
    EXPECT_EQ(frame->SelectedHead(), 0);
    EXPECT_FALSE(frame->SelftestButton()->isEnabled());
}

TEST_F(ToolsFrameTest, CancelAtTheDockingQuestionWritesNothing) {
    // A valid enciphered script exists, so only the Cancel answer stops the run before
    // SelfTest.tdl is written or a board is asked anything.
    std::ofstream(tools::SelfTestFolder(dataDir.string()) / "T2.tdlx") << encipher::EncipherText("x", u"318", kFiller);
    SelectHead(kT2);
    program.prompts.answers = {Answer::Cancel};
    frame->SelftestButton()->click();
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    EXPECT_EQ(program.prompts.prompts[0].text,
              "Assure that the Test Head T2 is positioned in the docking station before you continue.");
    EXPECT_EQ(program.prompts.prompts[0].defaultButton, Answer::Cancel) << "Return does not go on";
    EXPECT_FALSE(std::filesystem::exists(tools::SelfTestFolder(dataDir.string()) / "SelfTest.tdl"));
    EXPECT_TRUE(log.empty());
}

TEST_F(ToolsFrameTest, SelfTestDeciphersTakesTheHeadAndHandsOnItsSuite) {
    const std::filesystem::path folder = tools::SelfTestFolder(dataDir.string());
    // On success, SelfTest.tdl is deciphered into the self-test folder, the head is taken, and
    // only then is the signal emitted with the head's name and that folder.
    std::ofstream(folder / "T2.tdlx") << encipher::EncipherText("LOG \"T2\";\r\n", u"318", kFiller);
    SelectHead(kT2);
    frame->SelftestButton()->click();
    EXPECT_TRUE(std::filesystem::exists(folder / "SelfTest.tdl"));
    EXPECT_EQ(log, Steps({Take(kT2), {"self-test Test Head T2 in " + folder.string()}}));
    ASSERT_TRUE(selfTestRequested);
    // A finished suite reporting 0 gives the verdict 0.
    frame->SelfTestFinished(0);
    EXPECT_EQ(frame->SelfTestVerdict(), 0);

    // A head that cannot be taken: 10401, the suite is not handed on.
    log.clear();
    // The head cannot be opened. Its take requests are still logged, but the error prompt replaces
    // the handing on, so the log holds only the take.
    maker.report.opens = false;
    frame->SelftestButton()->click();
    EXPECT_TRUE(Asked(AppText::kCannotConnectHead));
    EXPECT_EQ(log, Take(kT2));
    // No key for the head: 10403, nothing written, the head not taken.
    log.clear();
    // kT3 becomes the selected head once kT2 is unchecked. With no key for kT3, the failure is
    // found before the head is taken, so the log stays empty.
    SelectHead(kT3);
    Check(kT2, false);
    frame->SelftestButton()->click();
    EXPECT_TRUE(Asked(AppText::kSelfTestScriptFailed));
    EXPECT_FALSE(std::filesystem::exists(folder / "SelfTest.tdl"));
    EXPECT_TRUE(log.empty());
}

// The download fails at one step: the step's message in red, Program and
// Close back, the head left released, no success box.
TEST_F(ToolsFrameTest, EachFailingStepIsShownInRedWithoutSuccess) {
    // The file name carries the model and revision of head T1, so the panel proposes this file.
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << T1Firmware();
    SelectHead(kT1);
    const struct {
        const char* what;
        TargetIdentity target;  // handed to the screen's check; {} has no board information
        DownloadResult result;  // when the check lets the run go on
        std::string shown;
    } cases[] = {
        {"open", {}, {DownloadStatus::Failed, "Cannot open 'VEL1234'"}, "Cannot open 'VEL1234'"},
        {"boot mode", {}, {DownloadStatus::Failed, "Cannot enter boot mode"}, "Cannot enter boot mode"},
        {"device id",
         {},
         {DownloadStatus::Failed, "Cannot read CPU Id from QTX board processor"},
         "Cannot read CPU Id from QTX board processor"},
        {"another board type",
         {0x67B, true, kT2, 3},
         {DownloadStatus::Succeeded, "OK"},
         "A different type of QTX is connected (QTX22 instead of QTX21)"},
        {"another revision",
         {0x67B, true, kT1, 4},
         {DownloadStatus::Succeeded, "OK"},
         "The hardware revision of the board is not as specified (03 instead of 04)"},
        {"erase",
         {},
         {DownloadStatus::Failed, "Error during flash erasing (err = -3)"},
         "Error during flash erasing (err = -3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        program.prompts.prompts.clear();
        // Reassigned for each case and called on the worker. A non-empty refusal from the screen's
        // check becomes the failure. The two board-information cases return Succeeded, so their
        // red message can only come from the check.
        download = [&](const firmware::FirmwareImage&, const firmware::DownloadOptions& options,
                       const firmware::DownloadRunner::TargetCheck& check,
                       const firmware::DownloadRunner::ProgressCallback&, const std::atomic<bool>&) {
            // The download receives the head's own port and rate unless a test replaces them.
            EXPECT_EQ(options.port, "VEL1234");
            EXPECT_EQ(options.rate, 76800);
            if (std::string refusal = check(c.target); !refusal.empty())
                return DownloadResult{DownloadStatus::Failed, refusal};
            return c.result;
        };
        UpdateFirmware();
        EXPECT_EQ(frame->StatusPanel()->text().toStdString(), c.shown);
        EXPECT_TRUE(frame->StatusPanel()->styleSheet().contains(QStringLiteral("red")));
        EXPECT_FALSE(Asked(AppText::kFirmwareUpdateSuccessful));
        EXPECT_TRUE(frame->ProgramButton()->isEnabled());
        EXPECT_TRUE(frame->CloseButton()->isEnabled());
        EXPECT_TRUE(frame->FirmwarePanel()->isVisibleTo(frame.get()));
        // Every failure logs the panel's take followed by a release, and no second take, leaving
        // the head released.
        EXPECT_EQ(log, Steps({Take(kT1), kRelease}));
        EXPECT_FALSE(frame->JustUpdated());
    }
}

TEST_F(ToolsFrameTest, ProgramAndCloseWaitForTheDownloadAndASecondProgramAsks) {
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << T1Firmware();
    SelectHead(kT1);
    // The worker blocks until `release` holds as many items as `started`. Each run therefore waits
    // for the test to add one release, which lets the test inspect the screen mid-download.
    testsupport::Recorder<int> started, release;
    download = [&](const firmware::FirmwareImage&, const firmware::DownloadOptions&,
                   const firmware::DownloadRunner::TargetCheck& check,
                   const firmware::DownloadRunner::ProgressCallback& progress, const std::atomic<bool>&) {
        started.Add(1);
        release.WaitFor(started.Items().size(), 5000);
        progress({"Writing Program Memory", 1, 2});
        // The message reads OK only when the check accepts a board of type kT1, revision 3, so the
        // status shown below proves the check passed.
        return DownloadResult{DownloadStatus::Succeeded, check({0x67B, true, kT1, 3}).empty() ? "OK" : "refused"};
    };
    frame->FirmwareButton()->click();
    ASSERT_TRUE(started.WaitFor(1, 5000));
    EXPECT_TRUE(frame->Downloading());
    EXPECT_FALSE(frame->ProgramButton()->isEnabled());
    EXPECT_FALSE(frame->CloseButton()->isEnabled());
    release.Add(1);
    ASSERT_TRUE(PumpUntil([&] { return !frame->Downloading(); }));
    EXPECT_EQ(frame->StatusPanel()->text(), QStringLiteral("OK"));
    EXPECT_FALSE(frame->StatusPanel()->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(Asked(AppText::kFirmwareUpdateSuccessful));
    // The head is taken for the panel, released for the download, taken again once the run ends,
    // and released when the panel closes after success.
    EXPECT_EQ(log, Steps({Take(kT1), kRelease, Take(kT1), kRelease}));
    EXPECT_FALSE(frame->FirmwarePanel()->isVisibleTo(frame.get()));

    // The same file again: 51106 first; No leaves the head alone.
    log.clear();
    // Answers are consumed in order. No to the update-again question must stop the run before any
    // board request.
    program.prompts.answers = {Answer::No};
    frame->ProgramButtonClick();
    EXPECT_TRUE(Asked(AppText::kUpdateAgainQuestion));
    EXPECT_EQ(program.prompts.prompts.back().defaultButton, Answer::No);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(frame->Downloading());
}

// Return at the firmware questions takes the safe answer.
TEST_F(ToolsFrameTest, TheFirmwareQuestionsDefaultToNo) {
    // Yes to entering the firmware update, with no file in the firmware folder, leads to the
    // no-new-firmware message. The second answer is given so that the default button can be
    // checked.
    SelectHead(kT1);  // no firmware file: 10405 follows 10404
    program.prompts.answers = {Answer::Yes, Answer::No};
    frame->FirmwareButton()->click();
    ASSERT_EQ(program.prompts.prompts.size(), 2u);
    EXPECT_EQ(program.prompts.prompts[0].text, QString::fromUtf8(AppStrings().Text(AppText::kEnterFirmwareUpdate)));
    EXPECT_EQ(program.prompts.prompts[1].text, QString::fromUtf8(AppStrings().Text(AppText::kNoNewFirmware)));
    for (const auto& prompt : program.prompts.prompts) EXPECT_EQ(prompt.defaultButton, Answer::No);
    EXPECT_FALSE(frame->FirmwarePanel()->isVisibleTo(frame.get()));
}

// While the download writes the head, the self-test, Refresh and a second
// update are refused with a message; nothing takes the head or scans.
TEST_F(ToolsFrameTest, WhileADownloadRunsNothingElseTakesTheHead) {
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << T1Firmware();
    SelectHead(kT1);
    testsupport::Recorder<int> started, release;
    download = [&](const firmware::FirmwareImage&, const firmware::DownloadOptions&,
                   const firmware::DownloadRunner::TargetCheck&, const firmware::DownloadRunner::ProgressCallback&,
                   const std::atomic<bool>&) {
        started.Add(1);
        release.WaitFor(1, 5000);
        return DownloadResult{DownloadStatus::Succeeded, "OK"};
    };
    frame->FirmwareButton()->click();
    ASSERT_TRUE(started.WaitFor(1, 5000));
    // The frame puts the station into kDownloadRunning while the worker runs; the checks below
    // depend on that state.
    ASSERT_EQ(station.State(), StationState::kDownloadRunning);
    log.clear();
    program.prompts.prompts.clear();
    // Three attempts give three kDownloadRunning prompts and not one board request.
    for (QPushButton* button : {frame->SelftestButton(), frame->FirmwareButton()}) button->click();
    frame->findChild<QToolButton*>(QStringLiteral("RefreshButton"))->click();
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(program.prompts.prompts.size(), 3u);
    for (const auto& prompt : program.prompts.prompts)
        EXPECT_EQ(prompt.text, QString::fromUtf8(AppStrings().Text(AppText::kDownloadRunning)));
    release.Add(1);
    ASSERT_TRUE(PumpUntil([&] { return !frame->Downloading(); }));
    EXPECT_NE(station.State(), StationState::kDownloadRunning);
    // The log was cleared after the run began, so these requests come after it ended.
    EXPECT_EQ(log, Steps({Take(kT1), kRelease}))
        << "the head is taken again once the download has ended, and given back with the panel";
}

TEST_F(ToolsFrameTest, HeadValuesWaitForTheEngineToReportTheHead) {
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << T1Firmware();
    SelectHead(kT1);
    // With the engine not reporting the head, the button starts the head wait instead of showing
    // the panel.
    headConnected = false;
    frame->FirmwareButton()->click();
    EXPECT_TRUE(frame->HeadWaitTimer().isActive());
    EXPECT_FALSE(frame->FirmwarePanel()->isVisibleTo(frame.get()));
    // Calls the expiry directly rather than waiting out the timer.
    frame->HeadWaitExpired();  // the wait's time is up
    EXPECT_TRUE(Asked(AppText::kCannotConnectHead));
    EXPECT_FALSE(frame->FirmwarePanel()->isVisibleTo(frame.get()));

    program.prompts.prompts.clear();
    frame->FirmwareButton()->click();
    // A status report while the head is still missing keeps the wait running.
    frame->OnEngineStatus();  // not yet
    EXPECT_TRUE(frame->HeadWaitTimer().isActive());
    headConnected = true;
    // Assigned before the engine reports the head, because that report leads straight on to the
    // panel and the run.
    download = [](auto&&...) { return DownloadResult{DownloadStatus::Failed, "stop"}; };
    frame->OnEngineStatus();
    EXPECT_FALSE(frame->HeadWaitTimer().isActive());
    ASSERT_TRUE(PumpUntil([&] { return !frame->Downloading(); }));
    EXPECT_EQ(frame->FileName()->text().toStdString(), (firmwareDir / "QTX21-03 V1.5.hex").string());
    EXPECT_EQ(frame->StatusPanel()->text(), QStringLiteral("stop"));
    EXPECT_FALSE(Asked(AppText::kCannotConnectHead));
}

TEST_F(ToolsFrameTest, AFileForAnotherRevisionIsRefused) {
    std::string hex = T1Firmware();
    // The header comes first, so the first "0x03" is the HW_REV value. The file then claims
    // revision 04 for a revision 03 head.
    hex.replace(hex.find("0x03"), 4, "0x04");
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << hex;
    SelectHead(kT1);
    frame->FirmwareButton()->click();
    EXPECT_EQ(frame->CommentBox()->toPlainText(), QStringLiteral("INVALID FIRMWARE\nSelect another file"));
    EXPECT_FALSE(frame->ProgramButton()->isEnabled());
    EXPECT_TRUE(frame->FileName()->text().isEmpty());
    EXPECT_EQ(program.prompts.prompts.back().text, QStringLiteral("Invalid firmware file"));
    // The head is taken for the panel and kept; no download starts, so no release follows.
    EXPECT_EQ(log, Take(kT1));
}

// Program writes the firmware file into the simulated bootloader target:
// the seam replaces the head's port by the target's loopback port.
TEST_F(ToolsFrameTest, ProgramWritesTheFileIntoTheSimulatedTarget) {
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << T1Firmware();
    // Ownership passes to the simulated board inside DownloadInto. The pointer is kept to read the
    // flash and reset count afterwards.
    auto* target = new qtxsim::BootTarget(T1BootTarget());
    const auto board = DownloadInto(target);
    SelectHead(kT1);
    UpdateFirmware();
    EXPECT_EQ(frame->StatusPanel()->text(), QStringLiteral("OK"));
    const qtxsim::Bytes flash = target->Flash();
    // Recomputes each byte with the same rule as T1Firmware. For example, 0x407 must read 0 and
    // 0x404 must read 5125 cut to a byte, which is 5.
    for (uint32_t at = 0x400; at < 0xA00; ++at)
        ASSERT_EQ(flash[at], at % 4 == 3 ? 0 : static_cast<uint8_t>(at * 5 + 1)) << at;
    // The target is reset exactly once, after the image has been written.
    EXPECT_EQ(target->Resets(), 1);
    EXPECT_EQ(log, Steps({Take(kT1), kRelease, Take(kT1), kRelease}));
    EXPECT_TRUE(Asked(AppText::kFirmwareUpdateSuccessful));
}

// Family heads whose reset is never answered: the written image counts, the
// reset's error is shown in black and the head is taken again.
TEST_F(ToolsFrameTest, AResetWithoutAnswerIsShownInBlackAndTheUpdateGoesOn) {
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << T1Firmware();
    auto* target = new qtxsim::BootTarget(T1BootTarget());
    // After its sixth write the target stops answering, so the reset that follows gets no reply.
    // The 150 ms reply time keeps that wait short.
    target->FallSilentAfterWrites(6);  // the six blocks from 0x400 to 0xA00
    const auto board = DownloadInto(target, 150);
    SelectHead(kT1);
    UpdateFirmware();
    // The reset's error text is shown, but not in red. The update still counts as done, and the
    // success box is asked.
    EXPECT_EQ(frame->StatusPanel()->text(), QStringLiteral("ERROR_GEN_READWRITE"));
    EXPECT_FALSE(frame->StatusPanel()->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(frame->JustUpdated());
    EXPECT_EQ(log, Steps({Take(kT1), kRelease, Take(kT1), kRelease}));
    EXPECT_TRUE(Asked(AppText::kFirmwareUpdateSuccessful));
}

TEST_F(ToolsFrameTest, Screenshot) {
    present = {kT1, kT2};
    frame->UpdateHeadStates();
    Check(kT1);
    std::ofstream(firmwareDir / "QTX21-03 V1.5.hex") << T1Firmware();
    // A failing run leaves the panel open with its red status, which is the state the screenshot
    // records.
    download = [](auto&&...) { return DownloadResult{DownloadStatus::Failed, "Cannot enter boot mode"}; };
    UpdateFirmware();
    // A fixed size makes the picture independent of the platform's default window size.
    frame->resize(900, 560);
    SaveScreenshot(*frame, "tools-screen.png");  // the file name holds a temporary folder
}

}  // namespace
