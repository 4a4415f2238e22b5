// TfrTestSuite: the test suite of the selected PCB as a tree: the run list
// under "Scripts", the preamble and the postamble, each entry with a check
// box that enables it for a run and a state image that shows its run
// status; the running entry blinks. In the editing view the user appends,
// deletes, reorders and names entries and attaches script files; every
// change is written at once to the PCB database. The session controller
// reads the run list from here and sets the state images.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "base/AppStrings.h"
#include "base/PcbFolder.h"
#include "pcbs/database/ScriptTreeData.h"
#include "sessions/model/TestSuite.h"

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
struct sqlite3;

class TfrTestSuite : public QFrame, public ITestSuite {
    Q_OBJECT
public:
    struct Events {
        std::function<void(const QString& fileName)> onScriptSelected;
        std::function<QString()> onGetScriptDir;
        std::function<void()> onSuiteChanged;
        std::function<void(const QString& scriptPath, const QString& preamblePath)> onScriptPairSelected;
        // A finished script was double-clicked: show its log.
        std::function<void(const QString& fileName)> onShowScriptLog;
        // An entry's file was renamed on the disk: true when the editor,
        // holding it, follows it.
        std::function<bool(const QString& oldPath, const QString& newPath)> onScriptRenamed;
    };
    // Asks for a script file: (initial directory, current name, filter) ->
    // the chosen path, empty when the user cancels.
    using FileChooser = std::function<QString(const QString& dir, const QString& current, const QString& filter)>;

    // Buttons of the navigator, numbered as the tree list reports them.
    enum NavigatorButton { kInsert = 6, kAppend = 7, kDelete = 8, kEdit = 9, kMoveUp = 16, kMoveDown = 17 };
    // Data words of the roots; entries carry their script id (0: no row yet).
    enum RootWord { kScriptsRoot = -1, kPreambleRoot = -2, kPostambleRoot = -3 };
    // State images.
    enum StateImage { kImageIdle = 0, kImageQueued = 1, kImageFailed = 2, kImagePassed = 3, kImageRunning = 4 };

    TfrTestSuite(sqlite3* db, Events events, QWidget* parent = nullptr);
    ~TfrTestSuite() override;

    void ShowSuite(const QString& pcbName);
    void SetEditMode(bool edit, bool expand, bool enable);
    void SetRunning(bool running);
    int GetRunListCount();
    void SetSuiteStatus(int code);
    void ScriptSaved(const QString& path);
    bool ImportScript(const QString& uutName, int kind, const QString& name, bool enabled, int line,
                      const QString& description);
    // Walk over the entries of the run list for the PCB export: the name of
    // the first (next) entry, empty at the end, and what the cursor entry holds.
    QString FirstScriptName();
    QString NextScriptName();
    bool CurrentScriptChecked() const;
    int CurrentScriptLine();
    QString CurrentScriptDescription() const;
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // ITestSuite
    QString PcbName() const override { return pcbName_; }
    int GetEnabledCount() override;
    bool RunNamesStayInFolder() override;
    std::vector<TestScript_t> BuildRunList() override;
    QString GetPreambleFile() override;
    QString GetPostambleFile() override;
    void ResetStatusImages() override;
    void MarkRunStart() override;
    void SetScriptStatus(int id, int code) override;

    // Handlers of the tree, the navigator and the editors.
    void ScriptTreeListNodeCheckChanged(QTreeWidgetItem* node);
    void BlinkTimerTimer();
    void ScriptTreeListClick();
    void ScriptTreeListNavigatorButtonsButtonClick(int button);
    void ScriptTreeListSelectionChanged();
    // False refuses the new name.
    bool colNamePropertiesValidate(const QString& value);
    void colNamePropertiesButtonClick();
    void colDescriptionPropertiesValidate(const QString& value);
    void ScriptTreeListDblClick();

    QTreeWidget* Tree() const { return ScriptTreeList; }
    QTreeWidgetItem* ScriptsRoot() const { return roots_[0]; }
    QTreeWidgetItem* PreambleRoot() const { return roots_[1]; }
    QTreeWidgetItem* PostambleRoot() const { return roots_[2]; }
    static int DataWord(const QTreeWidgetItem* node);
    static QString Name(const QTreeWidgetItem* node);
    // An entry appended but not yet named: it has no row and no file.
    static bool IsUnnamed(const QTreeWidgetItem* node);
    static QString Description(const QTreeWidgetItem* node);
    static bool Checked(const QTreeWidgetItem* node);
    // -1 without a state image.
    static int StateImageOf(const QTreeWidgetItem* node);
    bool NavigatorEnabled(int button) const;
    bool Blinking() const { return BlinkTimer.isActive(); }
    bool EditMode() const { return editMode_; }

    static int StatusImage(int code);
    static QString WithTdlExtension(const QString& name);

private:
    enum Column { kStateColumn = 0, kNameColumn = 1, kDescriptionColumn = 2 };

    QWidget* BuildNavigator();
    QTreeWidgetItem* AddRoot(AppText caption, int word);
    QTreeWidgetItem* AddEntry(QTreeWidgetItem* root, int id, const QString& name, const QString& description,
                              bool checked);
    void AddAmbleEntry(QTreeWidgetItem* root, const ScriptRecord* record, AppText caption, bool preamble);
    void ShowSelfTestSuite(const QString& pcbName);
    bool IsSelfTestPcb(const QString& name) const;
    void FinishTree();
    void ClearTree();
    void ShowDescriptionCaption();
    void DisableNavigatorButtons();
    void SetImage(QTreeWidgetItem* node, int image);
    void SwapScripts(QTreeWidgetItem* a, QTreeWidgetItem* b);
    QString SelectScriptFile(QTreeWidgetItem* entry);
    // What attaching a file to an entry came to.
    enum class Attached { kRefused, kStored, kFollowedByEditor };
    Attached AttachScriptFile(int& id, const QString& sourceDir, const QString& name);
    // A file from another folder copied into the PCB's.
    Attached CopyScriptFile(int& id, const QString& sourceDir, const QString& name);
    Attached RenameEntryFile(int id, const QString& oldPath, const QString& newPath, const QString& name);
    bool RenameScriptFile(const QString& oldPath, const QString& newPath);
    static void ShowRenameFailed(const QString& oldPath, const QString& newPath);
    // The entry's row named (appended when `id` is none yet); false when the
    // database refuses.
    bool StoreScriptName(int& id, const QString& name);
    void SelectScriptPair(const QString& script, const QString& preamble);
    QString ScriptDir() const;
    QString AmbleFile(const ScriptRecord* record);
    // Why a script name gives no file: it breaks the rule for names, or its
    // file leads out of the PCB's folder. The empty name (no script) is none.
    NameFault ScriptFault(const QString& name) const;
    // The script's file in the PCB's folder; none when ScriptFault has one.
    std::optional<QString> ScriptPath(const QString& name) const;
    QTreeWidgetItem* SingleSelectedEntry() const;
    QTreeWidgetItem* FindEntry(int id) const;
    QTreeWidgetItem* CursorEntry() const;
    void OnItemChanged(QTreeWidgetItem* node, int column);
    void SetNodeName(QTreeWidgetItem* node, const QString& name);

    QTreeWidget* ScriptTreeList = nullptr;
    QWidget* Navigator = nullptr;
    std::map<int, QToolButton*> navigatorButtons_;
    QTimer BlinkTimer;
    std::array<QIcon, 5> TreeImageList;

    bool editMode_ = false;
    QString pcbName_;
    QTreeWidgetItem* blinkingNode_ = nullptr;
    std::array<QTreeWidgetItem*, 3> roots_{};
    Events events_;
    int cursor_ = -1;  // index under the Scripts root of the export walk
    std::map<int, int> statusMap_;
    std::unique_ptr<TScriptTreeData> data_;
    FileChooser chooseFile_;
    bool updating_ = false;  // the tree is changed by code, not by the user
};
