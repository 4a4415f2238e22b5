// The main window: the tile menu that switches between the program's
// screens on detail pages, the documentation tiles, the bottom bar and the
// questions asked before the program ends. It owns the settings and the PCB
// database connection for the life of the program.
#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/AppStrings.h"
#include "base/Options.h"
#include "base/UserSettings.h"
#include "pcbs/database/SqliteDatabase.h"
#include "shell/SingleInstance.h"
#include "station/StationListener.h"

class QCloseEvent;
class QLabel;
class TProgramControllerServices;
class TQtxConfig;
class TUsbServerAttacher;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TClickLabel;
class TCalvexMaker;
class TStation;
class TFileDialogs;
class ISessionScreen;
class TfrChooser;
class TfrRunAndDebug;
class TfrTools;
class TStartUp;
class TTerminationSignals;
class TTileButton;
class TfrUserData;
struct sqlite3;

// Hears the station so that the Edit & Debug tile follows the active PCB.
class TMainScreen : public QWidget, private IStationListener {
    Q_OBJECT
public:
    // Tags of the tiles.
    enum Tag {
        kTagChooser = 100,
        kTagTest = 101,
        kTagEditor = 102,
        kTagTools = 103,
        kTagScriptLanguageDoc = 200,
        kTagReferenceManualDoc = 201,
        kTagSetUpManualDoc = 202,
        kTagUserData = 300,
    };

    // Takes over the instance lock, the settings and the database that
    // start-up opened.
    explicit TMainScreen(TStartUp& startUp, QWidget* parent = nullptr);
    ~TMainScreen() override;

    // Shows the window filling its screen's available area, also where no
    // window manager maximises it.
    void ShowAtStart();

    const QString& ProgramName() const { return programName_; }
    const QString& FileVersion() const { return fileVersion_; }
    bool FixtureMode() const { return fixtureMode_; }
    TOptions& Options() { return *options_; }
    sqlite3* Database() const { return database_->Handle(); }

    // The four screens, each shown on its tile's detail page.
    QWidget* Chooser() const;
    TfrChooser* ChooserFrame() const { return chooser_; }
    // The owner of the station's hardware.
    TStation& Station() { return *station_; }
    QWidget* RunAndDebug() const;
    TfrRunAndDebug* RunAndDebugFrame() const { return frRunAndDebug_; }
    QWidget* Tools() const;
    TfrTools* ToolsFrame() const { return tools_; }
    QWidget* UserData() const;
    TfrUserData* UserDataFrame() const { return frUserData_; }
    // A test's stand-in for what the session screen answers.
    void UseSessionScreen(ISessionScreen& screen) { sessionScreen_ = &screen; }

    void SetActivePcb(const QString& name, const QString& directory, bool selfTest);
    bool SelfTestPcbActive() const;
    void SetEditorEnabled(bool enabled);
    // Opens the detail page of a tile; tags without a page do nothing.
    void ActivateTile(int tag);
    // Asks before ending while a test runs or a script is unsaved.
    bool CanClose();

    int OpenDetailPages() const { return static_cast<int>(openPages_.size()); }
    QMargins TileIndents() const;
    // The tag of the detail page on top, 0 on the home screen.
    int ShownPage() const { return openPages_.empty() ? 0 : openPages_.back(); }
    bool LogFileLinkShown() const;
    bool Closing() const { return closing_; }

    // How the program's event loop is ended with an exit code.
    void SetExitHandler(std::function<void(int)> exit) { exit_ = std::move(exit); }

    // Handlers of the tiles and the bottom bar.
    void ActivateDetail(int tag);
    void DeactivateDetail();
    void TdlDocActivateDetail(int tag);
    void Label1Click();
    void FootPrintLabelClick();
    void LogFileLabelClick();
    void MarnoxLogoClick();
    // Ends the program when CanClose agrees: the aborted test ends and is
    // logged first, the deciphered self-test script goes.
    void CloseButtonClick();
    // The signals the program is ended with from outside (logout, shutdown,
    // its terminal gone, Ctrl+C) end it as Yes to the abort question does,
    // without a question: nobody may be there to answer. `taken` were taken
    // before the window was built.
    void EndOnTerminationSignals(std::unique_ptr<TTerminationSignals> taken);
    void EndWithoutAsking();
    // The desktop's session is ending (logout, shutdown): what was typed is
    // stored now, without a question; the end itself comes after, as a
    // signal or the close message, or the session goes on if it is cancelled.
    void StoreBeforeSessionEnd();

protected:
    // The window system's close (title bar, Alt+F4, the session's end) does
    // what Close does; the window goes only with the program.
    void closeEvent(QCloseEvent* event) override;

private:
    struct DetailPage {
        QWidget* page = nullptr;
        QVBoxLayout* content = nullptr;
    };

    QWidget* BuildTileControl();
    QWidget* BuildTileGroup(const QString& title, const std::vector<TTileButton*>& tiles);
    TTileButton* AddTile(int tag, const QString& caption, const QString& subtitle, int bgrColour);
    QWidget* BuildBottomBar();
    void BuildDetailPage(TTileButton* tile);
    void CreateScreens();
    void CreateTools();
    void RunSelfTest(const QString& headName, const QString& folder);
    void DeleteScreens();

    void PlaceScreens(int tag);
    void ShowOnPage(int tag, QWidget* screen);
    void ParkScreen(QWidget* screen);
    void ShowTopPage();
    QString CloseQuestion(AppText resource) const;
    bool AskBeforeClosing(AppText resource);
    void OpenSettingsUrl(const char* valueName);
    void DeleteSelfTestScript();
    // False while an edit is refused; its editor stays open for correction.
    bool StoreOpenEdits();
    // What every way out does once agreed: what was typed is written, the
    // deciphered self-test script goes, the event loop ends with 0.
    void EndProgram(RefusalNotice notice);
    // The Edit & Debug tile is open to every PCB but the self-test's.
    void ActivePcbChanged(const TActivePcb& pcb) override;
    void Deactivated() override;

    QString programName_;
    QString fileVersion_;
    bool fixtureMode_ = true;
    bool closing_ = false;
    std::unique_ptr<TSingleInstance> instance_;
    std::unique_ptr<TOptions> options_;
    std::unique_ptr<TSqliteDatabase> database_;
    std::function<void(int)> exit_;
    // Outlives the bindings it made, which the station holds.
    std::unique_ptr<TUsbServerAttacher> usbServers_;
    std::unique_ptr<TCalvexMaker> engineMaker_;
    std::unique_ptr<TStation> station_;
    std::unique_ptr<TFileDialogs> fileDialogs_;
    // The configuration dialog of networked controllers, for activation.
    TQtxConfig* qtxConfig_ = nullptr;
    std::unique_ptr<TProgramControllerServices> controllerServices_;

    TfrChooser* chooser_ = nullptr;
    TfrRunAndDebug* frRunAndDebug_ = nullptr;
    // What closing and the pages ask of the session screen: frRunAndDebug_
    // unless a test stands in for it.
    ISessionScreen* sessionScreen_ = nullptr;
    TfrTools* tools_ = nullptr;
    TfrUserData* frUserData_ = nullptr;

    QStackedWidget* pages_ = nullptr;
    QWidget* tileControl_ = nullptr;
    QWidget* settingsGroup_ = nullptr;
    QWidget* parentPanel_ = nullptr;
    std::map<int, TTileButton*> tiles_;
    std::map<int, DetailPage> detailPages_;
    std::vector<int> openPages_;
    TClickLabel* logFileLabel_ = nullptr;
    std::unique_ptr<TTerminationSignals> terminationSignals_;
};
