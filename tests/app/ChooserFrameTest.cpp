// The PCB manager offscreen over a schema database: which PCBs can be
// activated, activation and deactivation of the engine, the name and
// directory checks, the key filter, and end to end with announcements from
// a loopback sender.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "Announcements.h"
#include "ControllerReplies.h"
#include "FakeController.h"
#include "ProgramFixture.h"
#include "PromptAnswerer.h"
#include "PumpEvents.h"
#include "Recorder.h"
#include "RenderedColour.h"
#include "Screenshot.h"
#include "StationFakes.h"
#include "TestDatabase.h"
#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "base/Options.h"
#include "controllers/NetworkedControllerServices.h"
#include "controllers/QtxConfigurationForm.h"
#include "controllers/UsbServerAttacher.h"
#include "pcbs/ChooserFrame.h"
#include "pcbs/activation/ScriptDirectory.h"
#include "pcbs/archive/PcbImport.h"
#include "pcbs/database/UutDataSource.h"
#include "platform/ZipFile.h"
#include "sessions/model/CalvexBinding.h"
#include "shell/ProgramName.h"
#include "station/EngineMaker.h"
#include "station/Station.h"
#include "station/StationListener.h"

namespace {

// Services for networked controllers that record each call in log, in order, so tests compare the
// whole sequence of configure, attach, free and screen-reset entries. It is its own configurator
// unless withConfigurator is cleared.
class RecordingServices : public INetworkedControllerServices, private IControllerConfigurator {
public:
    // Returning null lets a test check that activation goes on without a configurator.
    IControllerConfigurator* Configurator() override { return withConfigurator ? this : nullptr; }
    std::unique_ptr<IUsbServerBinding> AttachUsbServer(const QString& serverName) override {
        log.push_back("attach " + serverName.toStdString());
        // With an attacher set, attachment goes the program's way and may give no server;
        // otherwise the result is a FakeServer whose free callback writes to the log.
        if (attacher) return attacher->Attach(serverName);
        // Records, when it is freed, whether the engine binding was gone already.
        return std::make_unique<stationfakes::FakeServer>([this] {
            // Reads station when the server is freed, so station must be set before any server can
            // be freed; the fixture sets it right after building the chooser.
            log.push_back(station->Engine() ? "server freed before the engine" : "server freed after the engine");
        });
    }
    // Logged before it is forwarded, so the log shows the request even when no dialog is given.
    void RequestConfiguration(const QString& name) override {
        log.push_back("configure " + name.toStdString());
        if (dialog) dialog->RequestConfiguration(name);
    }

    const TStation* station = nullptr;
    bool withConfigurator = true;
    // The configuration dialog the requests go on to, when a test gives one.
    IControllerConfigurator* dialog = nullptr;
    // When set, device servers are attached the program's way.
    TUsbServerAttacher* attacher = nullptr;
    std::vector<std::string> log;
};

// Board type codes used both in qtx rows and in announcements; the head grid lists 8 and 9 as its
// first two rows.
constexpr int kT1 = 8, kT2 = 9, kT3 = 10;

// Scans every pixel of a grab for a strong red (red above 150, green and blue below 100). The
// silent-head tests use it to tell red text from plain.
bool HasRedPixel(QWidget& widget) {
    const QImage shot = widget.grab().toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return true;
        }
    return false;
}

// Answers the file dialogs for the user with the folder or file it is given.
struct AnsweringFiles : IFileChooser {
    // Hands back the preset folder for any question.
    QString ChooseDirectory(const QString&, const QString&) override { return directory; }
    // Records the filter offered and runs onAsked before answering, so a test can read what the
    // program had stored at the moment its file dialog would have opened.
    QString ChooseOpenFile(const QString&, const QString&, const QString& filter) override {
        filters.push_back(filter);
        if (onAsked) onAsked();
        return file;
    }
    QString ChooseSaveFile(const QString&, const QString&, const QString& filter) override {
        filters.push_back(filter);
        return file;
    }
    QString directory;
    QString file;
    std::vector<QString> filters;
    // Runs while the open dialog would be shown.
    std::function<void()> onAsked;
};

// The data folder is made and set before the options and the chooser are built. The station
// reports to screens, and the discovery endpoint listens on port 0 of loopback, adding one to
// datagrams for each datagram received.
class ChooserFrameTest : public ::testing::Test {
protected:
    ChooserFrameTest() {
        dataDir = program.MakeDataDir("data");
        program.SetDataDir("Probe", dataDir, false);
        options = std::make_unique<TOptions>(SettingsKeyOf("Probe"), "Probe");
        station.AddListener(&screens);
        TfrChooser::Host host;
        host.files = &files;
        chooser = std::make_unique<TfrChooser>(db.Db(), *options, true,
                                               TQtxDiscovery::Endpoint{0, "127.0.0.1", [this] { datagrams.Add(1); }},
                                               services, station, std::move(host));
        // Given after the chooser exists; services reads it only when a server is freed.
        services.station = &station;
        // With the removal timer stopped, announced heads age out only when a test calls
        // RemovalTimerTimer itself.
        chooser->Discovery()->RemovalTimer().stop();
    }

    // A PCB with its script directory (a folder of the PCB root) and the
    // test heads it requires.
    int AddPcb(const std::string& name, std::initializer_list<int> required, bool withDirectory = true) {
        db.Exec("INSERT INTO uut (name) VALUES ('" + name + "')");
        const int id = db.Int("SELECT max(id) FROM uut");
        const std::string directory = withDirectory ? name : "";
        db.Exec("INSERT INTO testsuite (name, directory, uut) VALUES ('" + name + "', '" + directory + "', " +
                std::to_string(id) + ")");
        if (withDirectory) std::filesystem::create_directories(dataDir / "PCBs" / name);
        for (int type : required)
            db.Exec("INSERT INTO qtx (type, uut) VALUES (" + std::to_string(type) + ", " + std::to_string(id) + ")");
        chooser->UutModel().Reload();
        return id;
    }

    // Puts the announcement straight into the board table, without the socket. A test must call
    // UpdateConnectButton or click Refresh before the grid and the buttons follow it.
    void Announce(const std::u16string& address, int type, const std::u16string& name,
                  const std::u16string& server = {}) {
        Announcement a;
        a.typeCode = type;
        a.name = name;
        a.serverName = server;
        chooser->Discovery()->Boards().Announce(address, a);
    }

    // Focuses the PCB's name cell; the connect button and the navigator act on the focused row.
    void Focus(int uutId) {
        const int row = chooser->UutModel().RowOfUut(uutId);
        chooser->UutGrid()->setCurrentIndex(chooser->UutModel().index(row, TUutDataSource::kItemName));
    }
    void Click(TfrChooser::NavigatorButton button) { chooser->NavigatorTool(button)->click(); }
    bool ConnectEnabled() const { return chooser->NavigatorTool(TfrChooser::kConnect)->isEnabled(); }

    // The screen in a window of its own, active, as a person uses it.
    void ShowActive() {
        chooser->resize(900, 620);
        chooser->show();
        chooser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(chooser.get()));
    }
    // A click on "+": the new PCB's name editor has the focus.
    QLineEdit* ClickAppend() {
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kAppend), Qt::LeftButton);
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    // A click on the PCB grid's empty ground takes the focus from its editor.
    void ClickBelowTheRows() {
        QWidget* ground = chooser->UutGrid()->viewport();
        QTest::mouseClick(ground, Qt::LeftButton, {}, QPoint(ground->width() / 2, ground->height() - 4));
    }
    // The newest row is the one with the largest id.
    std::string NameOfNewest() { return db.Text("SELECT name FROM uut WHERE id = (SELECT max(id) FROM uut)"); }
    std::string DirectoryOfNewest() {
        return db.Text("SELECT directory FROM testsuite WHERE uut = (SELECT max(id) FROM uut)");
    }
    // Looks up the program's text for id as UTF-8, so expected box texts follow the string table.
    QString Text(AppText id) const { return QString::fromUtf8(AppStrings().Text(id)); }

    ProgramFixture program;
    std::filesystem::path dataDir;
    std::unique_ptr<TOptions> options;
    TestDatabase db;
    RecordingServices services;
    testsupport::Recorder<int> datagrams;
    // Opens the engine library's binding without the run screen's parts.
    struct Maker : IEngineMaker {
        explicit Maker(ChooserFrameTest& test) : test(test) {}
        std::unique_ptr<IEngineBinding> Open(const TesterConfigEntry* configuration, EngineEvents events) override {
            for (const TesterConfigEntry* e = configuration; e->boardType != 0; ++e) test.opened.push_back(*e);
            if (fake) return fake->Open(configuration, std::move(events));
            return std::make_unique<TCalvex>(configuration, nullptr, nullptr, std::move(events), nullptr, true);
        }
        ChooserFrameTest& test;
        // When set, opens an engine whose head's answer the test sets.
        stationfakes::FakeMaker* fake = nullptr;
    } maker{*this};
    // The other screens, as the station tells them.
    struct Screens : IStationListener {
        explicit Screens(ChooserFrameTest& test) : test(test) {}
        void ActivePcbChanged(const TActivePcb& pcb) override {
            test.activePcb = {pcb.name, pcb.directory};
            // What a screen finds of the PCB when it adds to it (a new script).
            test.shownPcbStored =
                test.db.Int("SELECT count(*) FROM uut WHERE name = '" + pcb.name.toStdString() + "'") == 1;
        }
        // Logged in services.log so that the reset's place relative to the server's freeing can be
        // checked.
        void Deactivated() override { test.services.log.push_back("run screen reset"); }
        ChooserFrameTest& test;
    } screens{*this};
    // Declared after maker, which it is built on. chooser, declared last, is destroyed first,
    // while station, services and the database still exist.
    TStation station{maker};
    std::vector<TesterConfigEntry> opened;
    std::pair<QString, QString> activePcb;
    bool shownPcbStored = false;
    AnsweringFiles files;
    std::unique_ptr<TfrChooser> chooser;
};

// The root lies in the data directory set in the constructor, and the chooser has created it.
TEST_F(ChooserFrameTest, ThePcbRootLiesInTheResolvedDataDirectory) {
    EXPECT_EQ(chooser->GetPcbRoot(), QString::fromStdString((dataDir / "PCBs").string()));
    EXPECT_TRUE(std::filesystem::is_directory(dataDir / "PCBs"));
}

// A PCB can be activated when every type it requires has been announced and it requires at least
// one. "One head" can be once T1 is announced, "Two heads" only after T3, and "No head" in none of
// these steps.
TEST_F(ChooserFrameTest, APcbCanBeActivatedWhenEveryRequiredHeadIsListed) {
    const int t1 = AddPcb("One head", {kT1});
    const int t1t3 = AddPcb("Two heads", {kT1, kT3});
    const int none = AddPcb("No head", {});
    Announce(u"10.0.0.1", kT1, u"Head 1");
    Announce(u"10.0.0.2", kT2, u"Head 2");
    // The activation answers and the button follow announcements only after this call.
    chooser->UpdateConnectButton();
    struct Case {
        int uutId;
        bool activatable;
    };
    // Each case also focuses the PCB, and the connect button must give the same answer.
    for (const Case& c : {Case{t1, true}, Case{t1t3, false}, Case{none, false}}) {
        EXPECT_EQ(chooser->CanActivatePcb(c.uutId), c.activatable) << c.uutId;
        EXPECT_EQ(chooser->UutStateImage(c.uutId),
                  c.activatable ? TfrChooser::kImageAvailable : TfrChooser::kImageUnavailable);
        Focus(c.uutId);
        EXPECT_EQ(ConnectEnabled(), c.activatable) << c.uutId;
    }
    Announce(u"10.0.0.3", kT3, u"Head 3");
    chooser->UpdateConnectButton();
    EXPECT_TRUE(chooser->CanActivatePcb(t1t3));
    EXPECT_FALSE(chooser->CanActivatePcb(none));
}

// Export needs a focused PCB; the file dialog answers with Board.zip and the program confirms. The
// import then reads the same file. "Board" is taken, so it proposes "Board - Copy", which Ok
// accepts, and the copy gets its own folder with the description and the required head.
TEST_F(ChooserFrameTest, ExportAndImportThroughTheNavigatorGiveACopy) {
    const int id = AddPcb("Board", {kT1});
    std::ofstream(dataDir / "PCBs" / "Board" / "Boot.tdl") << "LOG \"x\";\r\n";
    EXPECT_FALSE(chooser->NavigatorTool(TfrChooser::kExport)->isEnabled()) << "nothing focused yet";
    Focus(id);
    ASSERT_TRUE(chooser->NavigatorTool(TfrChooser::kExport)->isEnabled());
    files.file = QString::fromStdString((dataDir / "Board.zip").string());
    chooser->NavigatorTool(TfrChooser::kExport)->click();
    ASSERT_TRUE(std::filesystem::exists(dataDir / "Board.zip"));
    EXPECT_EQ(program.prompts.prompts.back().text, "PCB and scripts sucessfully exported");

    program.prompts.answers = {PromptService::Answer::Ok};  // the proposed name "Board - Copy"
    chooser->NavigatorTool(TfrChooser::kImport)->click();
    // Mapping the row back to an id checks that the grid has a row for the copy.
    const int copy = chooser->UutModel().UutIdOfRow(
        chooser->UutModel().RowOfUut(db.Int("SELECT id FROM uut WHERE name = 'Board - Copy'")));
    EXPECT_GT(copy, 0) << "the grid shows the imported PCB";
    EXPECT_TRUE(std::filesystem::exists(dataDir / "PCBs" / "Board - Copy" / "Board.tts"));
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx WHERE uut = " + std::to_string(copy)), 1);
    const QString zip = QStringLiteral("Exported PCB scripts (*.zip)");
    EXPECT_EQ(files.filters, (std::vector<QString>{zip, zip})) << "both dialogs offer the export files";
}

// Importing into a directory that exists asks first; Return cancels.
TEST_F(ChooserFrameTest, ImportIntoAnExistingDirectoryDefaultsToNo) {
    const int id = AddPcb("Board", {kT1});
    Focus(id);
    files.file = QString::fromStdString((dataDir / "Board.zip").string());
    Click(TfrChooser::kExport);
    // The folder of the proposed name exists beforehand, so the import asks a second question; Ok
    // accepts the name and No answers that question.
    std::filesystem::create_directories(dataDir / "PCBs" / "Board - Copy");
    program.prompts.prompts.clear();
    program.prompts.answers = {PromptService::Answer::Ok, PromptService::Answer::No};
    Click(TfrChooser::kImport);
    ASSERT_GE(program.prompts.prompts.size(), 2u);
    // The second question's title is compared as the program sets it, with No as its default
    // button, and No leaves no copy in the database.
    EXPECT_EQ(program.prompts.prompts[1].title, "10263");
    EXPECT_EQ(program.prompts.prompts[1].defaultButton, PromptService::Answer::No);
    EXPECT_EQ(db.Int("SELECT count(*) FROM uut WHERE name = 'Board - Copy'"), 0);
}

// The heads allow activation, but the connect button also needs a script directory, and this PCB
// has none.
TEST_F(ChooserFrameTest, APcbWithoutAScriptDirectoryKeepsConnectDisabled) {
    const int id = AddPcb("No directory", {kT1}, false);
    Announce(u"10.0.0.1", kT1, u"Head 1");
    chooser->UpdateConnectButton();
    Focus(id);
    EXPECT_TRUE(chooser->CanActivatePcb(id));
    EXPECT_FALSE(ConnectEnabled());
}

// Head images for each pair of announced and required: announced and required shows present,
// announced only shows not required, required only shows missing, and neither shows no image.
TEST_F(ChooserFrameTest, StateImagesOfTheRequiredHeads) {
    Announce(u"10.0.0.1", kT1, u"Head 1");
    chooser->UpdateConnectButton();
    EXPECT_EQ(chooser->QtxStateImage(kT1, true), TfrChooser::kHeadPresent);
    EXPECT_EQ(chooser->QtxStateImage(kT1, false), TfrChooser::kHeadNotRequired);
    EXPECT_EQ(chooser->QtxStateImage(kT2, true), TfrChooser::kHeadMissing);
    EXPECT_EQ(chooser->QtxStateImage(kT2, false), TfrChooser::kNoImage);
}

// The validator reports through its out parameter, not a box. Another PCB's name is refused with
// the name-in-use text, while the PCB's own name and a free name pass.
TEST_F(ChooserFrameTest, RenamingToAnotherPcbsNameIsRefused) {
    AddPcb("Board A", {kT1});
    const int b = AddPcb("Board B", {kT1});
    Focus(b);
    QString error;
    EXPECT_FALSE(chooser->tvUutCol_uutPropertiesValidate("Board A", error));
    EXPECT_EQ(error, Text(AppText::kNameInUse));
    error.clear();
    EXPECT_TRUE(chooser->tvUutCol_uutPropertiesValidate("Board B", error));
    EXPECT_TRUE(chooser->tvUutCol_uutPropertiesValidate("Board C", error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(program.prompts.prompts.empty());
}

// A PCB with a blank name and no folder: naming it asks whether to create the default folder, and
// Yes creates PCBs/Board N and stores "Board N" as its directory.
TEST_F(ChooserFrameTest, ANewPcbNameCreatesItsDefaultDirectoryOnYes) {
    const int id = AddPcb("", {}, false);
    Focus(id);
    QString error;
    program.prompts.answers = {PromptService::Answer::Yes};
    EXPECT_TRUE(chooser->tvUutCol_uutPropertiesValidate("Board N", error));
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    EXPECT_EQ(program.prompts.prompts[0].text, Text(AppText::kCreateDefaultDirectory));
    EXPECT_TRUE(std::filesystem::is_directory(dataDir / "PCBs" / "Board N"));
    EXPECT_EQ(db.Text("SELECT directory FROM testsuite WHERE uut = " + std::to_string(id)), "Board N");
}

// A browsed folder inside the root is stored relative to it, as "Renamed" rather than the full
// path, and Yes moves the old folder there, so Board A's folder is gone.
TEST_F(ChooserFrameTest, BrowseMovesTheDirectoryAndStoresItsForm) {
    const int id = AddPcb("Board A", {kT1});
    Focus(id);
    files.directory = chooser->GetPcbRoot() + "/Renamed";
    program.prompts.answers = {PromptService::Answer::Yes};
    chooser->acBrowseScriptDirExecute();
    EXPECT_EQ(db.Text("SELECT directory FROM testsuite WHERE uut = " + std::to_string(id)), "Renamed");
    EXPECT_TRUE(std::filesystem::is_directory(dataDir / "PCBs" / "Renamed"));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "PCBs" / "Board A"));
}

// A typed PCB name or script folder is one folder of the PCBs' root: a name
// that breaks the rule for names (a '/' that would lead out of the root) is
// refused with the invalid-name box and makes nothing anywhere, as is one
// too long for its files to fit a file name; the editor keeps the text. Each refusal beside an accepted name of the
// same column.
TEST_F(ChooserFrameTest, ATypedNameThatLeavesTheRootIsRefusedWithTheBox) {
    namespace fs = std::filesystem;
    const int id = AddPcb("Board A", {kT1});
    // Expected texts of the box for a refused typed name, per column, built by the same function
    // the program uses.
    const auto pcbName = [](const std::string& typed, NameFault fault) {
        return TypedNameRefusal(NamedThing::kPcb, QString::fromStdString(typed), fault);
    };
    const auto folderName = [](const std::string& typed, NameFault fault) {
        return TypedNameRefusal(NamedThing::kScriptDirectory, QString::fromStdString(typed), fault);
    };
    const QString renameFolder = Text(AppText::kRenameOriginalDirectory);
    // Its log "<name>.log" and description "<name>.tts" fit a file name.
    const std::string longest(251, 'L');
    // One byte over the longest: 251 bytes plus ".tts" make 255, while 252 plus ".tts" make 256
    // and do not fit.
    const std::string tooLong(252, 'L');
    // Each case types into one column. Answers are queued for the real boxes, and boxes lists the
    // texts those boxes must show, in order. A typed path such as "../../escaped" is refused for
    // its character, not for leaving the folder.
    const struct Case {
        int column;
        const char* typed;
        bool accepted;
        std::deque<MessageBoxAnswerer::Reply> answers;
        std::vector<QString> boxes;
    } cases[] = {
        {TUutDataSource::kItemName, "Board B", true, {}, {}},
        {TUutDataSource::kItemName, longest.c_str(), true, {}, {}},
        {TUutDataSource::kItemName, tooLong.c_str(), false, {QMessageBox::Ok}, {pcbName(tooLong, NameFault::kTooLong)}},
        {TUutDataSource::kItemName,
         "../../escaped",
         false,
         {QMessageBox::Ok},
         {pcbName("../../escaped", NameFault::kCharacter)}},
        {TUutDataSource::kItemName, "Board/B", false, {QMessageBox::Ok}, {pcbName("Board/B", NameFault::kCharacter)}},
        {TUutDataSource::kItemDirectory, "Folder B", true, {QMessageBox::No}, {renameFolder}},
        {TUutDataSource::kItemDirectory,
         "../../escaped",
         false,
         {QMessageBox::Ok},
         {folderName("../../escaped", NameFault::kCharacter)}},
        {TUutDataSource::kItemDirectory, "a/b", false, {QMessageBox::Ok}, {folderName("a/b", NameFault::kCharacter)}},
        {TUutDataSource::kItemDirectory,
         tooLong.c_str(),
         false,
         {QMessageBox::Ok},
         {folderName(tooLong, NameFault::kTooLong)}},
    };
    // Editing is switched on once with Edit; a refused case may end it, and the loop then turns it
    // back on.
    ShowActive();
    Focus(id);
    Click(TfrChooser::kEdit);
    // Answers the real message boxes with the queued replies while their loops run.
    PromptAnswerer boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The stored value before typing, read from the database, to compare with after a refusal.
        const std::string before = c.column == TUutDataSource::kItemName
                                       ? db.Text("SELECT name FROM uut WHERE id = " + std::to_string(id))
                                       : db.Text("SELECT directory FROM testsuite WHERE uut = " + std::to_string(id));
        boxes.Clear();
        boxes.Answer(c.answers);
        const QModelIndex cell = chooser->UutModel().index(chooser->UutModel().RowOfUut(id), c.column);
        // A box of the previous case may still hold activation, and the grid needs the active
        // window to take F2.
        ASSERT_TRUE(PumpUntil([&] { return chooser->isActiveWindow(); }));
        chooser->UutGrid()->setCurrentIndex(cell);
        chooser->UutGrid()->setFocus();
        QTest::keyClick(chooser->UutGrid(), Qt::Key_F2);
        // A QPointer, since the view deletes the editor when editing ends and the pointer then
        // reads null.
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Typed key by key, so any filter in the editor would show in the check after it.
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.typed)) << "nothing typed is dropped";
        QTest::keyClick(editor, Qt::Key_Return);
        // An accepted name must close the editor; in every case all expected boxes must have
        // appeared and gone.
        ASSERT_TRUE(PumpUntil([&] {
            const bool ended = c.accepted ? editor.isNull() || !editor->isVisible() : true;
            return ended && boxes.Texts().size() == c.boxes.size() && QApplication::activeModalWidget() == nullptr;
        }));
        EXPECT_EQ(boxes.Texts(), c.boxes);
        const QVariant stored = chooser->UutModel().data(cell, Qt::EditRole);
        if (c.accepted) {
            EXPECT_EQ(stored.toString(), QString::fromUtf8(c.typed));
            EXPECT_TRUE(editor.isNull() || !editor->isVisible());
        } else {
            EXPECT_EQ(stored.toString().toStdString(), before) << "the row keeps its value";
            ASSERT_FALSE(editor.isNull());
            EXPECT_EQ(editor->text(), QString::fromUtf8(c.typed)) << "the editor keeps what was typed";
            // Escape abandons the refused text before the next case.
            QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_TRUE(PumpUntil([&] { return editor.isNull() || !editor->isVisible(); }));
            if (!chooser->tvUutEditing()) Click(TfrChooser::kEdit);
        }
        // Nothing is made outside the data folder, nor the first part of a refused path ("a" of
        // "a/b", "Board" of "Board/B").
        EXPECT_FALSE(fs::exists(dataDir / "escaped"));
        EXPECT_FALSE(fs::exists(dataDir.parent_path() / "escaped"));
        EXPECT_FALSE(fs::exists(dataDir / "PCBs" / "a"));
        EXPECT_FALSE(fs::exists(dataDir / "PCBs" / "Board"));
    }
    // "Folder B" was accepted with No to the rename question, and a folder of that name exists
    // under PCBs.
    EXPECT_TRUE(fs::is_directory(dataDir / "PCBs" / "Folder B"));
}

// Another connection holds the database: shut out of it altogether (an
// exclusive transaction) or only from writing (an immediate one).
class DatabaseHold {
public:
    // Opens a second connection on the same database file and begins the given transaction; the
    // lock lasts as long as the object.
    DatabaseHold(const std::filesystem::path& file, const char* begin) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &other_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other_, begin, nullptr, nullptr, nullptr), SQLITE_OK) << begin;
    }
    // Rolling back and closing releases the lock at the end of the scope the object was made in.
    ~DatabaseHold() {
        sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other_);
    }
    // Not copyable, so no two objects hold and close the same connection.
    DatabaseHold(const DatabaseHold&) = delete;
    DatabaseHold& operator=(const DatabaseHold&) = delete;

private:
    sqlite3* other_ = nullptr;
};

// Every file under `root` with its bytes, and every folder.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_directory()) {
            files[entry.path().string()] = "<folder>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// An action of the PCB manager that the database refuses changes nothing:
// not its files (the old ones are put back, a new folder goes), not its rows.
// Each action with the database free (it does its work), held exclusively
// and held against writing, the real boxes answered while their loops run.
TEST_F(ChooserFrameTest, AnActionTheDatabaseRefusesChangesNoFile) {
    namespace fs = std::filesystem;
    // Two imports, over an existing folder and into a new one, a typed script folder, and a new
    // name's default folder.
    enum class Action { kImportOverFolder, kImportNewFolder, kDirectoryTyped, kDefaultDirectory };
    const fs::path root = dataDir / "PCBs";
    const fs::path source = dataDir / "archived";
    fs::create_directories(source);
    // An archive holding the description and one script whose text is "new", made once for every
    // case.
    std::ofstream(source / "A.tts") << "[TestSuite]\nName=A\nScriptCount=1\n[Script0]\nName=A\nEnabled=1\nLine=0\n";
    std::ofstream(source / "A.tdl") << "new";
    const std::string zipPath = (dataDir / "A.zip").string();
    {
        platform::ZipWriter zip;
        ASSERT_TRUE(zip.Create(zipPath) && zip.AddFile("A.tdl", (source / "A.tdl").string()) &&
                    zip.AddFile("A.tts", (source / "A.tts").string()) && zip.Commit());
    }
    // Board A with one script S1 in its folder, and a blank PCB without a folder for the
    // default-folder case.
    const int board = AddPcb("Board A", {kT1});
    db.Exec("INSERT INTO script SELECT null, 'S1', 'first', 0, 1, 0, id FROM testsuite WHERE uut = " +
            std::to_string(board));
    const int blank = AddPcb("", {}, false);
    // The three tables' contents as one string, to compare before and after.
    const auto rows = [&] {
        return db.Text("SELECT group_concat(name || '|' || description, ';') FROM uut") + "/" +
               db.Text("SELECT group_concat(name || '|' || directory, ';') FROM testsuite") + "/" +
               db.Text("SELECT group_concat(name || '|' || line, ';') FROM script");
    };
    // Types into a cell as a person does: edit mode on, F2, the text, Return. If a refusal left
    // the editor open, it is escaped.
    const auto typeInto = [&](int uutId, int column, const QString& typed) {
        ShowActive();
        const QModelIndex cell = chooser->UutModel().index(chooser->UutModel().RowOfUut(uutId), column);
        chooser->UutGrid()->setCurrentIndex(cell);
        if (!chooser->tvUutEditing()) Click(TfrChooser::kEdit);
        chooser->UutGrid()->setCurrentIndex(cell);
        chooser->UutGrid()->setFocus();
        QTest::keyClick(chooser->UutGrid(), Qt::Key_F2);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        if (editor && editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
    };
    // Null leaves the database free; the other two are the holds of the class above.
    const char* const holds[] = {nullptr, "BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"};
    const Action actions[] = {Action::kImportOverFolder, Action::kImportNewFolder, Action::kDirectoryTyped,
                              Action::kDefaultDirectory};
    // Four actions, each run free and under both holds: twelve cases.
    for (const Action action : actions) {
        for (const char* hold : holds) {
            SCOPED_TRACE(std::to_string(static_cast<int>(action)) + (hold ? std::string(" ") + hold : " free"));
            // Each case from the same start.
            db.Exec("DELETE FROM script WHERE testsuite IN (SELECT id FROM testsuite WHERE name = 'A')");
            db.Exec("DELETE FROM testsuite WHERE name = 'A'");
            db.Exec("DELETE FROM qtx WHERE uut IN (SELECT id FROM uut WHERE name = 'A')");
            db.Exec("DELETE FROM uut WHERE name = 'A'");
            // Undoes what earlier cases changed: script names, the directories and the blank PCB's
            // names go back, and below, the folders the actions create are removed and S1.tdl is
            // written afresh.
            db.Exec("UPDATE script SET name = 'S1' WHERE name = 'S2'");
            db.Exec("UPDATE testsuite SET directory = 'Board A' WHERE uut = " + std::to_string(board));
            db.Exec("UPDATE testsuite SET directory = '' WHERE uut = " + std::to_string(blank));
            db.Exec("UPDATE uut SET name = '' WHERE id = " + std::to_string(blank));
            db.Exec("UPDATE testsuite SET name = '' WHERE uut = " + std::to_string(blank));
            chooser->UutModel().Reload();
            for (const char* gone : {"A", "B", "Moved", "Board N"}) fs::remove_all(root / gone);
            fs::create_directories(root / "Board A");
            for (const char* gone : {"S1.tdl", "S2.tdl"}) fs::remove(root / "Board A" / gone);
            std::ofstream(root / "Board A" / "S1.tdl") << "LOG \"s1\";\n";
            // Only for the over-folder case: an old file that a refused import must leave as it
            // was.
            if (action == Action::kImportOverFolder) {
                fs::create_directories(root / "A");
                std::ofstream(root / "A" / "A.tdl") << "old";
            }
            const auto filesBefore = FilesUnder(root);
            const std::string rowsBefore = rows();

            // Queued replies for the questions and refusal boxes the actions raise.
            PromptAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok});
            {
                // Held only inside this block; the hold ends, rolled back, before files and rows
                // are compared.
                std::optional<DatabaseHold> held;
                if (hold) held.emplace(db.File(), hold);
                switch (action) {
                case Action::kImportOverFolder:
                // Both imports run straight on the root; they differ only in whether the old
                // folder A exists.
                case Action::kImportNewFolder: TPcbImport(db.Db(), root.string()).Run(zipPath); break;
                case Action::kDirectoryTyped:
                    typeInto(board, TUutDataSource::kItemDirectory, QStringLiteral("Moved"));
                    break;
                case Action::kDefaultDirectory:
                    typeInto(blank, TUutDataSource::kItemName, QStringLiteral("Board N"));
                    break;
                }
                // Waits, still holding, until every box has been answered.
                ASSERT_TRUE(PumpUntil([] { return QApplication::activeModalWidget() == nullptr; }));
            }
            // Under either hold, files and rows must be exactly as before, and a box must have
            // told the person.
            if (hold) {
                EXPECT_EQ(FilesUnder(root), filesBefore) << "no file changed";
                EXPECT_EQ(rows(), rowsBefore) << "no row changed";
                EXPECT_FALSE(boxes.Texts().empty()) << "the person is told";
                continue;
            }
            // With the database free each action does its work; an import leaves A/A.tdl with the
            // archive's "new" text and one PCB named A.
            switch (action) {
            case Action::kImportOverFolder:
            case Action::kImportNewFolder: {
                std::ifstream in(root / "A" / "A.tdl");
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
                EXPECT_EQ(db.Int("SELECT count(*) FROM uut WHERE name = 'A'"), 1);
                break;
            }
            case Action::kDirectoryTyped:
                EXPECT_TRUE(fs::exists(root / "Moved" / "S1.tdl"));
                EXPECT_EQ(db.Text("SELECT directory FROM testsuite WHERE uut = " + std::to_string(board)), "Moved");
                break;
            case Action::kDefaultDirectory:
                EXPECT_TRUE(fs::is_directory(root / "Board N"));
                EXPECT_EQ(db.Text("SELECT directory FROM testsuite WHERE uut = " + std::to_string(blank)), "Board N");
                break;
            }
        }
    }
}

// Before Edit is clicked, a direct request to edit a cell opens no editor.
TEST_F(ChooserFrameTest, EditingIsRefusedUntilEditIsClicked) {
    const int id = AddPcb("Board A", {kT1});
    Focus(id);
    EXPECT_FALSE(chooser->tvUutEditing());
    chooser->UutGrid()->edit(chooser->UutModel().index(chooser->UutModel().RowOfUut(id), TUutDataSource::kItemName));
    EXPECT_EQ(chooser->UutGrid()->findChild<QLineEdit*>(), nullptr);
}

// With no PCB focused, an empty list of types activates nothing.
TEST_F(ChooserFrameTest, ActivationNeedsOneFocusedPcb) {
    AddPcb("Board A", {kT1});
    EXPECT_FALSE(chooser->Activate({}));
    EXPECT_EQ(station.Engine(), nullptr);
    EXPECT_EQ(chooser->ActivePcbId(), -1);
}

// Activation by a type list opens the engine with one entry of that type and leaves no PCB active;
// Deactivate closes it.
TEST_F(ChooserFrameTest, ActivationByTypeOpensTheEngineForNoPcb) {
    Announce(u"10.0.0.1", kT2, u"Head 2");
    chooser->UpdateConnectButton();
    EXPECT_TRUE(chooser->Activate({kT2}));
    ASSERT_NE(station.Engine(), nullptr);
    EXPECT_EQ(chooser->ActivePcbId(), -1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].boardType, kT2);
    chooser->Deactivate();
    EXPECT_EQ(station.Engine(), nullptr);
}

// Expanding a row shows that PCB's heads and replaces the previous expansion. Once Board B is
// active, expanding it is refused and nothing stays expanded.
TEST_F(ChooserFrameTest, ExpandingShowsOnePcbsHeadsButNotTheActivePcbs) {
    const int a = AddPcb("Board A", {kT1});
    const int b = AddPcb("Board B", {kT2});
    chooser->tvUutDataControllerDetailExpanded(chooser->UutModel().RowOfUut(a));
    EXPECT_EQ(chooser->ExpandedPcbId(), a);
    chooser->tvUutDataControllerDetailExpanded(chooser->UutModel().RowOfUut(b));
    EXPECT_EQ(chooser->ExpandedPcbId(), b);
    Announce(u"10.0.0.2", kT2, u"Head 2");
    chooser->UpdateConnectButton();
    Focus(b);
    Click(TfrChooser::kConnect);
    ASSERT_EQ(chooser->ActivePcbId(), b);
    chooser->tvUutDataControllerDetailExpanded(chooser->UutModel().RowOfUut(b));
    EXPECT_EQ(chooser->ExpandedPcbId(), -1);
    chooser->Deactivate();
}

// End to end: a station announces its T1 head on loopback; the PCB that
// requires it is activated, which opens the engine, requests the head's
// configuration and attaches its device server; deactivation frees the
// engine binding first; the silent head ages out.
TEST_F(ChooserFrameTest, AnAnnouncedHeadActivatesAPcbEndToEnd) {
    const int id = AddPcb("Board A", {kT1});
    // The datagram goes over the loopback socket to the discovery port; datagrams counts the
    // endpoint's callback, and WaitFor waits until one has arrived or its limit runs out.
    ASSERT_TRUE(SendFromLoopback(chooser->Discovery()->DiscoveryPort(),
                                 Datagram().Type(kT1).Name("Head 1").Location("Bay 3").Server("hub-1").bytes));
    ASSERT_TRUE(datagrams.WaitFor(1, 5000));
    Click(TfrChooser::kRefresh);
    // Refresh moves the received announcement into the grid as one row.
    ASSERT_EQ(chooser->Discovery()->Grid()->rowCount(), 1);
    Focus(id);
    ASSERT_TRUE(ConnectEnabled());

    Click(TfrChooser::kConnect);
    ASSERT_NE(station.Engine(), nullptr);
    EXPECT_NE(station.Engine()->Engine(), nullptr);
    ASSERT_EQ(opened.size(), 1u);
    // The engine is opened with the sender's address and a network connection.
    EXPECT_EQ(std::u16string(opened[0].address), u"127.0.0.1");
    EXPECT_EQ(opened[0].connectionKind, ConnectionNetwork);
    EXPECT_EQ(chooser->ActivePcbId(), id);
    EXPECT_EQ(chooser->ActivePcbName(), "Board A");
    EXPECT_EQ(activePcb.second, "Board A");
    EXPECT_FALSE(chooser->ConnectShowsActivate());
    EXPECT_EQ(chooser->UutStateImage(id), TfrChooser::kImageActive);
    // The configuration request for the head's name comes before its server is attached.
    EXPECT_EQ(services.log, (std::vector<std::string>{"configure Head 1", "attach hub-1"}));

    // A second click on Connect deactivates: engine and server are gone, the server freed after
    // the engine, and the run screen reset last.
    Click(TfrChooser::kConnect);
    EXPECT_EQ(station.Engine(), nullptr);
    EXPECT_EQ(station.UsbServer(), nullptr);
    EXPECT_EQ(chooser->ActivePcbId(), -1);
    EXPECT_TRUE(chooser->ConnectShowsActivate());
    EXPECT_EQ(services.log, (std::vector<std::string>{"configure Head 1", "attach hub-1",
                                                      "server freed after the engine", "run screen reset"}));

    // Counting from 0 to kMaxAge inclusive gives kMaxAge + 1 ticks of the removal timer, which age
    // the silent head out; the PCB then cannot be activated.
    for (int tick = 0; tick <= TBoardTable::kMaxAge; ++tick) chooser->Discovery()->RemovalTimerTimer();
    Click(TfrChooser::kRefresh);
    EXPECT_EQ(chooser->Discovery()->Grid()->rowCount(), 0);
    EXPECT_FALSE(chooser->CanActivatePcb(id));
    EXPECT_FALSE(ConnectEnabled());
}

// Activation on a networked controller opens the configuration dialog
// filled from the controller's reply; OK with DHCP writes steps 10 to 14.
TEST_F(ChooserFrameTest, ActivationOnANetworkedControllerOpensItsConfiguration) {
    // Requests whose first byte is 6 get an acknowledgement; any other request gets the
    // configuration reply built here.
    FakeController controller([](const std::vector<uint8_t>& request) -> std::optional<std::vector<uint8_t>> {
        if (request.at(0) == 6) return controller_replies::Acknowledgement(true);
        return controller_replies::Configuration()
            .Name("Head 1")
            .Location("Bay 3")
            .Address(255, 255, 255, 255)
            .Size(137)
            .bytes;
    });
    // The real configuration dialog, reaching the controller at the FakeController's port;
    // services forwards configuration requests to it.
    TQtxConfig dialog({controller.Port()}, station);
    services.dialog = &dialog;
    const int id = AddPcb("Board A", {kT1});
    // The name the head announces is a host name the dialog connects to.
    Announce(u"127.0.0.1", kT1, u"localhost");
    Click(TfrChooser::kRefresh);
    Focus(id);
    Click(TfrChooser::kConnect);
    ASSERT_EQ(chooser->ActivePcbId(), id);
    // Activation's configuration request opens the dialog, filled from the controller's reply.
    ASSERT_TRUE(PumpUntil([&] { return dialog.isVisible(); }));
    EXPECT_EQ(dialog.Name->text(), "Head 1");
    EXPECT_EQ(dialog.Location->text(), "Bay 3");
    EXPECT_FALSE(dialog.FixedIp->isChecked());
    EXPECT_EQ(dialog.QtxIpAddress->text(), "localhost");

    // OK starts the writes. The wait ends when the dialog has no write step left, and the second
    // byte of each request that starts with 6 gives the steps in order.
    dialog.OKBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return dialog.CurrentWriteStep() == WriteStep::None; }));
    std::vector<int> steps;
    for (const auto& request : controller.requests.Items())
        if (request.at(0) == 6) steps.push_back(request.at(1));
    EXPECT_EQ(steps, (std::vector<int>{10, 11, 12, 13, 14}));
    // The dialog is a local that is destroyed before services, so the pointer is cleared first.
    services.dialog = nullptr;
}

// Without a dialog object the PCB is activated all the same.
TEST_F(ChooserFrameTest, ActivationGoesOnWithoutAConfigurationDialog) {
    // Without a configurator nothing is configured, and with no server name announced nothing is
    // attached, so the log stays empty.
    services.withConfigurator = false;
    const int id = AddPcb("Board A", {kT1});
    Announce(u"127.0.0.1", kT1, u"Head 1");
    Click(TfrChooser::kRefresh);
    Focus(id);
    Click(TfrChooser::kConnect);
    EXPECT_EQ(chooser->ActivePcbId(), id);
    EXPECT_NE(station.Engine(), nullptr);
    EXPECT_TRUE(services.log.empty());
}

// Without a device server library the user hears once per run that the
// support is missing, and the PCB is active all the same.
TEST_F(ChooserFrameTest, WithoutTheDeviceServerLibraryActivationGoesOnAfterOneNotice) {
    // An attacher given an empty string, so attaching finds no device server library.
    TUsbServerAttacher attacher("", chooser.get());
    services.attacher = &attacher;
    const int id = AddPcb("Board A", {kT1});
    Announce(u"10.0.0.1", kT1, u"Head 1", u"hub-1");
    chooser->UpdateConnectButton();
    Focus(id);
    // Two activations and deactivations; each round configures, attaches and resets, and the PCB
    // is active without a server.
    for (int round = 0; round < 2; ++round) {
        Click(TfrChooser::kConnect);
        ASSERT_EQ(chooser->ActivePcbId(), id);
        EXPECT_NE(station.Engine(), nullptr);
        EXPECT_EQ(station.UsbServer(), nullptr);
        Click(TfrChooser::kConnect);
        EXPECT_EQ(chooser->ActivePcbId(), -1);
    }
    EXPECT_EQ(services.log, (std::vector<std::string>{"configure Head 1", "attach hub-1", "run screen reset",
                                                      "configure Head 1", "attach hub-1", "run screen reset"}));
    // A single prompt over both rounds.
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    EXPECT_EQ(program.prompts.prompts[0].text.toStdString(),
              "USB device server support is not available on this system.\nThe controllers are reached over the "
              "network.");
}

// The screen names the head each required type was given; one that has not
// answered when the wait ends is named in red.
TEST_F(ChooserFrameTest, AGivenHeadThatDoesNotAnswerSaysSoInRed) {
    // After Connect the given head is named with its type, name and address in plain text, and the
    // wait for its answer runs.
    const int id = AddPcb("Board A", {kT1});
    Announce(u"127.0.0.1", kT1, u"Head 1");
    Click(TfrChooser::kRefresh);
    Focus(id);
    Click(TfrChooser::kConnect);
    ASSERT_EQ(chooser->ActivePcbId(), id);
    QLabel* given = chooser->HeadsGivenLabel();
    ASSERT_TRUE(given->isVisibleTo(chooser.get()));
    EXPECT_EQ(given->text().contains(QStringLiteral("Test Head T1: Head 1 (127.0.0.1)")), true)
        << given->text().toStdString();
    EXPECT_FALSE(HasRedPixel(*given));
    EXPECT_TRUE(chooser->AnswerWaitTimer().isActive());

    chooser->AnswerWaitExpired();  // the wait's time is up; nothing listens there
    EXPECT_TRUE(given->text().contains(QStringLiteral("Test Head T1: Head 1 (127.0.0.1) does not answer")))
        << given->text().toStdString();
    EXPECT_TRUE(HasRedPixel(*given));

    // Deactivation hides the line and stops the wait.
    Click(TfrChooser::kConnect);
    EXPECT_FALSE(given->isVisibleTo(chooser.get()));
    EXPECT_FALSE(chooser->AnswerWaitTimer().isActive());
}

// After the wait the given head's line follows the head both ways: red
// while it is silent, plain once it answers, red again when it stops.
TEST_F(ChooserFrameTest, TheSilentHeadLineFollowsTheHead) {
    // Engines from the FakeMaker report the head connected or not, as set here.
    stationfakes::FakeMaker engines;
    engines.report.headConnected = false;
    maker.fake = &engines;
    const int id = AddPcb("Board A", {kT1});
    Announce(u"127.0.0.1", kT1, u"Head 1");
    Click(TfrChooser::kRefresh);
    Focus(id);
    Click(TfrChooser::kConnect);
    ASSERT_EQ(chooser->ActivePcbId(), id);
    QLabel* given = chooser->HeadsGivenLabel();
    const QString silent = QStringLiteral("Test Head T1: Head 1 (127.0.0.1) does not answer");
    // Sets the head's answer and has the fake engine report a status change.
    const auto answers = [&](bool answered) {
        engines.report.headConnected = answered;
        engines.lastEvents.onStatusChanged();
    };
    answers(false);
    // Before the wait is over, a silent report does not mark the head.
    EXPECT_FALSE(given->text().contains(silent)) << "not before the wait is over";
    QTimer& wait = chooser->AnswerWaitTimer();
    ASSERT_TRUE(wait.isActive());
    // Restarting with 0 makes the timer fire on the next turn of the event loop.
    wait.start(0);  // the wait's time is up at once
    ASSERT_TRUE(PumpUntil([&] { return !wait.isActive(); }));
    EXPECT_TRUE(given->text().contains(silent)) << given->text().toStdString();
    EXPECT_TRUE(HasRedPixel(*given));

    // Answering, silent, answering: the line and its red follow each report.
    for (const bool answered : {true, false, true}) {
        answers(answered);
        EXPECT_EQ(given->text().contains(silent), !answered) << given->text().toStdString();
        EXPECT_TRUE(given->text().contains(QStringLiteral("Test Head T1: Head 1 (127.0.0.1)")));
        EXPECT_EQ(HasRedPixel(*given), !answered);
    }
    Click(TfrChooser::kConnect);
    // The FakeMaker is a local, so the maker must not keep it past the test.
    maker.fake = nullptr;
}

// Every navigator button shows what the installed fonts can draw.
TEST_F(ChooserFrameTest, TheNavigatorButtonsShowDrawableText) {
    // For each button text, every code point must be drawable by at least one installed family, as
    // QFontMetrics::inFontUcs4 reports.
    const QStringList families = QFontDatabase::families();
    for (auto button : {TfrChooser::kAppend, TfrChooser::kDelete, TfrChooser::kEdit, TfrChooser::kRefresh,
                        TfrChooser::kConnect, TfrChooser::kImport, TfrChooser::kExport}) {
        const QString text = chooser->NavigatorTool(button)->text();
        ASSERT_FALSE(text.isEmpty()) << button;
        for (char32_t c : text.toUcs4()) {
            const bool drawable = std::any_of(families.begin(), families.end(), [c](const QString& family) {
                return QFontMetrics(QFont(family)).inFontUcs4(c);
            });
            EXPECT_TRUE(drawable) << "button " << button << " character U+" << std::hex << static_cast<uint32_t>(c);
        }
    }
}

// The active PCB's marker keeps its own ground on the highlighted row.
TEST_F(ChooserFrameTest, TheActiveMarkerShowsOnTheFocusedRow) {
    // The active marker's centre pixel must be near the marker colour and far from the ground 10
    // pixels to its right, on the focused, highlighted row.
    const int id = AddPcb("Board A", {kT1});
    Announce(u"10.0.0.1", kT1, u"Head 1");
    Click(TfrChooser::kRefresh);
    Focus(id);
    Click(TfrChooser::kConnect);
    ASSERT_EQ(chooser->UutStateImage(id), TfrChooser::kImageActive);
    chooser->resize(900, 620);
    chooser->show();
    QTableView* grid = chooser->UutGrid();
    const QRect cell =
        grid->visualRect(chooser->UutModel().index(chooser->UutModel().RowOfUut(id), TUutDataSource::kItemCanConnect));
    const QImage shot = grid->viewport()->grab().toImage();
    const QColor marker = shot.pixelColor(cell.center());
    const QColor ground = shot.pixelColor(cell.center() + QPoint(10, 0));
    EXPECT_LT(testsupport::ColourDistance(marker, QColor(0x29, 0x80, 0xB9)), 30) << marker.name().toStdString();
    EXPECT_GT(testsupport::ColourDistance(marker, ground), 150)
        << marker.name().toStdString() << " on " << ground.name().toStdString();
    Click(TfrChooser::kConnect);
}

// The grid's empty text is a label in its viewport, shown while there are no rows and hidden once
// a PCB is added.
TEST_F(ChooserFrameTest, AnEmptyGridSaysSo) {
    auto* empty = chooser->UutGrid()->viewport()->findChild<QLabel*>(QStringLiteral("EmptyText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "<No PCBs to display>");
    EXPECT_TRUE(empty->isVisibleTo(chooser->UutGrid()));
    AddPcb("Board A", {kT1});
    EXPECT_FALSE(empty->isVisibleTo(chooser->UutGrid()));
}

// A chosen name without an extension gets ".zip", and no file is written under the bare name.
TEST_F(ChooserFrameTest, ExportGivesANameWithoutExtensionTheZipOne) {
    const int id = AddPcb("Board", {kT1});
    Focus(id);
    files.file = QString::fromStdString((dataDir / "Board copy").string());
    Click(TfrChooser::kExport);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Board copy.zip"));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "Board copy"));
}

// Enter on a refused name shows why and leaves the editor open; a good
// name then closes it and is stored.
TEST_F(ChooserFrameTest, ARefusedNameKeepsTheEditorOpen) {
    AddPcb("Board A", {kT1});
    const int b = AddPcb("Board B", {kT1});
    Focus(b);
    Click(TfrChooser::kEdit);
    auto* editor = chooser->UutGrid()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Board A"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid commits on its next turn
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    EXPECT_EQ(program.prompts.prompts[0].text, Text(AppText::kNameInUse));
    // The same editor is still the grid's child, holding the refused text, and the row is
    // unchanged.
    ASSERT_EQ(chooser->UutGrid()->findChild<QLineEdit*>(), editor);
    EXPECT_EQ(editor->text(), "Board A");
    EXPECT_EQ(db.Text("SELECT name FROM uut WHERE id = " + std::to_string(b)), "Board B");

    editor->setText(QStringLiteral("Board C"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Runs the pending deferred deletions so that the closed editor is really gone before
    // findChild looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chooser->UutGrid()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(db.Text("SELECT name FROM uut WHERE id = " + std::to_string(b)), "Board C");
    EXPECT_EQ(program.prompts.prompts.size(), 1u) << "the good name is checked once";
}

// A new PCB named through the grid: Return, Tab or a click elsewhere
// commits the name once, each question comes up once and alone, answered
// by a click on its button, and the editor lives through every answer.
TEST_F(ChooserFrameTest, NamingANewPcbAsksEachQuestionOnce) {
    // Each case names a new PCB and commits it one way. folderThere makes the folder beforehand,
    // so "directory exists" is asked. fileInTheWay writes a file where the folder would go, so
    // creating it fails. An empty entry in asked is not compared by text.
    enum class Commit { kReturn, kTab, kClickElsewhere };
    struct Case {
        const char* name;
        Commit commit;
        bool folderThere;
        bool fileInTheWay;
        std::deque<MessageBoxAnswerer::Reply> answers;
        std::vector<QString> asked;
        const char* directory;
    };
    const QString create = Text(AppText::kCreateDefaultDirectory);
    const QString exists = Text(AppText::kDirectoryExists);
    const Case cases[] = {
        {"Board 1", Commit::kReturn, false, false, {QMessageBox::Yes}, {create}, "Board 1"},
        {"Board 2", Commit::kReturn, true, false, {QMessageBox::Yes, QMessageBox::Yes}, {create, exists}, "Board 2"},
        {"Board 3", Commit::kReturn, true, false, {QMessageBox::Yes, QMessageBox::No}, {create, exists}, ""},
        {"Board 4", Commit::kReturn, true, false, {QMessageBox::No}, {create}, ""},
        {"Board 5", Commit::kTab, true, false, {QMessageBox::Yes, QMessageBox::Yes}, {create, exists}, "Board 5"},
        {"Board 6", Commit::kClickElsewhere, false, false, {QMessageBox::Yes}, {create}, "Board 6"},
        {"Board 7", Commit::kReturn, false, true, {QMessageBox::Yes, QMessageBox::Ok}, {create, {}}, ""},
    };
    ShowActive();
    PromptAnswerer boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = dataDir / "PCBs" / c.name;
        if (c.folderThere) std::filesystem::create_directories(folder);
        // A file with the folder's name, in its place.
        if (c.fileInTheWay) std::ofstream(folder) << "a file";
        boxes.Clear();
        boxes.Answer(c.answers);
        QPointer<QLineEdit> editor = ClickAppend();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromUtf8(c.name));
        switch (c.commit) {
        case Commit::kReturn: QTest::keyClick(editor, Qt::Key_Return); break;
        case Commit::kTab: QTest::keyClick(editor, Qt::Key_Tab); break;
        case Commit::kClickElsewhere: ClickBelowTheRows(); break;
        }
        // Done when the editor has closed and the window is active again after the boxes.
        ASSERT_TRUE(PumpUntil([&] { return (editor.isNull() || !editor->isVisible()) && chooser->isActiveWindow(); }));
        // At no moment are two boxes open together.
        EXPECT_EQ(boxes.MostOpenAtOnce(), 1);
        ASSERT_EQ(boxes.Texts().size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i)
            if (!c.asked[i].isEmpty()) EXPECT_EQ(boxes.Texts()[i], c.asked[i]) << i;
        if (c.fileInTheWay) EXPECT_EQ(boxes.Texts().back(), CannotCreateText(QString::fromStdString(folder.string())));
        EXPECT_EQ(boxes.CutOff(), 0);
        // The directory stored follows the answers: Board 3 says Yes then No and stores none,
        // Board 4 says No and stores none, and Board 7 cannot create the folder and stores none.
        EXPECT_EQ(NameOfNewest(), c.name);
        EXPECT_EQ(DirectoryOfNewest(), c.directory);
        // The screens show the new PCB once its name is stored.
        EXPECT_EQ(activePcb.first, c.name);
        EXPECT_TRUE(shownPcbStored);
        // Boards 3 and 4 keep the folder made beforehand; Board 7's path is a file, and its case
        // has neither a folder beforehand nor a directory, so both sides are false.
        EXPECT_EQ(std::filesystem::is_directory(folder), c.folderThere || *c.directory);
        // Tab went on to the description; Escape leaves it as it was.
        auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Only Tab leaves another line editor focused.
        EXPECT_EQ(next != nullptr, c.commit == Commit::kTab);
        if (next) QTest::keyClick(next, Qt::Key_Escape);
    }
}

// A name in use is refused once per commit; the editor stays open with the
// typed text, the focus leaving does not ask again, and a free name is
// then taken. Escape ends the editing without a question, and without the
// new PCB.
TEST_F(ChooserFrameTest, ARefusedNewNameStaysInItsEditor) {
    // A taken name is refused on each Return with the editor refocused. Leaving it by a click adds
    // no box. A free name then asks about its folder. Escape on a third new PCB asks nothing and
    // stores nothing.
    AddPcb("Board A", {kT1});
    ShowActive();
    PromptAnswerer boxes;
    QPointer<QLineEdit> editor = ClickAppend();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Board A"));
    // Two Returns, two boxes, each with the name-in-use text.
    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == editor; }));
        ASSERT_EQ(boxes.Texts().size(), static_cast<size_t>(press));
        EXPECT_EQ(boxes.Texts().back(), Text(AppText::kNameInUse));
        EXPECT_EQ(editor->text(), "Board A");
    }
    // The click elsewhere must not ask again, and the editor stays.
    ClickBelowTheRows();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Texts().size(), 2u);
    ASSERT_FALSE(editor.isNull());
    EXPECT_TRUE(editor->isVisible());

    editor->setFocus();
    editor->selectAll();
    boxes.Answer({QMessageBox::No});
    QTest::keyClicks(editor, QStringLiteral("Board B"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The grid's window is active again once the box has gone, so the next
    // editor takes the focus.
    ASSERT_TRUE(PumpUntil([&] { return (editor.isNull() || !editor->isVisible()) && chooser->isActiveWindow(); }));
    EXPECT_EQ(boxes.Texts().size(), 3u);
    EXPECT_EQ(boxes.Texts().back(), Text(AppText::kCreateDefaultDirectory));
    EXPECT_EQ(boxes.MostOpenAtOnce(), 1);
    EXPECT_EQ(NameOfNewest(), "Board B");

    editor = ClickAppend();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Board C"));
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return editor.isNull() || !editor->isVisible(); }));
    EXPECT_EQ(boxes.Texts().size(), 3u);
    EXPECT_EQ(NameOfNewest(), "Board B");
}

// Escape on the name of a PCB that "+" just made takes the PCB back, also
// after a name was refused; the grid and the database hold what they held.
TEST_F(ChooserFrameTest, EscapeOnANewPcbLeavesNoPcb) {
    // In each case the PCB count, the testsuite count and the grid's rows stay at the single Board
    // A row.
    AddPcb("Board A", {kT1});
    const struct {
        const char* what;
        const char* typed;
        bool refusedFirst;  // Return on the typed name first
    } cases[] = {
        {"nothing typed", "", false},
        {"a name typed", "Board B", false},
        {"after a name in use", "Board A", true},
    };
    ShowActive();
    PromptAnswerer boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        QPointer<QLineEdit> editor = ClickAppend();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        // A Return refused first and answered Ok, with the focus back in the editor before Escape.
        if (c.refusedFirst) {
            boxes.Answer({QMessageBox::Ok});
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == editor; }));
            ASSERT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kNameInUse)});
        }
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(PumpUntil([&] { return editor.isNull() || !editor->isVisible(); }));
        EXPECT_EQ(db.Int("SELECT count(*) FROM uut"), 1);
        EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite"), 1);
        EXPECT_EQ(chooser->UutModel().rowCount(), 1);
    }
}

// A deleted PCB's id is given to the next new one: the new PCB shows none
// of the deleted one's state, neither its green dot nor its open heads.
TEST_F(ChooserFrameTest, ANewPcbNeverShowsADeletedPcbsState) {
    // The database gives a deleted PCB's id to the next new one, so a new row could inherit state
    // kept by id. The row header must show "+", the heads grid must stay hidden, and the dot must
    // be red, not green.
    const struct {
        const char* what;
        bool expanded;  // its heads open when it is deleted
    } cases[] = {{"a PCB that could be activated", false}, {"a PCB whose heads were open", true}};
    Announce(u"10.0.0.1", kT1, u"Head 1");
    PromptAnswerer boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = AddPcb("Board A", {kT1});
        Click(TfrChooser::kRefresh);
        ShowActive();
        ASSERT_EQ(chooser->UutStateImage(id), TfrChooser::kImageAvailable);
        Focus(id);
        QHeaderView* header = chooser->UutGrid()->verticalHeader();
        const int row = chooser->UutModel().RowOfUut(id);
        // A click on the middle of the row's vertical header section opens its heads.
        if (c.expanded)
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->width() / 2, header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
        boxes.Answer({QMessageBox::Yes});  // Delete record?
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kDelete), Qt::LeftButton);
        ASSERT_EQ(db.Int("SELECT count(*) FROM uut"), 0);
        ASSERT_TRUE(PumpUntil([&] { return chooser->isActiveWindow(); }));

        QPointer<QLineEdit> editor = ClickAppend();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(chooser->UutModel().UutIdOfRow(chooser->UutGrid()->currentIndex().row()), id)
            << "the id is given again";
        const int newRow = chooser->UutModel().RowOfUut(id);
        EXPECT_EQ(chooser->UutModel().headerData(newRow, Qt::Vertical, Qt::DisplayRole).toString(), "+");
        EXPECT_FALSE(chooser->QtxGrid()->isVisible());
        const QRect dot =
            chooser->UutGrid()->visualRect(chooser->UutModel().index(newRow, TUutDataSource::kItemCanConnect));
        const QImage shot = chooser->UutGrid()->viewport()->grab().toImage();
        EXPECT_FALSE(testsupport::ShowsColour(shot, dot, QColor(0x27, 0xAE, 0x60), 40)) << "no green dot";
        EXPECT_TRUE(testsupport::ShowsColour(shot, dot, QColor(0xC0, 0x39, 0x2B), 40)) << "the red dot";
        QTest::keyClick(editor, Qt::Key_Escape);
        // Escape takes the new PCB back, so each case starts with no PCB.
        ASSERT_TRUE(PumpUntil([&] { return db.Int("SELECT count(*) FROM uut") == 0; }));
    }
}

// However it came to head the screens (connected and let go, or only
// focused), a deleted PCB is shown by no screen; No to "Delete record?"
// leaves the screens on it (control).
TEST_F(ChooserFrameTest, NoScreenShowsADeletedPcb) {
    // Each case's PCB gets the round number 1 to 3 in its name, so each is new. After the delete,
    // the screens still name it only when No kept it.
    const struct {
        const char* what;
        bool connectFirst;
        QMessageBox::StandardButton answer;
    } cases[] = {{"connected, then let go", true, QMessageBox::Yes},
                 {"only focused", false, QMessageBox::Yes},
                 {"deletion refused", true, QMessageBox::No}};
    Announce(u"10.0.0.1", kT1, u"Head 1");
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "DemoBoard - Copy " + std::to_string(++round);
        const int copy = AddPcb(name, {kT1});
        Click(TfrChooser::kRefresh);
        ShowActive();
        Focus(copy);
        if (c.connectFirst) {
            Click(TfrChooser::kConnect);
            ASSERT_EQ(chooser->ActivePcbId(), copy);
            Click(TfrChooser::kConnect);
            ASSERT_EQ(chooser->ActivePcbId(), -1);
        }
        PromptAnswerer boxes;
        boxes.Answer({c.answer});  // Delete record?
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kDelete), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() == 1; }));
        const bool deleted = c.answer == QMessageBox::Yes;
        ASSERT_EQ(db.Int("SELECT count(*) FROM uut WHERE id = " + std::to_string(copy)), deleted ? 0 : 1);
        if (deleted)
            EXPECT_NE(activePcb.first, QString::fromStdString(name));
        else
            EXPECT_EQ(activePcb.first, QString::fromStdString(name));
    }
}

// A name being typed is checked and stored before a navigator button acts:
// the check's question comes first and alone, never over the button's box
// or file dialog, and a refused name keeps the button from acting.
TEST_F(ChooserFrameTest, TheNameCheckSettlesBeforeANavigatorButtonActs) {
    // A typed name is settled before each button acts. For delete, the folder question is answered
    // No, then "Delete record?" is answered No. For import, the name is stored by the time the
    // file dialog opens. A name in use stops the delete before its box.
    AddPcb("Board A", {kT1});
    const QString create = Text(AppText::kCreateDefaultDirectory);
    const QString deleteRecord = QStringLiteral("Delete record?");
    const struct {
        const char* what;
        TfrChooser::NavigatorButton button;
        const char* typed;
        std::deque<MessageBoxAnswerer::Reply> answers;
        std::vector<QString> asked;
        bool stored;          // the typed name is the new PCB's
        bool fileDialogSeen;  // the import's file dialog came up
    } cases[] = {
        {"delete",
         TfrChooser::kDelete,
         "Board B",
         {QMessageBox::No, QMessageBox::No},
         {create, deleteRecord},
         true,
         false},
        {"import", TfrChooser::kImport, "Board C", {QMessageBox::No}, {create}, true, true},
        {"refresh", TfrChooser::kRefresh, "Board D", {QMessageBox::No}, {create}, true, false},
        {"delete after a name in use",
         TfrChooser::kDelete,
         "Board A",
         {QMessageBox::Ok},
         {Text(AppText::kNameInUse)},
         false,
         false},
    };
    ShowActive();
    PromptAnswerer boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        boxes.Answer(c.answers);
        QPointer<QLineEdit> editor = ClickAppend();
        ASSERT_NE(editor, nullptr);
        // The new PCB has no row until it is named.
        const int newId = chooser->UutModel().UutIdOfRow(chooser->UutGrid()->currentIndex().row());
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        // The import's file dialog: what was stored when it came up.
        std::string nameWhenAsked = "<not asked>";
        // An empty answer, so the import's file dialog chooses no file.
        files.file.clear();
        // Captures by reference; it is cleared after the case so that no later call reaches the
        // dead locals.
        files.onAsked = [&] { nameWhenAsked = db.Text("SELECT name FROM uut WHERE id = " + std::to_string(newId)); };
        QTest::mouseClick(chooser->NavigatorTool(c.button), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() == c.asked.size() && chooser->isActiveWindow(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.Texts(), c.asked);
        EXPECT_EQ(boxes.MostOpenAtOnce(), 1);
        EXPECT_EQ(nameWhenAsked, c.fileDialogSeen ? c.typed : "<not asked>");
        files.onAsked = nullptr;
        // A refused new name stores no row.
        EXPECT_EQ(db.Text("SELECT name FROM uut WHERE id = " + std::to_string(newId)), c.stored ? c.typed : "<none>");
        if (!c.stored) {
            ASSERT_FALSE(editor.isNull());
            EXPECT_TRUE(editor->isVisible()) << "the refused name stays in its editor";
            QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_TRUE(PumpUntil([&] { return editor.isNull() || !editor->isVisible(); }));
            // The refusal may end edit mode, which the loop turns back on.
            if (!chooser->tvUutEditing()) Click(TfrChooser::kEdit);
        }
    }
}

// An import whose description is refused changes nothing: not the files
// of the folder it was to use, not the database; the reason is shown.
TEST_F(ChooserFrameTest, ARefusedImportChangesNothing) {
    // Each archive has a bad description: no suite, a head list holding a non-number, a script
    // name with '/', an empty preamble name, or a script section missing from a count of 2. The
    // folder it would use holds A.tdl with "old" throughout.
    const QString invalid = Text(AppText::kImportInvalidDescription);
    // Wraps a reason in the program's import-refused text.
    const auto importRefused = [](const QString& why) {
        return QString::fromUtf8(AppStrings().Format(AppText::kImportRefused, why.toUtf8().constData()));
    };
    const struct {
        const char* what;
        std::string description;
        QString shown;
    } cases[] = {
        {"no suite", "[Other]\nx=1\n", invalid},
        {"a head list that is no list", "[TestSuite]\nScriptCount=0\n[ReqQtx]\nQtxs=8;x\n", invalid},
        {"a script name", "[TestSuite]\nScriptCount=1\n[ReqQtx]\nQtxs=8\n[Script0]\nName=../x\n",
         importRefused(NamedRefusal(NamedThing::kScript, QStringLiteral("../x"), NameFault::kCharacter))},
        {"a preamble name", "[TestSuite]\n[Preamble0]\nName=\n",
         importRefused(NamedRefusal(NamedThing::kScript, QString(), NameFault::kEmpty))},
        {"a missing script section", "[TestSuite]\nScriptCount=2\n[Script0]\nName=A\n[Script2]\nName=C\n",
         QStringLiteral("There is an error in the import script:\nsection 'Script1' is missing.\n\nImport is aborted")},
    };
    const std::filesystem::path folder = dataDir / "PCBs" / "Board";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "A.tdl") << "old";
    ShowActive();
    PromptAnswerer boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path zipPath = dataDir / "in.zip";
        {
            // The description and the script are rewritten and the archive rebuilt for each case.
            std::ofstream(dataDir / "Board.tts") << c.description;
            std::ofstream(dataDir / "A.tdl") << "new";
            platform::ZipWriter zip;
            ASSERT_TRUE(zip.Create(zipPath.string()));
            ASSERT_TRUE(zip.AddFile("Board.tts", (dataDir / "Board.tts").string()));
            ASSERT_TRUE(zip.AddFile("A.tdl", (dataDir / "A.tdl").string()));
            ASSERT_TRUE(zip.Commit()) << zip.Error();
        }
        files.file = QString::fromStdString(zipPath.string());
        boxes.Clear();
        boxes.Answer({QMessageBox::Ok});  // the reason, before any question
        QTest::mouseClick(chooser->NavigatorTool(TfrChooser::kImport), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts().empty() && chooser->isActiveWindow(); }));
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.shown});
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // The folder still holds only A.tdl, with its old text.
        EXPECT_EQ(names, std::vector<std::string>{"A.tdl"});
        std::ifstream kept(folder / "A.tdl");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
        // No table got a row.
        for (const char* table : {"uut", "testsuite", "qtx", "script"})
            EXPECT_EQ(db.Int(std::string("SELECT count(*) FROM ") + table), 0) << table;
        EXPECT_EQ(chooser->UutModel().rowCount(), 0);
    }
}

// Yes to the default directory puts it into the directory cell at once.
TEST_F(ChooserFrameTest, TheDefaultDirectoryShowsAtOnce) {
    // Yes to the default directory must reach the directory cell through dataChanged, with the new
    // value, right after Return and before any event processing.
    const int id = AddPcb("", {}, false);
    Focus(id);
    Click(TfrChooser::kEdit);
    auto* editor = chooser->UutGrid()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    const QModelIndex directory =
        chooser->UutModel().index(chooser->UutModel().RowOfUut(id), TUutDataSource::kItemDirectory);
    std::vector<QModelIndex> changed;
    // Records each dataChanged range that covers the directory cell.
    QObject::connect(&chooser->UutModel(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         if (from.row() <= directory.row() && directory.row() <= to.row() &&
                             from.column() <= directory.column() && directory.column() <= to.column())
                             changed.push_back(from);
                     });
    program.prompts.answers = {PromptService::Answer::Yes};
    editor->setText(QStringLiteral("Board N"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(changed.empty()) << "the view repaints the directory cell";
    EXPECT_EQ(directory.data().toString(), "Board N");
}

// A PCB's required heads open from its row header, a visible "+"; Space
// ticks a head.
TEST_F(ChooserFrameTest, TheRowHeaderOpensAPcbsHeadsToTick) {
    // The vertical header is at least 16 wide and shows "+". A click on its middle expands the
    // PCB, shows the heads grid and turns "+" into "-".
    const int id = AddPcb("Board A", {});
    chooser->resize(900, 620);
    chooser->show();
    QHeaderView* header = chooser->UutGrid()->verticalHeader();
    const int row = chooser->UutModel().RowOfUut(id);
    EXPECT_GE(header->width(), 16);
    EXPECT_EQ(chooser->UutModel().headerData(row, Qt::Vertical, Qt::DisplayRole).toString(), "+");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->width() / 2, header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
    ASSERT_EQ(chooser->ExpandedPcbId(), id);
    ASSERT_TRUE(chooser->QtxGrid()->isVisible());
    EXPECT_EQ(chooser->UutModel().headerData(row, Qt::Vertical, Qt::DisplayRole).toString(), "-");

    QTableView* heads = chooser->QtxGrid();
    heads->setFocus();
    heads->setCurrentIndex(heads->model()->index(0, TQtxDataSource::kItemRequired));
    // Space on the required cell of the first head row ticks type 8.
    QTest::keyClick(heads, Qt::Key_Space);
    EXPECT_EQ(db.Int("SELECT count(*) FROM qtx WHERE type = 8 AND uut = " + std::to_string(id)), 1);

    // A head's row selected by a click on its name: Space ticks its box,
    // and Space again clears it.
    const QModelIndex second = heads->model()->index(1, TQtxDataSource::kItemName);
    // The second row, reached by a click on its name, toggles type 9 on and off with two Spaces.
    QTest::mouseClick(heads->viewport(), Qt::LeftButton, {}, heads->visualRect(second).center());
    ASSERT_EQ(heads->currentIndex(), second);
    const std::string t2 = "SELECT count(*) FROM qtx WHERE type = 9 AND uut = " + std::to_string(id);
    QTest::keyClick(heads, Qt::Key_Space);
    EXPECT_EQ(db.Int(t2), 1);
    QTest::keyClick(heads, Qt::Key_Space);
    EXPECT_EQ(db.Int(t2), 0);
}

// "+" on the active PCB's row says why its heads stay closed.
TEST_F(ChooserFrameTest, TheActivePcbsRowHeaderSaysWhyItsHeadsStayClosed) {
    // A click on the active PCB's row header shows an information prompt and expands nothing.
    const int id = AddPcb("Board A", {kT1});
    Announce(u"10.0.0.1", kT1, u"Head 1");
    Click(TfrChooser::kRefresh);
    Focus(id);
    Click(TfrChooser::kConnect);
    ASSERT_EQ(chooser->ActivePcbId(), id);
    chooser->resize(900, 620);
    chooser->show();
    QHeaderView* header = chooser->UutGrid()->verticalHeader();
    const int row = chooser->UutModel().RowOfUut(id);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->width() / 2, header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
    EXPECT_EQ(chooser->ExpandedPcbId(), -1);
    ASSERT_EQ(program.prompts.prompts.size(), 1u);
    EXPECT_EQ(program.prompts.prompts[0].icon, PromptService::Icon::Information);
    EXPECT_EQ(program.prompts.prompts[0].text,
              "The required test heads of the active PCB cannot be changed.\nDeactivate the PCB first.");
    Click(TfrChooser::kConnect);
}

// While a firmware download holds the heads, Connect and the Refresh
// buttons wait with a message.
TEST_F(ChooserFrameTest, WhileADownloadRunsConnectAndRefreshWait) {
    const int id = AddPcb("Board A", {kT1});
    Announce(u"10.0.0.1", kT1, u"Head 1");
    Click(TfrChooser::kRefresh);
    Focus(id);
    ASSERT_TRUE(ConnectEnabled());
    {
        // The station releases the head for a download. Connect, the chooser's Refresh and the
        // discovery's own Refresh button each show the download-running text and do nothing, three
        // prompts in all. After DownloadEnded, Connect activates again.
        station.ReleaseHeadForDownload();
        Click(TfrChooser::kConnect);
        Click(TfrChooser::kRefresh);
        chooser->Discovery()->findChild<QToolButton*>(QStringLiteral("NavigatorRefresh"))->click();
        EXPECT_EQ(chooser->ActivePcbId(), -1);
        EXPECT_EQ(station.Engine(), nullptr);
        ASSERT_EQ(program.prompts.prompts.size(), 3u);
        for (const auto& prompt : program.prompts.prompts) EXPECT_EQ(prompt.text, Text(AppText::kDownloadRunning));
        station.DownloadEnded();
    }
    Click(TfrChooser::kConnect);
    EXPECT_EQ(chooser->ActivePcbId(), id);
    Click(TfrChooser::kConnect);
}

// Saves two screenshots of the manager, before and after activating Board A, then deactivates
// again.
TEST_F(ChooserFrameTest, Screenshot) {
    const int a = AddPcb("Board A", {kT1});
    AddPcb("Board B", {kT1, kT3});
    AddPcb("Power supply 12V", {kT2});
    db.Exec("UPDATE uut SET description = 'Main controller board' WHERE id = " + std::to_string(a));
    Announce(u"10.0.0.1", kT1, u"Head 1");
    Announce(u"10.0.0.2", kT2, u"Head 2");
    chooser->UpdateConnectButton();
    Focus(a);
    chooser->tvUutDataControllerDetailExpanded(chooser->UutModel().RowOfUut(a));
    chooser->resize(900, 620);
    SaveScreenshot(*chooser, "pcb-manager.png");
    // Board A active: its marker on the focused row and the head it was given.
    Click(TfrChooser::kConnect);
    ASSERT_EQ(chooser->ActivePcbId(), a);
    SaveScreenshot(*chooser, "pcb-manager-active.png");
    Click(TfrChooser::kConnect);
}

}  // namespace
