/*
 * Exercises TfrTestSuite, the tree of a PCB's preamble, run-list scripts and postamble, against a
 * schema database and a temporary script folder. The fixture stores a uut row named Board, points
 * the frame's script directory at folder/scripts, records every event the frame raises and swaps
 * the file dialog for a lambda that returns chosenFile. Tests seed script rows and files directly,
 * call ShowSuite and SetEditMode, then act through tree items, navigator buttons or, for the
 * editor and message-box paths, real key presses on a shown window. Results are read back from the
 * tree, the database, the folder and the recorded events.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>

#include "PromptAnswerer.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "RenderedColour.h"
#include "Screenshot.h"
#include "TestDatabase.h"
#include "base/AppStrings.h"
#include "pcbs/database/UutDataSource.h"
#include "sessions/TestSuiteFrame.h"

namespace {

using A = PromptService::Answer;

class TestSuiteFrameTest : public ::testing::Test {
protected:
    // Board is the only stored PCB, which is what lets ANewScriptIsAddedOrThePersonIsTold treat
    // Board3 as unstored.
    TestSuiteFrameTest() {
        TUutDataSource uuts(db.Db());
        const int uut = uuts.AppendRecord();
        uuts.SetValue(uut, TUutDataSource::kItemName, "Board");
        scriptDir = QString::fromStdString((folder.Path() / "scripts").string());
        std::filesystem::create_directories(folder.Path() / "scripts");
        TfrTestSuite::Events events;
        events.onScriptSelected = [this](const QString& name) { selected.push_back(name); };
        events.onGetScriptDir = [this] { return scriptDir; };
        events.onSuiteChanged = [this] { ++suiteChanges; };
        events.onScriptPairSelected = [this](const QString& script, const QString& preamble) {
            pairs.push_back({script, preamble});
        };
        events.onShowScriptLog = [this](const QString& name) { logJumps.push_back(name); };
        frame = std::make_unique<TfrTestSuite>(db.Db(), events);
        // The chooser records its arguments as dir|current|filter and returns whatever chosenFile
        // holds, which is empty unless a test sets it.
        frame->SetFileChooser([this](const QString& dir, const QString& current, const QString& filter) {
            chooserCalls.push_back(dir + "|" + current + "|" + filter);
            return chosenFile;
        });
    }

    int SuiteId() { return db.Int("SELECT id FROM testsuite"); }
    // Adds a run-list script with its file.
    int AddScript(const std::string& name, int line, bool enabled) {
        // The SQL is built by plain concatenation, so names must contain no quotes. The values
        // follow the table's column order, with null in the first column for the row's id.
        db.Exec("INSERT INTO script VALUES (null, '" + name + "', 'about " + name + "', " + std::to_string(line) +
                ", " + (enabled ? "1" : "0") + ", 0, " + std::to_string(SuiteId()) + ")");
        WriteScript(name + ".tdl");
        // The largest id is taken as the id of the row just inserted.
        return db.Int("SELECT max(id) FROM script");
    }
    // Every script file gets the same one-line body; only its name matters to these tests.
    void WriteScript(const std::string& file) { std::ofstream(folder.Path() / "scripts" / file) << "LOG \"x\";\n"; }
    bool ScriptExists(const std::string& file) { return std::filesystem::exists(folder.Path() / "scripts" / file); }

    // A PCB with three scripts, the second disabled.
    void ShowThreeScripts() {
        // The first ShowSuite creates the testsuite row that SuiteId reads inside AddScript. The
        // second ShowSuite reloads the tree so it holds the added rows.
        frame->ShowSuite(QStringLiteral("Board"));  // creates the suite
        ids = {AddScript("one", 1, true), AddScript("two", 2, false), AddScript("three", 3, true)};
        frame->ShowSuite(QStringLiteral("Board"));
        // Edit view, where unchecked scripts stay visible and the tree can be changed.
        frame->SetEditMode(true, true, true);
    }
    QTreeWidgetItem* Entry(int i) { return frame->ScriptsRoot()->child(i); }
    // The selection is cleared first so that exactly one item ends up selected and current.
    void Select(QTreeWidgetItem* node) {
        frame->Tree()->clearSelection();
        frame->Tree()->setCurrentItem(node);
        node->setSelected(true);
    }
    std::vector<QString> Names() {
        std::vector<QString> names;
        // Reads the scripts in tree order, which after a reload is the stored line order.
        for (int i = 0; i < frame->ScriptsRoot()->childCount(); ++i) names.push_back(TfrTestSuite::Name(Entry(i)));
        return names;
    }
    std::vector<int> Images() {
        std::vector<int> images;
        for (int i = 0; i < frame->ScriptsRoot()->childCount(); ++i)
            images.push_back(TfrTestSuite::StateImageOf(Entry(i)));
        return images;
    }
    QString ScriptPath(const char* file) { return scriptDir + "/" + file; }

    RecordingPromptService prompts;
    TestDatabase db;
    // A separate folder from db's holds the scripts. frame is declared after both folders, so it
    // is destroyed before either folder is removed.
    TestFolder folder;
    QString scriptDir;
    std::unique_ptr<TfrTestSuite> frame;
    std::vector<int> ids;
    std::vector<QString> selected;
    std::vector<std::pair<QString, QString>> pairs;
    std::vector<QString> logJumps;
    std::vector<QString> chooserCalls;
    QString chosenFile;
    int suiteChanges = 0;
};

TEST_F(TestSuiteFrameTest, EmptyNameLeavesAnEmptyTree) {
    // An empty name builds no roots, so nothing is enabled and the run list is empty.
    frame->ShowSuite(QString());
    EXPECT_EQ(frame->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(frame->GetEnabledCount(), 0);
    EXPECT_TRUE(frame->BuildRunList().empty());
}

TEST_F(TestSuiteFrameTest, MissingPreambleAndPostambleRowsAreInsertedDisabled) {
    // Showing a suite adds the missing preamble and postamble rows, with lines -1 and -2,
    // unchecked. The roots carry negative data words and their children the positive row ids.
    frame->ShowSuite(QStringLiteral("Board"));
    ASSERT_NE(frame->PreambleRoot(), nullptr);
    EXPECT_EQ(TfrTestSuite::Name(frame->ScriptsRoot()), QStringLiteral("Scripts"));
    EXPECT_EQ(TfrTestSuite::Description(frame->PreambleRoot()), QStringLiteral("Preamble"));
    EXPECT_EQ(TfrTestSuite::DataWord(frame->PostambleRoot()), -3);
    EXPECT_EQ(db.Int("SELECT count(*) FROM script WHERE line = -1 AND enabled = 0 AND name = 'Preamble'"), 1);
    EXPECT_EQ(db.Int("SELECT count(*) FROM script WHERE line = -2 AND enabled = 0 AND name = 'Postamble'"), 1);
    for (QTreeWidgetItem* root : {frame->PreambleRoot(), frame->PostambleRoot()}) {
        ASSERT_EQ(root->childCount(), 1);
        EXPECT_FALSE(TfrTestSuite::Checked(root->child(0)));
        EXPECT_GT(TfrTestSuite::DataWord(root->child(0)), 0);
    }
    // A second show finds both rows already stored and adds nothing.
    frame->ShowSuite(QStringLiteral("Board"));
    EXPECT_EQ(db.Int("SELECT count(*) FROM script"), 2) << "inserted once";
    EXPECT_TRUE(frame->GetPreambleFile().isEmpty());
}

TEST_F(TestSuiteFrameTest, EnabledPreambleIsOfferedWithItsPath) {
    frame->ShowSuite(QStringLiteral("Board"));
    // Enabling the stored preamble row and writing its file makes the next show offer its path,
    // and raise exactly one pair event with no script beside it.
    db.Exec("UPDATE script SET enabled = 1 WHERE line = -1");
    WriteScript("Preamble.tdl");
    pairs.clear();
    frame->ShowSuite(QStringLiteral("Board"));
    EXPECT_EQ(frame->GetPreambleFile(), ScriptPath("Preamble.tdl"));
    EXPECT_TRUE(frame->GetPostambleFile().isEmpty());
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], (std::pair<QString, QString>{ScriptPath("Preamble.tdl"), QString()}));
}

TEST_F(TestSuiteFrameTest, SelfTestNamesGiveTheFixedTree) {
    // Self-test names get a fixed one-entry tree and write nothing to the database.
    const int suites = db.Int("SELECT count(*) FROM testsuite");
    for (const char* name : {"Test Head T1", "Jigbox Type 2", "Test Head T3"}) {
        SCOPED_TRACE(name);
        frame->ShowSuite(QString::fromUtf8(name));
        ASSERT_EQ(frame->ScriptsRoot()->childCount(), 1);
        EXPECT_EQ(TfrTestSuite::Name(Entry(0)), QStringLiteral("Selftest"));
        EXPECT_EQ(TfrTestSuite::Description(Entry(0)), QStringLiteral("Self test for ") + QString::fromUtf8(name));
        EXPECT_TRUE(TfrTestSuite::Checked(Entry(0)));
        EXPECT_EQ(TfrTestSuite::Name(frame->PostambleRoot()->child(0)), QStringLiteral("Postamble"));
        EXPECT_EQ(frame->GetEnabledCount(), 1);
        ASSERT_EQ(frame->BuildRunList().size(), 1u);
        // The one entry runs the script the Tools screen deciphered.
        EXPECT_TRUE(frame->BuildRunList()[0].path.endsWith(QStringLiteral("/SelfTest.tdl")));
    }
    EXPECT_EQ(db.Int("SELECT count(*) FROM script"), 0);
    EXPECT_EQ(db.Int("SELECT count(*) FROM testsuite"), suites);
    // Names are compared case-sensitively, so this name gets an ordinary, empty Scripts root.
    frame->ShowSuite(QStringLiteral("test head t1"));
    ASSERT_NE(frame->ScriptsRoot(), nullptr);
    EXPECT_EQ(frame->ScriptsRoot()->childCount(), 0) << "names compare with case";
}

// The Test view's caption names the suite shown, never the PCB shown
// before it, which may since have been deleted. Control: another PCB's
// suite after the first.
TEST_F(TestSuiteFrameTest, TheTestViewCaptionNamesNoPcbShownBefore) {
    // One ordinary PCB and one self-test name, so both kinds of suite are checked as the next
    // suite shown.
    for (const char* next : {"Other", "Test Head T1"}) {
        SCOPED_TRACE(next);
        frame->ShowSuite(QStringLiteral("Board"));
        // In the test view, header column 2 shows the PCB's name.
        frame->SetEditMode(false, true, true);
        ASSERT_EQ(frame->Tree()->headerItem()->text(2), QStringLiteral("Board"));
        frame->ShowSuite(QString::fromUtf8(next));
        EXPECT_NE(frame->Tree()->headerItem()->text(2), QStringLiteral("Board"));
        // Back to the edit view so the next pass starts from the same state.
        frame->SetEditMode(true, true, true);
    }
}

TEST_F(TestSuiteFrameTest, TestViewListsOnlyCheckedScriptsReadOnly) {
    ShowThreeScripts();
    EXPECT_EQ(Names(), (std::vector<QString>{"one", "two", "three"}));
    // The test view disables the frame, hides unchecked scripts, the preamble root and column 1,
    // and puts the PCB name in the header.
    frame->SetEditMode(false, true, true);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(Entry(0)->isHidden());
    EXPECT_TRUE(Entry(1)->isHidden());
    EXPECT_TRUE(frame->PreambleRoot()->isHidden());
    EXPECT_TRUE(frame->Tree()->isColumnHidden(1));
    EXPECT_EQ(frame->Tree()->headerItem()->text(2), QStringLiteral("Board"));
    frame->SetEditMode(true, true, true);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(Entry(1)->isHidden());
    EXPECT_EQ(frame->Tree()->headerItem()->text(2), QStringLiteral("Description"));
    // A running session disables the edit view too.
    frame->SetRunning(true);
    EXPECT_FALSE(frame->isEnabled());
    frame->SetRunning(false);
    EXPECT_TRUE(frame->isEnabled());
}

TEST_F(TestSuiteFrameTest, RunListHoldsTheCheckedNamedScripts) {
    ShowThreeScripts();
    // Calling the click handler directly appends an entry even though the Append button is
    // disabled with nothing selected, as NavigatorFollowsTheSelection shows.
    frame->ScriptTreeListNavigatorButtonsButtonClick(TfrTestSuite::kAppend);
    ASSERT_EQ(frame->ScriptsRoot()->childCount(), 4);
    // A checked entry without a name is left out of the run list.
    Entry(3)->setCheckState(0, Qt::Checked);  // an unnamed entry, checked
    const std::vector<TestScript_t> runList = frame->BuildRunList();
    ASSERT_EQ(runList.size(), 2u);
    EXPECT_EQ(runList[0].key, ids[0]);
    EXPECT_EQ(runList[0].path, ScriptPath("one.tdl"));
    // Built entries start with last status 3.
    EXPECT_EQ(runList[0].lastStatus, 3);
    EXPECT_EQ(runList[1].path, ScriptPath("three.tdl"));
    EXPECT_EQ(frame->GetEnabledCount(), 2);
    EXPECT_EQ(frame->GetRunListCount(), 3);
}

// A checked script whose file is a link to another folder's script would
// run that one: no run starts. Control: a link to a file of the folder.
TEST_F(TestSuiteFrameTest, ARunThroughALinkOutOfTheFolderIsRefused) {
    ShowThreeScripts();
    const std::filesystem::path scripts = folder.Path() / "scripts";
    // A link to a script inside the same folder is accepted without a prompt. A link to a file
    // outside the folder makes RunNamesStayInFolder return false and shows one prompt.
    std::filesystem::remove(scripts / "three.tdl");
    std::filesystem::create_symlink(scripts / "one.tdl", scripts / "three.tdl");
    EXPECT_TRUE(frame->RunNamesStayInFolder());
    EXPECT_TRUE(prompts.prompts.empty());
    std::ofstream(folder.Path() / "other.tdl") << "LOG \"other\";\n";
    std::filesystem::remove(scripts / "three.tdl");
    std::filesystem::create_symlink(folder.Path() / "other.tdl", scripts / "three.tdl");
    EXPECT_FALSE(frame->RunNamesStayInFolder());
    EXPECT_EQ(prompts.prompts.size(), 1u);
}

TEST_F(TestSuiteFrameTest, CheckBoxIsStored) {
    ShowThreeScripts();
    const int before = suiteChanges;
    // The check state is stored at once and raises onSuiteChanged exactly once.
    Entry(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(db.Int("SELECT enabled FROM script WHERE id = " + std::to_string(ids[1])), 1);
    EXPECT_EQ(suiteChanges, before + 1);
    QTreeWidgetItem* preamble = frame->PreambleRoot()->child(0);
    // Checking the preamble offers its path even though no Preamble.tdl file was written.
    // Unchecking it sends two empty strings.
    preamble->setCheckState(0, Qt::Checked);
    EXPECT_EQ(pairs.back(), (std::pair<QString, QString>{ScriptPath("Preamble.tdl"), QString()}));
    preamble->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(pairs.back(), (std::pair<QString, QString>{QString(), QString()}));
}

TEST_F(TestSuiteFrameTest, MoveExchangesLinesAndLeavesFilesAlone) {
    ShowThreeScripts();
    Select(Entry(0));
    // The move buttons follow the selected entry's position: the first entry cannot move up.
    EXPECT_FALSE(frame->NavigatorEnabled(TfrTestSuite::kMoveUp));
    EXPECT_TRUE(frame->NavigatorEnabled(TfrTestSuite::kMoveDown));
    EXPECT_TRUE(frame->NavigatorEnabled(TfrTestSuite::kDelete));
    // Moving down swaps the two rows' stored lines, 1 and 2. The check state and row id go with
    // the row, and the script files are left as they are.
    frame->ScriptTreeListNavigatorButtonsButtonClick(TfrTestSuite::kMoveDown);
    EXPECT_EQ(Names(), (std::vector<QString>{"two", "one", "three"}));
    EXPECT_EQ(TfrTestSuite::DataWord(Entry(1)), ids[0]);
    EXPECT_FALSE(TfrTestSuite::Checked(Entry(0)));
    EXPECT_TRUE(TfrTestSuite::Checked(Entry(1)));
    EXPECT_EQ(frame->Tree()->currentItem(), Entry(1)) << "the moved script stays selected";
    EXPECT_EQ(db.Int("SELECT line FROM script WHERE id = " + std::to_string(ids[0])), 2);
    EXPECT_EQ(db.Int("SELECT line FROM script WHERE id = " + std::to_string(ids[1])), 1);
    EXPECT_TRUE(ScriptExists("one.tdl"));
    EXPECT_TRUE(ScriptExists("two.tdl"));

    Select(Entry(2));
    EXPECT_FALSE(frame->NavigatorEnabled(TfrTestSuite::kMoveDown));
    EXPECT_TRUE(frame->NavigatorEnabled(TfrTestSuite::kMoveUp));
    // At the last entry, even a direct MoveDown call changes nothing.
    frame->ScriptTreeListNavigatorButtonsButtonClick(TfrTestSuite::kMoveDown);
    EXPECT_EQ(Names(), (std::vector<QString>{"two", "one", "three"})) << "nothing below the last";

    // Reloading shows the order that was stored.
    frame->ShowSuite(QStringLiteral("Board"));
    EXPECT_EQ(Names(), (std::vector<QString>{"two", "one", "three"})) << "the order is stored";
}

TEST_F(TestSuiteFrameTest, NavigatorFollowsTheSelection) {
    ShowThreeScripts();
    // With nothing selected Append is off. The Scripts root allows Append but not Delete. A
    // preamble child allows Edit but neither Append nor moving.
    EXPECT_FALSE(frame->NavigatorEnabled(TfrTestSuite::kAppend));
    Select(frame->ScriptsRoot());
    EXPECT_TRUE(frame->NavigatorEnabled(TfrTestSuite::kAppend));
    EXPECT_FALSE(frame->NavigatorEnabled(TfrTestSuite::kDelete));
    Select(frame->PreambleRoot()->child(0));
    EXPECT_FALSE(frame->NavigatorEnabled(TfrTestSuite::kAppend));
    EXPECT_TRUE(frame->NavigatorEnabled(TfrTestSuite::kEdit));
    EXPECT_FALSE(frame->NavigatorEnabled(TfrTestSuite::kMoveUp));
    EXPECT_FALSE(frame->findChild<QToolButton*>(QStringLiteral("Insert"))->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->findChild<QToolButton*>(QStringLiteral("Append"))->toolTip(), QStringLiteral("Append script"));
}

TEST_F(TestSuiteFrameTest, DeleteAsksFirst) {
    ShowThreeScripts();
    Select(Entry(1));
    // The answers are queued: No keeps the entry, and Yes removes it from the tree and from the
    // database. Both questions are recorded.
    prompts.answers = {A::No};
    frame->ScriptTreeListNavigatorButtonsButtonClick(TfrTestSuite::kDelete);
    EXPECT_EQ(frame->ScriptsRoot()->childCount(), 3);
    prompts.answers = {A::Yes};
    frame->ScriptTreeListNavigatorButtonsButtonClick(TfrTestSuite::kDelete);
    EXPECT_EQ(Names(), (std::vector<QString>{"one", "three"}));
    EXPECT_EQ(db.Int("SELECT count(*) FROM script WHERE id = " + std::to_string(ids[1])), 0);
    ASSERT_EQ(prompts.prompts.size(), 2u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Are you sure you want to delete the test?"));
    EXPECT_EQ(prompts.prompts[0].icon, PromptService::Icon::Question);
}

TEST_F(TestSuiteFrameTest, NamingANewEntryStoresItDisabledAndOpensIt) {
    const struct {
        const char* typed;
        const char* description;
        const char* opened;
    } cases[] = {{"fresh", "fresh", "fresh.tdl"}, {"typed.tdl", "typed", "typed.tdl"}};
    frame->ShowSuite(QStringLiteral("Board"));
    frame->SetEditMode(true, true, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        frame->ScriptTreeListNavigatorButtonsButtonClick(TfrTestSuite::kAppend);
        QTreeWidgetItem* entry = Entry(frame->ScriptsRoot()->childCount() - 1);
        Select(entry);
        entry->setText(1, QString::fromUtf8(c.typed));  // as the in-place editor commits it
        EXPECT_EQ(TfrTestSuite::Name(entry), QString::fromUtf8(c.typed));
        EXPECT_EQ(TfrTestSuite::Description(entry), QString::fromUtf8(c.description));
        const int id = TfrTestSuite::DataWord(entry);
        ASSERT_GT(id, 0);
        // A named new entry is stored unchecked, as name/description/0.
        EXPECT_EQ(
            db.Text("SELECT name || '/' || description || '/' || enabled FROM script WHERE id = " + std::to_string(id)),
            std::string(c.typed) + "/" + c.description + "/0");
        EXPECT_EQ(selected.back(), QString::fromUtf8(c.opened));
    }
}

TEST_F(TestSuiteFrameTest, FileFromElsewhereWithATakenNameIsRefused) {
    ShowThreeScripts();
    // The chosen file's name is already used in the script folder, so the choice is refused. Row
    // two keeps its name.
    TestFolder elsewhere;
    std::ofstream(elsewhere.Path() / "one.tdl") << "other";
    chosenFile = QString::fromStdString((elsewhere.Path() / "one.tdl").string());
    Select(Entry(1));
    frame->colNamePropertiesButtonClick();
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].title, QStringLiteral("10202"));
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Please select a script from the script directory of the PCB"));
    EXPECT_EQ(db.Text("SELECT name FROM script WHERE id = " + std::to_string(ids[1])), "two");
    // The chooser is opened in the script folder with the row's current name.
    EXPECT_EQ(chooserCalls, std::vector<QString>{scriptDir + "|two|Marnox Script File|*.tdl"});
}

TEST_F(TestSuiteFrameTest, FileFromElsewhereIsCopiedWhenTheUserAgrees) {
    ShowThreeScripts();
    TestFolder elsewhere;
    std::ofstream(elsewhere.Path() / "new.tdl") << "copied";
    chosenFile = QString::fromStdString((elsewhere.Path() / "new.tdl").string());
    Select(Entry(1));
    // Answering No leaves the folder unchanged. Answering Yes copies the file, renames the row to
    // the file name with its extension and opens it.
    prompts.answers = {A::No};
    frame->colNamePropertiesButtonClick();
    EXPECT_FALSE(ScriptExists("new.tdl"));
    prompts.answers = {A::Yes};
    frame->colNamePropertiesButtonClick();
    EXPECT_TRUE(ScriptExists("new.tdl"));
    EXPECT_EQ(prompts.prompts.back().text,
              QStringLiteral("Do you want to copy the selected file to the\nscript directory of the PCB?"));
    EXPECT_EQ(TfrTestSuite::Name(Entry(1)), QStringLiteral("new.tdl"));
    EXPECT_EQ(db.Text("SELECT name FROM script WHERE id = " + std::to_string(ids[1])), "new.tdl");
    EXPECT_EQ(selected.back(), QStringLiteral("new.tdl"));
}

TEST_F(TestSuiteFrameTest, RenameMovesTheFileOrKeepsTheOldName) {
    ShowThreeScripts();
    Select(Entry(0));
    // A plain rename moves the script file and renames the row.
    Entry(0)->setText(1, QStringLiteral("first"));
    EXPECT_EQ(prompts.prompts.back().text, QStringLiteral("Are you sure you want to rename the script file?"));
    EXPECT_TRUE(ScriptExists("first.tdl"));
    EXPECT_FALSE(ScriptExists("one.tdl"));
    EXPECT_EQ(db.Text("SELECT name FROM script WHERE id = " + std::to_string(ids[0])), "first");

    // A name the file cannot take (a folder that is not empty holds it):
    // reported, and the row keeps its name.
    std::filesystem::create_directories(folder.Path() / "scripts" / "blocked.tdl" / "inside");
    // A non-empty folder named blocked.tdl makes the file rename fail. The error is shown, and the
    // tree, row and file all keep the name first.
    Entry(0)->setText(1, QStringLiteral("blocked"));
    EXPECT_EQ(prompts.prompts.back().title, QStringLiteral("10210"));
    EXPECT_TRUE(prompts.prompts.back().text.startsWith(QStringLiteral("An error occurred while renaming '")));
    EXPECT_EQ(TfrTestSuite::Name(Entry(0)), QStringLiteral("first"));
    EXPECT_EQ(db.Text("SELECT name FROM script WHERE id = " + std::to_string(ids[0])), "first");
    EXPECT_TRUE(ScriptExists("first.tdl"));

    // An existing file is associated only when the user says so.
    prompts.answers = {A::No};
    // three.tdl already exists, so the frame asks whether to associate the row with it. Answering
    // No keeps the old name.
    Entry(0)->setText(1, QStringLiteral("three"));
    EXPECT_EQ(prompts.prompts.back().text, QString::fromUtf8(AppStrings().Text(AppText::kAskAssociate)));
    EXPECT_TRUE(prompts.prompts.back().text.endsWith(QStringLiteral("associate the test with this script file?")));
    EXPECT_EQ(TfrTestSuite::Name(Entry(0)), QStringLiteral("first"));
}

// A rename the database refuses (another connection writing) leaves the
// file as it was, beside a rename it takes; the person is told.
TEST_F(TestSuiteFrameTest, ARenameTheDatabaseRefusesLeavesTheFile) {
    ShowThreeScripts();
    // The window must be shown and active because this test drives the real in-place editor and
    // real message boxes, answered by PromptAnswerer.
    frame->resize(600, 400);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // The expected refusal text is built with the same AppStrings format the frame uses.
    const QString refusedText =
        QString::fromStdString(AppStrings().Format(AppText::kRenameFailed, ScriptPath("one.tdl").toStdString().c_str(),
                                                   ScriptPath("moved.tdl").toStdString().c_str()));
    const struct {
        bool held;
        std::vector<QString> boxes;
    } cases[] = {
        {true, {QStringLiteral("Are you sure you want to rename the script file?"), refusedText}},
        {false, {QStringLiteral("Are you sure you want to rename the script file?")}},
    };
    PromptAnswerer boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held ? "held" : "free");
        boxes.Clear();
        // The answers are Yes to the rename question and then Ok to the error box.
        boxes.Answer({QMessageBox::Yes, QMessageBox::Ok});
        sqlite3* other = nullptr;
        // A second connection takes a write lock with BEGIN IMMEDIATE, so the frame's update of
        // the row fails while the lock is held.
        if (c.held) {
            ASSERT_EQ(sqlite3_open(db.File().c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        Select(Entry(0));
        // Making column 1 current lets F2 open the editor on the name.
        frame->Tree()->setCurrentItem(Entry(0), 1);  // the name
        QTest::keyClick(frame->Tree(), Qt::Key_F2);
        // A QPointer is used because the editor may be deleted once editing ends.
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("moved"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The test waits until every expected box has appeared and no modal dialog is still open.
        ASSERT_TRUE(PumpUntil(
            [&] { return boxes.Texts().size() >= c.boxes.size() && QApplication::activeModalWidget() == nullptr; }));
        // The lock is released before the checks and before the next case.
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_EQ(ScriptExists("one.tdl"), c.held);
        EXPECT_EQ(ScriptExists("moved.tdl"), !c.held);
        EXPECT_EQ(db.Text("SELECT name FROM script WHERE id = " + std::to_string(ids[0])), c.held ? "one" : "moved");
        // An editor still open is closed with Escape so the next case starts clean.
        if (editor && editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// A name typed into the tree's editor and committed by Return or Enter
// asks its question once, alone, answered by a click on the real box; the
// editor lives through the answer.
TEST_F(TestSuiteFrameTest, RenamingInTheEditorAsksOnce) {
    ShowThreeScripts();
    frame->resize(600, 400);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    PromptAnswerer boxes;
    // Return and Enter both commit an edit. The second case renames the result of the first.
    const std::pair<Qt::Key, const char*> commits[] = {{Qt::Key_Return, "first"}, {Qt::Key_Enter, "second"}};
    const char* old = "one";
    for (const auto& [key, name] : commits) {
        SCOPED_TRACE(name);
        boxes.Clear();
        boxes.Answer({QMessageBox::Yes});
        Select(Entry(0));
        frame->Tree()->setCurrentItem(Entry(0), 1);  // the name
        QTest::keyClick(frame->Tree(), Qt::Key_F2);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(name));
        QTest::keyClick(editor, key);
        // The test waits until the editor has closed and the frame is active again after the box.
        ASSERT_TRUE(PumpUntil([&] { return (editor.isNull() || !editor->isVisible()) && frame->isActiveWindow(); }));
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Are you sure you want to rename the script file?"));
        // A count of 1 means no second box opened while the first was open.
        EXPECT_EQ(boxes.MostOpenAtOnce(), 1);
        EXPECT_TRUE(ScriptExists(std::string(name) + ".tdl"));
        EXPECT_FALSE(ScriptExists(std::string(old) + ".tdl"));
        EXPECT_EQ(db.Text("SELECT name FROM script WHERE id = " + std::to_string(ids[0])), name);
        // The next pass checks that this name's file was moved away.
        old = name;
    }
}

// A script named for a PCB whose rows are stored is added; for a PCB that
// is not stored (yet), the person is told so, and nothing is added.
TEST_F(TestSuiteFrameTest, ANewScriptIsAddedOrThePersonIsTold) {
    // A stored PCB gets the row with no prompt. An unstored one gets one prompt and no row.
    const struct {
        const char* pcb;
        int boxes;
        int rows;
    } cases[] = {{"Board", 0, 1}, {"Board3", 1, 0}};
    frame->resize(600, 400);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcb);
        // Each case starts with no script rows and no recorded prompts.
        db.Exec("DELETE FROM script");
        prompts.prompts.clear();
        frame->ShowSuite(QString::fromUtf8(c.pcb));
        frame->SetEditMode(true, true, true);
        Select(frame->ScriptsRoot());
        // A real click on Append, which is enabled because the Scripts root is selected.
        QTest::mouseClick(frame->findChild<QToolButton*>(QStringLiteral("Append")), Qt::LeftButton);
        ASSERT_EQ(frame->ScriptsRoot()->childCount(), 1);
        QTreeWidgetItem* added = Entry(0);
        Select(added);
        frame->Tree()->setCurrentItem(added, 1);  // the name
        // The tree gets focus so the F2 key press reaches it.
        frame->Tree()->setFocus();
        QTest::keyClick(frame->Tree(), Qt::Key_F2);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("S1"));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return editor.isNull() || !editor->isVisible(); }));
        EXPECT_EQ(db.Int("SELECT count(*) FROM script WHERE name = 'S1'"), c.rows);
        ASSERT_EQ(static_cast<int>(prompts.prompts.size()), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(prompts.prompts[0].title, QStringLiteral("10215"));
        }
    }
}

TEST_F(TestSuiteFrameTest, NamesDifferingOnlyInCaseAreDifferentFiles) {
    ShowThreeScripts();
    Select(Entry(0));
    // A name that differs only in letter case is treated as a rename, and the file moves to the
    // new name.
    Entry(0)->setText(1, QStringLiteral("ONE"));
    EXPECT_EQ(prompts.prompts.back().text, QStringLiteral("Are you sure you want to rename the script file?"));
    EXPECT_TRUE(ScriptExists("ONE.tdl"));
    EXPECT_FALSE(ScriptExists("one.tdl"));
}

TEST_F(TestSuiteFrameTest, RunMarksAndBlinking) {
    ShowThreeScripts();
    // Starting a run marks checked entries and the root with image 1, and unchecked entries with
    // 0.
    frame->MarkRunStart();
    EXPECT_EQ(Images(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(TfrTestSuite::StateImageOf(frame->ScriptsRoot()), 1);

    // Status 4 starts blinking on that entry, and each timer tick swaps its image between 4 and 0.
    // After three ticks it shows 0.
    frame->SetScriptStatus(ids[0], 4);
    EXPECT_TRUE(frame->Blinking());
    EXPECT_EQ(Images()[0], 4);
    frame->BlinkTimerTimer();
    EXPECT_EQ(Images()[0], 0);
    frame->BlinkTimerTimer();
    EXPECT_EQ(Images()[0], 4);
    frame->BlinkTimerTimer();

    // A report for another script stops the blinking; the first keeps its image.
    frame->SetScriptStatus(ids[2], 1);
    EXPECT_FALSE(frame->Blinking());
    EXPECT_EQ(Images(), (std::vector<int>{0, 0, 2}));
    frame->SetScriptStatus(ids[0], 0);
    EXPECT_EQ(Images(), (std::vector<int>{3, 0, 2}));
    frame->SetSuiteStatus(1);
    EXPECT_EQ(TfrTestSuite::StateImageOf(frame->ScriptsRoot()), 2);

    frame->SetScriptStatus(ids[0], 4);
    // Key 9999 matches no entry, yet the report still stops the blinking.
    frame->SetScriptStatus(9999, 0);
    EXPECT_FALSE(frame->Blinking()) << "a report for no entry stops it too";
}

// Colours of the drawn state images: failed, passed, running.
const QColor kFailedColour(0xD0, 0x20, 0x20);
const QColor kPassedColour(0x20, 0xB0, 0x30);
const QColor kRunningColour(0xF0, 0xB0, 0x10);

// Whether the rendered state column of `entry` shows `colour`.
bool StateColumnShows(QTreeWidget& tree, QTreeWidgetItem* entry, const QColor& colour) {
    // The viewport's rendered pixels are grabbed, and the row's rectangle is narrowed to column 0.
    const QImage image = tree.viewport()->grab().toImage();
    QRect cell = tree.visualItemRect(entry);
    cell.setLeft(tree.header()->sectionViewportPosition(0));
    cell.setWidth(tree.header()->sectionSize(0));
    return testsupport::ShowsColour(image, cell, colour, 12);
}

TEST_F(TestSuiteFrameTest, ReadOnlyViewsShowTheVerdictsAndTheBlink) {
    ShowThreeScripts();
    frame->resize(520, 360);
    frame->show();
    // The test view disables the tree; the verdict colours must still be drawn.
    frame->SetEditMode(false, true, true);  // the test view: read-only
    ASSERT_FALSE(frame->Tree()->isEnabled());
    frame->MarkRunStart();
    frame->SetScriptStatus(ids[0], 1);
    frame->SetScriptStatus(ids[2], 0);
    EXPECT_TRUE(StateColumnShows(*frame->Tree(), Entry(0), kFailedColour));
    EXPECT_TRUE(StateColumnShows(*frame->Tree(), Entry(2), kPassedColour));

    // The edit view while a session runs is read-only too; the running entry blinks.
    frame->SetEditMode(true, true, true);
    frame->SetRunning(true);
    ASSERT_FALSE(frame->Tree()->isEnabled());
    // In the disabled edit view the running entry is drawn, cleared by one tick and drawn again by
    // the next.
    frame->SetScriptStatus(ids[2], 4);
    EXPECT_TRUE(StateColumnShows(*frame->Tree(), Entry(2), kRunningColour));
    frame->BlinkTimerTimer();
    EXPECT_FALSE(StateColumnShows(*frame->Tree(), Entry(2), kRunningColour));
    frame->BlinkTimerTimer();
    EXPECT_TRUE(StateColumnShows(*frame->Tree(), Entry(2), kRunningColour));
}

TEST_F(TestSuiteFrameTest, StatusImageTable) {
    // Maps status codes to image numbers; -1 and 5, which no other test sends, are checked as
    // well.
    const std::pair<int, int> table[] = {{0, 3}, {1, 2}, {2, 3}, {3, 1}, {4, 4}, {5, 2}, {-1, 2}};
    for (const auto& [code, image] : table) EXPECT_EQ(TfrTestSuite::StatusImage(code), image) << code;
}

TEST_F(TestSuiteFrameTest, DoubleClickJumpsToTheLogOfAFinishedScript) {
    ShowThreeScripts();
    Select(Entry(0));
    // A double click does nothing before any status and nothing while the script runs. After
    // status 1 it jumps to the log of the file name with its extension.
    frame->ScriptTreeListDblClick();
    frame->SetScriptStatus(ids[0], 4);
    frame->ScriptTreeListDblClick();
    EXPECT_TRUE(logJumps.empty());
    frame->SetScriptStatus(ids[0], 1);
    frame->ScriptTreeListDblClick();
    EXPECT_EQ(logJumps, std::vector<QString>{QStringLiteral("one.tdl")});
}

TEST_F(TestSuiteFrameTest, ClickOffersTheScriptWithTheCheckedPreamble) {
    ShowThreeScripts();
    // A click on a script sends it paired with the checked preamble and opens it.
    frame->PreambleRoot()->child(0)->setCheckState(0, Qt::Checked);
    Select(Entry(2));
    frame->ScriptTreeListClick();
    EXPECT_EQ(pairs.back(), (std::pair<QString, QString>{ScriptPath("three.tdl"), ScriptPath("Preamble.tdl")}));
    EXPECT_EQ(selected.back(), QStringLiteral("three.tdl"));
    // Saving a file in the script folder sends the pair again; saving a file elsewhere sends
    // nothing.
    frame->ScriptSaved(ScriptPath("three.tdl"));
    EXPECT_EQ(pairs.back(), (std::pair<QString, QString>{ScriptPath("three.tdl"), ScriptPath("Preamble.tdl")}));
    const size_t before = pairs.size();
    frame->ScriptSaved(QStringLiteral("/elsewhere/three.tdl"));
    EXPECT_EQ(pairs.size(), before);
}

// An empty preamble name selects no preamble: the hidden ".tdl" that an
// emptied name once left in the folder, holding a map command, never reaches
// the engine; beside a named preamble, which does.
TEST_F(TestSuiteFrameTest, AnEmptyPreambleNameSelectsNoneBesideANamedOne) {
    ShowThreeScripts();
    // This file sits where an empty name would point, so offering it would hand its map command to
    // the engine.
    std::ofstream(folder.Path() / "scripts" / ".tdl") << "MAP $Relay ON DIGITAL OUT BIT 1;\n";
    const struct Case {
        const char* preamble;  // the stored preamble's name
        bool checked;
        QString offered;  // the preamble's path offered with the clicked script
    } cases[] = {
        {"Preamble", true, ScriptPath("Preamble.tdl")},
        {"", true, QString()},
        {"", false, QString()},
        {"Preamble", false, QString()},
    };
    WriteScript("Preamble.tdl");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("preamble '") + c.preamble + "'" + (c.checked ? ", checked" : ""));
        // The stored preamble row is renamed and checked or unchecked for each case, then the
        // suite is reloaded.
        db.Exec(std::string("UPDATE script SET name = '") + c.preamble + "', enabled = " + (c.checked ? "1" : "0") +
                " WHERE line = -1");
        frame->ShowSuite(QStringLiteral("Board"));
        frame->SetEditMode(true, true, true);
        pairs.clear();
        Select(Entry(2));
        frame->ScriptTreeListClick();
        ASSERT_FALSE(pairs.empty());
        EXPECT_EQ(pairs.back(), (std::pair<QString, QString>{ScriptPath("three.tdl"), c.offered}));
        // Every pair sent during the case is checked, not only the last one.
        for (const auto& [script, preamble] : pairs) {
            EXPECT_NE(script, ScriptPath(".tdl")) << "the hidden file reaches the engine";
            EXPECT_NE(preamble, ScriptPath(".tdl")) << "the hidden file reaches the engine";
        }
    }
}

TEST_F(TestSuiteFrameTest, ExportWalksTheRunList) {
    ShowThreeScripts();
    // Before FirstScriptName no script is current: nothing is checked and the line is 0.
    EXPECT_FALSE(frame->CurrentScriptChecked());
    EXPECT_EQ(frame->CurrentScriptLine(), 0);
    EXPECT_EQ(frame->FirstScriptName(), QStringLiteral("one"));
    EXPECT_EQ(frame->NextScriptName(), QStringLiteral("two"));
    EXPECT_FALSE(frame->CurrentScriptChecked());
    EXPECT_EQ(frame->CurrentScriptLine(), 2);
    EXPECT_EQ(frame->CurrentScriptDescription(), QStringLiteral("about two"));
    EXPECT_EQ(frame->NextScriptName(), QStringLiteral("three"));
    EXPECT_TRUE(frame->CurrentScriptChecked());
    // Past the last script, NextScriptName keeps returning an empty name and the description is
    // empty.
    EXPECT_EQ(frame->NextScriptName(), QString());
    EXPECT_EQ(frame->NextScriptName(), QString());
    EXPECT_TRUE(frame->CurrentScriptDescription().isEmpty());
}

TEST_F(TestSuiteFrameTest, ImportedScriptJoinsTheSuite) {
    frame->ShowSuite(QStringLiteral("Board"));
    // Importing succeeds for a new name and is refused for a name the suite already holds. The
    // reload shows the imported script.
    EXPECT_TRUE(frame->ImportScript(QStringLiteral("Board"), TScriptTreeData::kRunList, QStringLiteral("imported"),
                                    true, 4, QStringLiteral("from a file")));
    EXPECT_FALSE(frame->ImportScript(QStringLiteral("Board"), TScriptTreeData::kRunList, QStringLiteral("imported"),
                                     true, 5, QString()))
        << "a name the suite holds already";
    frame->ShowSuite(QStringLiteral("Board"));
    EXPECT_EQ(Names(), std::vector<QString>{QStringLiteral("imported")});
}

TEST_F(TestSuiteFrameTest, Screenshot) {
    // Renders a fixed mix of script and suite statuses at a fixed size, so the saved image is the
    // same from run to run.
    ShowThreeScripts();
    frame->MarkRunStart();
    frame->SetScriptStatus(ids[0], 0);
    frame->SetScriptStatus(ids[2], 1);
    frame->SetSuiteStatus(1);
    frame->resize(520, 360);
    SaveScreenshot(*frame, "test-suite-tree.png");
}

}  // namespace
