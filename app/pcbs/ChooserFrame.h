// TfrChooser: the "PCB Manager" screen. It lists the PCBs of the database
// with the test heads each requires (a second level under the expanded
// PCB), shows which PCBs the present controllers can test, and activates
// one: the discovery frame picks free boards of the required types, the
// engine binding is opened with that configuration and, for a networked
// controller, its configuration is requested and its USB device server
// attached. Deactivating frees the engine binding, then the server binding.
#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/FileChooser.h"
#include "controllers/QtxDiscoveryFrame.h"
#include "controllers/discovery/PortGate.h"
#include "pcbs/activation/ScriptDirectory.h"
#include "pcbs/database/QtxDataSource.h"
#include "pcbs/database/QtxTableModel.h"
#include "pcbs/database/UutDataSource.h"
#include "pcbs/database/UutTableModel.h"
#include "station/StationBoards.h"
#include "station/StationListener.h"

class INetworkedControllerServices;
class QLabel;
class QTableView;
class QToolButton;
class TOptions;
class TStation;
struct TesterConfigEntry;
struct sqlite3;

class TfrChooser : public QFrame, public IStationBoards, private IPortGate, private IStationListener {
    Q_OBJECT
public:
    // What the screen asks of its surroundings besides the station; what is
    // not given does nothing.
    struct Host {
        std::function<void(bool enabled)> setEditorEnabled;
        // Asks for the script directory, the export file and the file to import.
        IFileChooser* files = nullptr;
    };

    // Buttons of the navigator, numbered as the grid reports them.
    enum NavigatorButton {
        kAppend = 7,
        kDelete = 8,
        kEdit = 9,
        kRefresh = 12,
        kConnect = 16,
        kImport = 17,
        kExport = 18
    };
    // Images of the state column: active, not activatable, activatable.
    enum UutImage { kImageActive = 0, kImageUnavailable = 1, kImageAvailable = 2 };
    // Images of a required head's state; kNoImage draws nothing.
    enum QtxImage { kNoImage = -1, kHeadPresent = 0, kHeadMissing = 1, kHeadNotRequired = 2 };

    // The engine and device server bindings of an activation belong to
    // `station`, which outlives the screen; the screen picks the boards.
    TfrChooser(sqlite3* db, TOptions& options, bool fixtureMode, const TQtxDiscovery::Endpoint& endpoint,
               INetworkedControllerServices& services, TStation& station, Host host, QWidget* parent = nullptr);
    ~TfrChooser() override;

    QString GetPcbRoot() const;
    bool Activate(const std::vector<int>& types, std::function<void()> onFirstPlaced = {});
    void Deactivate() override;
    // Frees the engine binding and then the device server binding.
    void CloseEngine();
    void UpdateConnectButton();
    bool HasControllerOfType(int typeCode) const override;
    bool ActivateType(int type) override { return Activate({type}); }
    void Rescan() override { UpdateConnectButton(); }

    int ActivePcbId() const { return activeUutId_; }
    const QString& ActivePcbName() const { return activeUutName_; }
    TQtxDiscovery* Discovery() const { return discovery_; }
    QTableView* UutGrid() const { return tvUut_; }
    QTableView* QtxGrid() const { return tvQtx_; }
    TUutTableModel& UutModel() { return *uutModel_; }
    QToolButton* NavigatorTool(NavigatorButton button) const;
    bool ConnectShowsActivate() const { return connectShowsActivate_; }
    bool CanActivatePcb(int uutId);

    // Handlers.
    void OnControllersChanged();
    void tvUutNavigatorButtonsButtonClick(int button);
    void tvUutFocusedRecordChanged(int row);
    void tvUutDataControllerDetailExpanded(int row);
    void tvUutSelectionChanged();
    void tvUutCellDblClick();
    bool tvUutEditing() const { return editingAllowed_; }
    // The validation of an edited name or directory on the focused record;
    // false (with the error text) refuses the value.
    bool tvUutCol_uutPropertiesValidate(const QString& value, QString& error);
    // A name was stored on `row`: while none is active the screens show the
    // focused PCB, under the name its rows now hold.
    void NameStored(int row);
    bool tvUutCol_pathPropertiesValidate(QString& value, QString& error);
    void tvUutCol_pathPropertiesEditValueChanged(const QString& text);
    void acBrowseScriptDirExecute();
    void acExportExecute();
    void acImportExecute();
    int UutStateImage(int uutId);
    int QtxStateImage(int typeCode, bool required) const;
    // Which board each required type was given, and whether it answered.
    QLabel* HeadsGivenLabel() const { return headsGiven_; }
    QTimer& AnswerWaitTimer() { return answerWait_; }
    // From the end of the wait on, the line of each given head follows
    // whether it answers.
    void AnswerWaitExpired();
    // How long the given heads have to answer after activation.
    static constexpr int kAnswerWaitMs = 10000;

    // The name or directory being typed is checked and stored as Return
    // does, on every call: false while it is refused (its editor stays open
    // and focused) or a question about it is open.
    bool SettleTypedValue();
    // A new PCB still without a name (its name refused or never typed) is
    // taken back, as Escape takes it: no PCB is left without a name.
    void TakeBackUnnamedPcb();

    // The PCB expanded to show its test heads; -1 when none.
    int ExpandedPcbId() const { return tvQtxModel_->UutId(); }

private:
    class UutDelegate;

    QWidget* BuildNavigator();
    void DeleteFocusedPcb();
    // Tells the screens when a move took the old folder along.
    void FolderMoved(const TScriptDirectory::MoveResult& moved);
    // The name editor of the PCB "+" made has closed; `reverted` by Escape.
    void NewPcbEditorClosed(bool reverted);
    // Deletes the PCB and forgets what the screen kept of it.
    void DropPcb(int uutId);
    // While none is active: the screens show the focused PCB, or none.
    void ShowFocusedPcb();
    // Shows the required heads of one PCB (-1: none).
    void ShowHeadsOf(int uutId);
    void ConnectToggle();
    int FocusedRow() const;
    int FocusedUutId() const;
    QString DirectoryOf(int uutId);
    QString NameOf(int uutId);
    void SetConnectButton(bool showActivate, bool enabled);
    void SetEditAndDelete(bool enabled);
    void FocusRow(int row);
    void SetActivePcb(const QString& name, const QString& directory);
    void WriteActiveUut(int id);
    void ShowGivenHeads(const std::vector<int>& types, const ControllerConfiguration& configuration);
    void RenderGivenHeads();
    void MarkSilentHeads();
    void EngineStatusChanged() override;
    bool LocalPortsFree() const override;
    bool MayRefresh() override;

    sqlite3* db_;
    TOptions& options_;
    bool fixtureMode_;
    INetworkedControllerServices& services_;
    TStation& station_;
    Host host_;
    std::unique_ptr<TUutDataSource> uutSource_;
    std::unique_ptr<TQtxDataSource> qtxSource_;
    TUutTableModel* uutModel_ = nullptr;
    TQtxTableModel* tvQtxModel_ = nullptr;
    TQtxDiscovery* discovery_ = nullptr;
    UutDelegate* uutDelegate_ = nullptr;
    std::map<int, bool> canActivate_;
    // The PCB "+" made while its name is first given; -1 otherwise.
    int newUutId_ = -1;
    int activeUutId_ = -1;
    QString activeUutName_;
    bool editingAllowed_ = false;
    int editedRow_ = -1;
    bool connectShowsActivate_ = true;
    struct GivenHead {
        int type = 0;
        QString name;  // empty: no free board of the type
        QString connection;
        bool silent = false;
    };
    std::vector<GivenHead> givenHeads_;
    QTimer answerWait_;
    bool answerWaitOver_ = false;

    QTableView* tvUut_ = nullptr;
    QTableView* tvQtx_ = nullptr;
    QLabel* qtxCaption_ = nullptr;
    QLabel* headsGiven_ = nullptr;
    std::map<int, QToolButton*> navigator_;
};
