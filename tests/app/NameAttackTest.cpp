// The name rule attacked through the program's own controls, as a person
// meets it: F2 on a name, Ctrl+A and BackSpace, a name typed, and the edit
// ended with Return, Tab or Escape; every question answered in its real box.
// Each refused name beside a good one on the same path, which is taken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "PromptAnswerer.h"
#include "PumpEvents.h"
#include "QStringPrinter.h"
#include "base/AppStrings.h"
#include "base/NameRefusal.h"
#include "pcbs/ChooserFrame.h"
#include "pcbs/archive/PcbExport.h"
#include "pcbs/database/UutDataSource.h"
#include "sessions/RunAndDebugFrame.h"
#include "sessions/TestSuiteFrame.h"
#include "shell/Main.h"
#include "shell/StartUp.h"

namespace {

namespace fs = std::filesystem;
using enum NameFault;

// How a person ends an edit.
enum class EndKey { kReturn, kTab, kEscape };

const char* KeyName(EndKey key) {
    switch (key) {
    case EndKey::kReturn: return "Return";
    case EndKey::kTab: return "Tab";
    case EndKey::kEscape: return "Escape";
    }
    return "";
}

Qt::Key QtKey(EndKey key) {
    switch (key) {
    case EndKey::kReturn: return Qt::Key_Return;
    case EndKey::kTab: return Qt::Key_Tab;
    case EndKey::kEscape: return Qt::Key_Escape;
    }
    return Qt::Key_Return;
}

QString Text(AppText text) { return QString::fromUtf8(AppStrings().Text(text)); }

// Every file under the data folder with its bytes (the database's folder left out).
std::map<fs::path, std::string> FilesUnder(const fs::path& root) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() == "Data") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Types a text key by key; a character beyond ASCII comes as a key's text, as a keyboard layout gives it.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// n copies of a text.
std::string Times(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

class NameAttackTest : public ::testing::Test {
protected:
    NameAttackTest() {
        dataDir = program.MakeDataDir("data");
        program.SetDataDir("Probe", dataDir, false);
        OpenScreen();
        pcb = dataDir / "PCBs" / "DemoBoard";
        folder = QString::fromStdString(pcb.string());
        uutId = AddPcbRow("DemoBoard", "DemoBoard");
        spareId = AddPcbRow("Spare", "Spare");
        fs::create_directories(pcb);
        fs::create_directories(dataDir / "PCBs" / "Spare");
        screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);  // makes the suite
        screen->ChooserFrame()->UutModel().Reload();
    }

    // The program's main window, as a start of the program makes it; the
    // program's ends are recorded.
    void OpenScreen() {
        screen.reset();
        TStartUp startUp(QStringLiteral("/opt/Probe.exe"));
        EXPECT_TRUE(startUp.Run());
        screen = std::make_unique<TMainScreen>(startUp);
        exits.clear();
        screen->SetExitHandler([this](int code) { exits.push_back(code); });
        screen->resize(1280, 720);
        screen->show();
    }

    int AddPcbRow(const std::string& name, const std::string& directory) const {
        TUutDataSource uuts(screen->Database());
        const int id = uuts.AppendRecord();
        uuts.SetValue(id, TUutDataSource::kItemName, name);
        uuts.SetValue(id, TUutDataSource::kItemDirectory, directory);
        return id;
    }

    void Exec(const std::string& sql) const {
        ASSERT_EQ(sqlite3_exec(screen->Database(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

    // The rows of PCBs and scripts as text, to see that a refusal wrote none.
    std::string Rows(bool scripts = true) const {
        std::string text;
        const auto add = [](void* out, int columns, char** values, char**) {
            for (int i = 0; i < columns; ++i)
                *static_cast<std::string*>(out) += (values[i] ? values[i] : "-") + std::string("|");
            *static_cast<std::string*>(out) += "\n";
            return 0;
        };
        sqlite3_exec(screen->Database(),
                     "SELECT u.id, u.name, t.directory FROM uut u LEFT JOIN testsuite t ON t.uut = u.id ORDER BY u.id",
                     add, &text, nullptr);
        if (scripts) sqlite3_exec(screen->Database(), "SELECT id, name FROM script ORDER BY id", add, &text, nullptr);
        return text;
    }

    int PcbsNamed(const std::string& name) const {
        int count = 0;
        const std::string sql = "SELECT count(*) FROM uut WHERE name = '" + name + "'";
        sqlite3_exec(
            screen->Database(), sql.c_str(),
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::stoi(values[0]);
                return 0;
            },
            &count, nullptr);
        return count;
    }

    // The suite holds one script, stored under `stored`, whose file holds "kept".
    void OneStoredScript(const std::string& stored) {
        fs::remove_all(pcb);
        fs::create_directories(pcb);
        std::ofstream(pcb / (stored + ".tdl")) << "LOG \"kept\";\n";
        Exec("DELETE FROM script WHERE line >= 0");
        Exec("INSERT INTO script SELECT null, '" + stored +
             "', 'd', 0, 1, 0, id FROM testsuite WHERE uut = " + std::to_string(uutId));
        screen->SetActivePcb(QString(), QString(), false);
        screen->SetActivePcb(QStringLiteral("DemoBoard"), folder, false);
        screen->ActivateTile(TMainScreen::kTagEditor);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    TfrTestSuite* Suite() const { return screen->RunAndDebugFrame()->TestSuite(); }
    QTreeWidgetItem* Entry() const { return Suite()->ScriptsRoot()->child(0); }

    // F2 on the first script's name, Ctrl+A, BackSpace, the name typed, the edit ended.
    void TypeScriptName(const QString& typed, EndKey end) {
        QTreeWidget* tree = Suite()->Tree();
        tree->setFocus();
        tree->clearSelection();
        tree->setCurrentItem(Entry(), 1);
        Entry()->setSelected(true);
        QTest::keyClick(tree, Qt::Key_F2);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr) << "F2 opens the name's editor";
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        TypeText(line, typed);
        QTest::keyClick(line, QtKey(end));
        QCoreApplication::processEvents();
    }

    TfrChooser* Chooser() const { return screen->ChooserFrame(); }
    QModelIndex GridCell(int id, int column) const {
        return Chooser()->UutModel().index(Chooser()->UutModel().RowOfUut(id), column);
    }

    void ShowChooser() {
        screen->ActivateTile(TMainScreen::kTagChooser);
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    // The grid's Edit (or F2 while editing) on a cell, the text cleared and typed, the edit ended.
    QPointer<QLineEdit> TypeInGrid(const QModelIndex& cell, const QString& typed, EndKey end) {
        QPointer<QLineEdit> line = TypeInGridCell(cell, typed);
        if (!line) return line;
        QTest::keyClick(line, QtKey(end));
        QCoreApplication::processEvents();
        return line;
    }

    // The grid's Edit (or F2 while editing) on a cell, the text cleared and typed, the edit left open.
    QPointer<QLineEdit> TypeInGridCell(const QModelIndex& cell, const QString& typed) {
        QTableView* grid = Chooser()->UutGrid();
        grid->setFocus();
        grid->setCurrentIndex(cell);
        if (!Chooser()->tvUutEditing()) {
            QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kEdit), Qt::LeftButton);
            // Edit opens the name; another column is opened with F2.
            if (cell.column() != TUutDataSource::kItemName) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                grid->setCurrentIndex(cell);
                QTest::keyClick(grid, Qt::Key_F2);
            }
        } else {
            QTest::keyClick(grid, Qt::Key_F2);
        }
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(line, nullptr) << "the cell's editor has the focus";
        if (!line) return line;
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        TypeText(line, typed);
        return line;
    }

    // The ways out of a page or the program a person has.
    enum class Way { kBackArrow, kOtherTile, kCloseButton, kCloseMessage };

    // Leaves the page `tag` by `way`: the back arrow and Close clicked, the
    // window system's close message sent.
    void Leave(Way way, int tag) {
        switch (way) {
        case Way::kBackArrow:
            QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("page%1").arg(tag))
                                  ->findChild<QToolButton*>(QStringLiteral("BackButton")),
                              Qt::LeftButton);
            break;
        case Way::kOtherTile: screen->ActivateTile(TMainScreen::kTagUserData); break;
        case Way::kCloseButton:
            QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("BottomBar"))
                                  ->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                              Qt::LeftButton);
            break;
        case Way::kCloseMessage: screen->windowHandle()->close(); break;
        }
    }

    // Waits until `count` boxes were shown and none is open.
    static bool BoxesDone(const PromptAnswerer& boxes, size_t count) {
        return PumpUntil([&] { return boxes.Texts().size() >= count && QApplication::activeModalWidget() == nullptr; });
    }

    ProgramFixture program;
    fs::path dataDir;
    fs::path pcb;
    QString folder;
    std::unique_ptr<TMainScreen> screen;
    std::vector<int> exits;
    int uutId = 0;
    int spareId = 0;
};

// A rename of a script in the tree: the name typed over "Supplies", the
// edit ended by a key. A refused name shows its reason and leaves the
// file, the row and the entry as they were; a taken one moves the file.
struct TreeCase {
    std::string typed;
    EndKey end;
    NameFault fault;  // kNone: taken (the rename question answered Yes)
    bool changes;     // a taken name moves the file; Escape changes nothing
};

class ScriptRenameAttack : public NameAttackTest {
protected:
    void Run(const std::vector<TreeCase>& cases) {
        const QString askRename = Text(AppText::kAskRename);
        for (const TreeCase& c : cases) {
            const QString typed = QString::fromStdString(c.typed);
            SCOPED_TRACE("typed '" + c.typed.substr(0, 24) + "' (" + std::to_string(c.typed.size()) + " bytes), " +
                         KeyName(c.end));
            OneStoredScript("Supplies");
            const auto filesBefore = FilesUnder(dataDir);
            const std::string rowsBefore = Rows();
            PromptAnswerer boxes;
            std::vector<QString> expected;
            if (c.fault != kNone) {
                boxes.Answer({QMessageBox::Ok});
                expected = {TypedNameRefusal(NamedThing::kScript, typed, c.fault)};
            } else if (c.changes) {
                boxes.Answer({QMessageBox::Yes});
                expected = {askRename};
            }
            TypeScriptName(typed, c.end);
            ASSERT_TRUE(BoxesDone(boxes, expected.size()));
            EXPECT_EQ(boxes.Texts(), expected) << "NAME ATTACK: the tree's answer to this name";
            if (c.fault != kNone || !c.changes) {
                EXPECT_EQ(FilesUnder(dataDir), filesBefore) << "NAME ATTACK: a refused name moved or made a file";
                EXPECT_EQ(Rows(), rowsBefore) << "NAME ATTACK: a refused name changed a row";
                EXPECT_EQ(TfrTestSuite::Name(Entry()), QStringLiteral("Supplies"));
                continue;
            }
            std::ifstream moved(pcb / TfrTestSuite::WithTdlExtension(typed).toStdString());
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "LOG \"kept\";\n");
            EXPECT_FALSE(fs::exists(pcb / "Supplies.tdl"));
            EXPECT_EQ(TfrTestSuite::Name(Entry()), typed);
        }
    }
};

// 251 bytes of UTF-8 with a 2- and a 3-byte character at the edge, and one byte more.
const std::string k251Two = std::string(249, 'L') + "\xC3\xA9";
const std::string k252Two = std::string(250, 'L') + "\xC3\xA9";
const std::string k251Three = Times(83, "\xE2\x82\xAC") + "ab";
const std::string k252Three = Times(84, "\xE2\x82\xAC");

TEST_F(ScriptRenameAttack, EveryRefusedNameIsRefusedHoweverTheEditEndsBesideAGoodName) {
    std::vector<TreeCase> cases = {
        {"Good", EndKey::kReturn, kNone, true},        {"Good", EndKey::kEscape, kNone, false},
        {"Good.tdl", EndKey::kReturn, kNone, true},    {"", EndKey::kReturn, kEmpty, false},
        {"", EndKey::kEscape, kNone, false},           {" ", EndKey::kReturn, kSpaceAtEnd, false},
        {"abc ", EndKey::kReturn, kSpaceAtEnd, false}, {" abc", EndKey::kReturn, kSpaceAtEnd, false},
        {".", EndKey::kReturn, kReserved, false},      {"..", EndKey::kReturn, kReserved, false},
        {k251Two, EndKey::kReturn, kNone, true},       {k252Two, EndKey::kReturn, kTooLong, false},
        {k251Three, EndKey::kReturn, kNone, true},     {k252Three, EndKey::kReturn, kTooLong, false},
    };
    for (const char c : std::string("*?\"<>|^:\\/"))
        cases.push_back({std::string("a") + c + "b", EndKey::kReturn, kCharacter, false});
    Run(cases);
}

// ".tdl" is the empty name with its file's suffix (the tree takes
// "Good.tdl" for the script "Good", and Save as and Open read the file
// ".tdl" as the empty name): it is refused as empty, never made the hidden
// file ".tdl"; beside "Good.tdl", which is taken.
TEST_F(ScriptRenameAttack, TheEmptyNameWithItsSuffixIsRefusedAsEmpty) {
    Run({{".tdl", EndKey::kReturn, kEmpty, false}, {"Good.tdl", EndKey::kReturn, kNone, true}});
}

// A name stored empty by an older database is shown, and a rename to a
// good name takes its file ".tdl" along; beside a name that always was good.
TEST_F(NameAttackTest, AStoredEmptyNameIsShownAndRenamedWithItsFile) {
    for (const std::string stored : {"Supplies", ""}) {
        SCOPED_TRACE("stored '" + stored + "'");
        OneStoredScript(stored);
        ASSERT_EQ(Suite()->ScriptsRoot()->childCount(), 1) << "NAME ATTACK: the stored row is shown";
        EXPECT_EQ(TfrTestSuite::Name(Entry()), QString::fromStdString(stored));
        PromptAnswerer boxes({QMessageBox::Yes});
        TypeScriptName(QStringLiteral("Mended"), EndKey::kReturn);
        ASSERT_TRUE(BoxesDone(boxes, 1));
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kAskRename)});
        std::ifstream kept(pcb / "Mended.tdl");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "LOG \"kept\";\n")
            << "NAME ATTACK: the stored script's file goes with its rename";
        EXPECT_FALSE(fs::exists(pcb / (stored + ".tdl")));
        EXPECT_EQ(TfrTestSuite::Name(Entry()), QStringLiteral("Mended"));
    }
}

// The PCB grid: an existing PCB's name emptied and the edit ended by each
// key, a new PCB named and then emptied; beside a good name each time.
TEST_F(NameAttackTest, APcbNameEmptiedIsRefusedHoweverTheEditEnds) {
    ShowChooser();
    const QString refused = TypedNameRefusal(NamedThing::kPcb, QString(), kEmpty);
    const struct Case {
        const char* typed;
        EndKey end;
        std::vector<QString> boxes;
        const char* stored;  // the name the PCB keeps or takes
    } cases[] = {
        {"Spare Renamed", EndKey::kReturn, {}, "Spare Renamed"},
        {"", EndKey::kReturn, {refused}, "Spare Renamed"},
        {"", EndKey::kTab, {refused}, "Spare Renamed"},
        {"", EndKey::kEscape, {}, "Spare Renamed"},
        {" ", EndKey::kReturn, {TypedNameRefusal(NamedThing::kPcb, QStringLiteral(" "), kSpaceAtEnd)}, "Spare Renamed"},
        {"Spare", EndKey::kTab, {}, "Spare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "', " + KeyName(c.end));
        const auto filesBefore = FilesUnder(dataDir);
        PromptAnswerer boxes;
        boxes.Answer({QMessageBox::Ok});
        QPointer<QLineEdit> line = TypeInGrid(GridCell(spareId, TUutDataSource::kItemName), c.typed, c.end);
        ASSERT_TRUE(BoxesDone(boxes, c.boxes.size()));
        EXPECT_EQ(boxes.Texts(), c.boxes) << "NAME ATTACK: the grid's answer to this PCB name";
        if (line && line->isVisible()) QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(GridCell(spareId, TUutDataSource::kItemName).data(Qt::EditRole).toString(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(TUutDataSource(screen->Database()).FindUutId(c.stored), spareId);
        EXPECT_EQ(PcbsNamed(""), 0) << "NAME ATTACK: a PCB without a name";
        EXPECT_EQ(FilesUnder(dataDir), filesBefore);
    }

    // A new PCB named, then emptied.
    PromptAnswerer boxes({QMessageBox::No});
    QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kAppend), Qt::LeftButton);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, QStringLiteral("Fresh"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(BoxesDone(boxes, 1));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kCreateDefaultDirectory)});
    // The name is stored once the window the box came from is active again.
    PumpUntil([&] { return TUutDataSource(screen->Database()).FindUutId("Fresh") > 0; }, 3000);
    const int fresh = TUutDataSource(screen->Database()).FindUutId("Fresh");
    ASSERT_GT(fresh, 0) << Rows(false);
    boxes.Clear();
    boxes.Answer({QMessageBox::Ok});
    QPointer<QLineEdit> emptied = TypeInGrid(GridCell(fresh, TUutDataSource::kItemName), QString(), EndKey::kReturn);
    ASSERT_TRUE(BoxesDone(boxes, 1));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{refused}) << "NAME ATTACK: a new PCB's name emptied";
    if (emptied && emptied->isVisible()) QTest::keyClick(emptied, Qt::Key_Escape);
    EXPECT_EQ(TUutDataSource(screen->Database()).FindUutId("Fresh"), fresh);
    EXPECT_EQ(PcbsNamed(""), 0);
}

// A new PCB whose name is typed but not yet ended, left by the page's back
// arrow or for another page: the name is stored through the rule, as
// Return stores it (the control), never a row without a name; an empty
// name is refused and keeps the page, its editor open, until Escape takes
// the new PCB back.
TEST_F(NameAttackTest, ANewPcbLeftOpenIsNamedByTheRuleOrTakenBack) {
    enum class Way { kReturn, kBackArrow, kOtherPage };
    const struct Case {
        const char* typed;
        Way way;
        bool stored;  // false: refused as empty, the page kept
    } cases[] = {
        {"Named First", Way::kReturn, true},
        {"Left Behind", Way::kBackArrow, true},
        {"Left For User Data", Way::kOtherPage, true},
        {"", Way::kBackArrow, false},
        {"", Way::kOtherPage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "', way " + std::to_string(static_cast<int>(c.way)));
        ShowChooser();
        const int pagesBefore = screen->OpenDetailPages();
        const std::string name = c.typed;
        // No default folder for a stored name; Ok to the refusal of an empty one.
        PromptAnswerer boxes({c.stored ? QMessageBox::No : QMessageBox::Ok});
        QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kAppend), Qt::LeftButton);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, QString::fromStdString(name));
        switch (c.way) {
        case Way::kReturn: QTest::keyClick(line, Qt::Key_Return); break;
        case Way::kBackArrow: {
            auto* back = screen->findChild<QWidget*>(QStringLiteral("page%1").arg(TMainScreen::kTagChooser))
                             ->findChild<QToolButton*>(QStringLiteral("BackButton"));
            ASSERT_NE(back, nullptr);
            QTest::mouseClick(back, Qt::LeftButton);
            break;
        }
        case Way::kOtherPage: screen->ActivateTile(TMainScreen::kTagUserData); break;
        }
        ASSERT_TRUE(BoxesDone(boxes, 1));
        if (c.stored) {
            PumpUntil([&] { return PcbsNamed(name) == 1; }, 3000);
            EXPECT_EQ(PcbsNamed(""), 0) << "NAME ATTACK: a PCB row without a name is left behind; rows:\n"
                                        << Rows(false);
            EXPECT_EQ(PcbsNamed(name), 1) << "NAME ATTACK: the typed name is lost";
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kCreateDefaultDirectory)});
            if (c.way == Way::kBackArrow) EXPECT_EQ(screen->OpenDetailPages(), pagesBefore - 1);
            if (c.way == Way::kOtherPage) EXPECT_EQ(screen->ShownPage(), TMainScreen::kTagUserData);
            continue;
        }
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{TypedNameRefusal(NamedThing::kPcb, QString(), kEmpty)});
        EXPECT_EQ(screen->ShownPage(), TMainScreen::kTagChooser) << "NAME ATTACK: the page left with a refused name";
        ASSERT_FALSE(line.isNull());
        QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(PcbsNamed(""), 0) << "NAME ATTACK: Escape leaves a PCB row without a name; rows:\n" << Rows(false);
    }
}

// A new PCB's name refused holds on every try: each way out of the page or
// the program, taken twice in a row, refuses the name again with its box and
// keeps the page, the program and the typed text, and stores no row for it;
// beside a good name, which the same way stores and leaves with.
TEST_F(NameAttackTest, ARefusedNewPcbNameHoldsOnEveryWayOutTriedTwice) {
    const struct Case {
        const char* name;
        Way way;
    } cases[] = {
        {"the back arrow", Way::kBackArrow},
        {"another tile", Way::kOtherTile},
        {"the Close button", Way::kCloseButton},
        {"the window system's close message", Way::kCloseMessage},
    };
    const QString refusedName = QStringLiteral("x*y");
    const std::string goodName = "Good Board";
    const auto leave = [this](Way way) { Leave(way, TMainScreen::kTagChooser); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ends = c.way == Way::kCloseButton || c.way == Way::kCloseMessage;
        ShowChooser();
        const int pagesBefore = screen->OpenDetailPages();
        QTest::mouseClick(Chooser()->NavigatorTool(TfrChooser::kAppend), Qt::LeftButton);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, refusedName);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("try " + std::to_string(attempt));
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
            PromptAnswerer boxes({QMessageBox::Ok});
            leave(c.way);
            ASSERT_TRUE(BoxesDone(boxes, 1));
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{TypedNameRefusal(NamedThing::kPcb, refusedName, kCharacter)})
                << "NAME ATTACK: the refused name is not refused again";
            EXPECT_TRUE(exits.empty()) << "NAME ATTACK: the program ended with a refused name being typed";
            EXPECT_EQ(screen->ShownPage(), TMainScreen::kTagChooser) << "NAME ATTACK: the page left";
            EXPECT_EQ(screen->OpenDetailPages(), pagesBefore);
            ASSERT_FALSE(line.isNull()) << "NAME ATTACK: the editor of the refused name closed";
            EXPECT_TRUE(line->isVisible());
            EXPECT_EQ(line->text(), refusedName);
            EXPECT_EQ(PcbsNamed(refusedName.toStdString()), 0);
            // What the database holds now is what a crash would leave.
            EXPECT_EQ(PcbsNamed(""), 0) << "NAME ATTACK: a PCB row without a name is stored; rows:\n" << Rows(false);
        }
        // The control: the same way with a good name stores it and leaves.
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromStdString(goodName));
        PromptAnswerer boxes({QMessageBox::No});  // no default folder
        leave(c.way);
        ASSERT_TRUE(BoxesDone(boxes, 1));
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(AppText::kCreateDefaultDirectory)});
        EXPECT_EQ(PcbsNamed(goodName), 1) << Rows(false);
        EXPECT_EQ(PcbsNamed(""), 0) << Rows(false);
        if (ends) {
            EXPECT_EQ(exits, std::vector<int>{0}) << "the program ends with a good name";
            OpenScreen();
        } else {
            EXPECT_NE(screen->ShownPage(), TMainScreen::kTagChooser) << "the page is left with a good name";
        }
        Exec("DELETE FROM testsuite WHERE uut IN (SELECT id FROM uut WHERE name = '" + goodName + "')");
        Exec("DELETE FROM uut WHERE name = '" + goodName + "'");
        Chooser()->UutModel().Reload();
    }
}

// A PCB row without a name that an older program left when it ended while a
// new PCB was named is gone at the next start, from the grid and the
// database; the named PCBs beside it stay.
TEST_F(NameAttackTest, AnUnnamedPcbLeftByAnOlderProgramIsGoneAtTheNextStart) {
    TUutDataSource(screen->Database()).AppendRecord();
    ASSERT_EQ(PcbsNamed(""), 1);
    screen.reset();
    OpenScreen();
    EXPECT_EQ(PcbsNamed(""), 0) << Rows(false);
    EXPECT_EQ(Chooser()->UutModel().rowCount(), 2);
    EXPECT_GE(Chooser()->UutModel().RowOfUut(uutId), 0);
    EXPECT_GE(Chooser()->UutModel().RowOfUut(spareId), 0);
}

// An emptied script folder field is asked about, not refused: a PCB may
// have no script folder yet. No keeps the folder, Yes stores none, and an
// export of that PCB then refuses it with its reason instead of leaving its
// scripts out; beside a folder name breaking the rule, refused at once.
TEST_F(NameAttackTest, AnEmptiedScriptFolderIsAskedAboutAndItsExportRefused) {
    ShowChooser();
    const QString askEmpty = Text(AppText::kLeaveEmpty);
    const struct Case {
        const char* typed;
        QMessageBox::StandardButton answer;
        QString box;
        const char* stored;  // the folder the PCB keeps or takes
    } cases[] = {
        {"a:b", QMessageBox::Ok, TypedNameRefusal(NamedThing::kScriptDirectory, QStringLiteral("a:b"), kCharacter),
         "Spare"},
        {"", QMessageBox::No, askEmpty, "Spare"},
        {"", QMessageBox::Yes, askEmpty, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("folder typed '") + c.typed + "', answered " + std::to_string(c.answer));
        const auto filesBefore = FilesUnder(dataDir);
        PromptAnswerer boxes({c.answer});
        QPointer<QLineEdit> line =
            TypeInGrid(GridCell(spareId, TUutDataSource::kItemDirectory), c.typed, EndKey::kReturn);
        ASSERT_TRUE(BoxesDone(boxes, 1));
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.box}) << "NAME ATTACK: the script folder field's answer";
        if (line && line->isVisible()) QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(GridCell(spareId, TUutDataSource::kItemDirectory).data(Qt::EditRole).toString(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(FilesUnder(dataDir), filesBefore) << "a folder left empty is no folder removed";
    }

    PromptAnswerer boxes({QMessageBox::Ok});
    EXPECT_FALSE(TPcbExport(screen->Database(), (dataDir / "PCBs").string()).Run(spareId, [&](const std::string& name) {
        return (dataDir / name).string();
    }));
    ASSERT_TRUE(BoxesDone(boxes, 1));
    const QString why = NamedRefusal(NamedThing::kScriptDirectory, QString(), kEmpty);
    EXPECT_EQ(
        boxes.Texts(),
        std::vector<QString>{QString::fromUtf8(AppStrings().Format(AppText::kExportRefused, why.toUtf8().constData()))})
        << "NAME ATTACK: an export of a PCB without a script folder";
    EXPECT_FALSE(fs::exists(dataDir / "Spare.zip"));
}

// A box shows within the screen's available area, however long the path
// it names: an export whose folder cannot be written names the file. A
// long folder path (4,000 characters) is shortened in its middle, beside a
// short one that fits as it is.
class BoxSizeAttack : public NameAttackTest {
protected:
    // The export of the spare PCB, stored with `directory`; the first box's frame and the screen's area.
    std::pair<QRect, QRect> ExportBox(const std::string& directory) {
        TUutDataSource(screen->Database()).SetValue(spareId, TUutDataSource::kItemDirectory, directory);
        QRect frame;
        QRect area;
        PromptAnswerer boxes({{QMessageBox::Ok, [&] {
                                   QWidget* box = QApplication::activeModalWidget();
                                   if (box == nullptr) return;
                                   frame = box->frameGeometry();
                                   area = box->screen()->availableGeometry();
                               }}});
        TPcbExport(screen->Database(), (dataDir / "PCBs").string()).Run(spareId, [&](const std::string& suggested) {
            return (dataDir / suggested).string();
        });
        EXPECT_TRUE(BoxesDone(boxes, 1));
        EXPECT_EQ(boxes.Texts().size(), 1u);
        if (!boxes.Texts().empty()) {
            EXPECT_TRUE(boxes.Texts().front().startsWith(Text(AppText::kExportFailed).left(10)))
                << boxes.Texts().front().left(80).toStdString();
        }
        return {frame, area};
    }
};

// A folder under a plain file: it can be neither made nor written.
std::string MissingFolder(const fs::path& root, int parts) {
    std::ofstream(root / "blocker") << "a file, not a folder";
    fs::path path = root / "blocker";
    for (int i = 0; i < parts; ++i) path /= std::string(200, static_cast<char>('a' + i % 26));
    return path.string();
}

TEST_F(BoxSizeAttack, AnExportFailureNamingAShortFolderFitsTheScreen) {
    const auto [frame, area] = ExportBox(MissingFolder(dataDir, 1));
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(area.contains(frame)) << "NAME ATTACK: box " << frame.width() << "x" << frame.height()
                                      << " on a screen of " << area.width() << "x" << area.height();
}

TEST_F(BoxSizeAttack, AnExportFailureNamingALongFolderFitsTheScreen) {
    const auto [frame, area] = ExportBox(MissingFolder(dataDir, 20));
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_LE(frame.width(), area.width()) << "NAME ATTACK: the box is wider than the screen";
    EXPECT_LE(frame.height(), area.height()) << "NAME ATTACK: box " << frame.width() << "x" << frame.height()
                                             << " is taller than the screen's " << area.width() << "x" << area.height();
}

// A name typed and not yet ended, in the script tree (a script's name) or the
// PCB grid (a PCB's name, its script folder), holds while it is refused: each
// way out of the page or the program, taken twice in a row, refuses it again
// with the name quoted and keeps the page and the program, storing nothing;
// beside a good name, which the same way stores and leaves with.
class TypedNameWayOutAttack : public NameAttackTest {
protected:
    // A stored script's name, a new entry's (the tree's Append), a PCB's name and its script folder.
    enum class Field { kScriptName, kNewScriptName, kPcbName, kPcbFolder };

    // The field's editor opened as a person opens it, the text typed, the edit not ended.
    QPointer<QLineEdit> OpenAndType(Field field, const QString& typed) {
        if (field == Field::kPcbName || field == Field::kPcbFolder) {
            ShowChooser();
            return TypeInGridCell(GridCell(spareId, field == Field::kPcbName ? TUutDataSource::kItemName
                                                                             : TUutDataSource::kItemDirectory),
                                  typed);
        }
        OneStoredScript("Supplies");
        QTreeWidget* tree = Suite()->Tree();
        if (field == Field::kNewScriptName) {
            // The stored script's row selected makes Append usable.
            tree->clearSelection();
            tree->setCurrentItem(Entry(), 1);
            Entry()->setSelected(true);
            QTest::mouseClick(Suite()->findChild<QToolButton*>(QStringLiteral("Append")), Qt::LeftButton);
            EXPECT_EQ(Suite()->ScriptsRoot()->childCount(), 2) << "Append adds an entry";
        }
        QTreeWidgetItem* entry = Suite()->ScriptsRoot()->child(Suite()->ScriptsRoot()->childCount() - 1);
        tree->setFocus();
        tree->clearSelection();
        tree->setCurrentItem(entry, 1);
        entry->setSelected(true);
        QTest::keyClick(tree, Qt::Key_F2);
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(line, nullptr) << "F2 opens the name's editor";
        if (!line) return line;
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        TypeText(line, typed);
        return line;
    }

    static int PageOf(Field field) {
        return field == Field::kPcbName || field == Field::kPcbFolder ? TMainScreen::kTagChooser
                                                                      : TMainScreen::kTagEditor;
    }

    static QString Refusal(Field field, const QString& typed, NameFault fault) {
        switch (field) {
        case Field::kScriptName:
        case Field::kNewScriptName: return TypedNameRefusal(NamedThing::kScript, typed, fault);
        case Field::kPcbName: return TypedNameRefusal(NamedThing::kPcb, typed, fault);
        case Field::kPcbFolder: return TypedNameRefusal(NamedThing::kScriptDirectory, typed, fault);
        }
        return {};
    }
};

TEST_F(TypedNameWayOutAttack, ARefusedTypedNameHoldsOnEveryWayOutTriedTwice) {
    const struct Case {
        Field field;
        const char* typed;
        NameFault fault;
    } refused[] = {
        {Field::kScriptName, "a:b", kCharacter},
        {Field::kScriptName, "abc ", kSpaceAtEnd},
        {Field::kScriptName, "..", kReserved},
        {Field::kScriptName, ".tdl", kEmpty},
        {Field::kNewScriptName, "a:b", kCharacter},
        {Field::kNewScriptName, "   ", kSpaceAtEnd},
        {Field::kScriptName, k252Three.c_str(), kTooLong},
        {Field::kPcbName, k252Two.c_str(), kTooLong},
        {Field::kPcbFolder, "abc ", kSpaceAtEnd},
        {Field::kPcbName, "", kEmpty},
        {Field::kPcbName, "abc ", kSpaceAtEnd},
        {Field::kPcbName, "   ", kSpaceAtEnd},
        {Field::kPcbFolder, "a:b", kCharacter},
        {Field::kPcbFolder, "..", kReserved},
    };
    for (const Case& c : refused) {
        for (const Way way : {Way::kBackArrow, Way::kOtherTile, Way::kCloseButton, Way::kCloseMessage}) {
            const QString typed = QString::fromUtf8(c.typed);
            SCOPED_TRACE("field " + std::to_string(static_cast<int>(c.field)) + ", typed '" + c.typed + "', way " +
                         std::to_string(static_cast<int>(way)));
            QPointer<QLineEdit> line = OpenAndType(c.field, typed);
            ASSERT_FALSE(line.isNull());
            const int pagesBefore = screen->OpenDetailPages();
            const std::string rowsBefore = Rows();
            const auto filesBefore = FilesUnder(dataDir);
            for (int attempt = 1; attempt <= 2; ++attempt) {
                SCOPED_TRACE("try " + std::to_string(attempt));
                screen->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
                PromptAnswerer boxes({QMessageBox::Ok});
                Leave(way, PageOf(c.field));
                const bool boxed = BoxesDone(boxes, 1);
                EXPECT_TRUE(boxed && boxes.Texts() == std::vector<QString>{Refusal(c.field, typed, c.fault)})
                    << "NAME ATTACK: the refused name is not refused again; boxes: "
                    << (boxes.Texts().empty() ? std::string("none") : boxes.Texts().front().toStdString());
                EXPECT_TRUE(exits.empty()) << "NAME ATTACK: the program ended with a refused name being typed";
                EXPECT_EQ(screen->ShownPage(), PageOf(c.field)) << "NAME ATTACK: the page left";
                EXPECT_EQ(screen->OpenDetailPages(), pagesBefore);
                EXPECT_EQ(Rows(), rowsBefore) << "NAME ATTACK: a refused name stored";
                EXPECT_EQ(FilesUnder(dataDir), filesBefore);
                if (!exits.empty()) {
                    OpenScreen();
                    break;
                }
            }
            if (line && line->isVisible()) QTest::keyClick(line, Qt::Key_Escape);
            QCoreApplication::processEvents();
            if (screen->ShownPage() != PageOf(c.field)) OpenScreen();
        }
    }
}

// The control: the same ways with a good value store it and leave the page
// or end the program, after the questions a taken value asks.
TEST_F(TypedNameWayOutAttack, AGoodTypedNameIsStoredByEveryWayOut) {
    const struct Case {
        Field field;
        const char* typed;
        std::vector<QString> boxes;  // answered Yes, No for a new default folder
    } good[] = {
        {Field::kScriptName, "Good", {Text(AppText::kAskRename)}},
        {Field::kNewScriptName, "Fresh", {}},
        {Field::kPcbName, "Spare Renamed", {}},
        {Field::kPcbFolder, "Spare", {}},
    };
    for (const Case& c : good) {
        for (const Way way : {Way::kBackArrow, Way::kOtherTile, Way::kCloseButton, Way::kCloseMessage}) {
            SCOPED_TRACE("field " + std::to_string(static_cast<int>(c.field)) + ", typed '" + c.typed + "', way " +
                         std::to_string(static_cast<int>(way)));
            const bool ends = way == Way::kCloseButton || way == Way::kCloseMessage;
            QPointer<QLineEdit> line = OpenAndType(c.field, QString::fromUtf8(c.typed));
            ASSERT_FALSE(line.isNull());
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
            PromptAnswerer boxes({QMessageBox::Yes});
            Leave(way, PageOf(c.field));
            ASSERT_TRUE(BoxesDone(boxes, c.boxes.size()));
            EXPECT_EQ(boxes.Texts(), c.boxes);
            if (ends) {
                EXPECT_EQ(exits, std::vector<int>{0}) << "the program ends with a good name";
            } else {
                EXPECT_NE(screen->ShownPage(), PageOf(c.field)) << "the page is left with a good name";
            }
            if (c.field == Field::kScriptName) {
                EXPECT_TRUE(fs::exists(pcb / "Good.tdl"));
                EXPECT_FALSE(fs::exists(pcb / "Supplies.tdl"));
            } else if (c.field == Field::kNewScriptName) {
                EXPECT_NE(Rows().find(std::string("|") + c.typed + "|"), std::string::npos) << Rows();
            } else {
                const int item =
                    c.field == Field::kPcbName ? TUutDataSource::kItemName : TUutDataSource::kItemDirectory;
                EXPECT_EQ(TUutDataSource(screen->Database()).GetValue(spareId, item), TCellValue(std::string(c.typed)));
            }
            if (ends) OpenScreen();
        }
    }
}

}  // namespace
