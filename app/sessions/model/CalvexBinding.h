// TCalvex: one opened engine bound to the program while a PCB is active.
// The engine calls five plain callbacks on its own threads; each copies its
// arguments into a heap record and posts "Wm_Ponquil" to a hidden window,
// whose procedure runs on the GUI thread, hands every message to the
// engine's velWndProc first and then dispatches the record: status records
// drive the lights, and every report goes to the events (the owner attaches
// the opened binding to the session controller). Freeing the binding
// closes the engine and then delivers what it reported until then, so that
// a run the close ended is logged to its end. At most one binding exists
// at a time.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "calvex/Calvex.h"
#include "platform/WindowMessage.h"
#include "sessions/model/TestEngine.h"
#include "shared/VelStatusRecord.h"
#include "station/EngineBinding.h"

class IStatusLights;
class QtMessageWindow;

// Kinds of the "Wm_Ponquil" message (wParam); lParam is the record.
enum PonquilKind : int {
    kPonquilStatus = 0,
    kPonquilLog = 1,
    kPonquilProgress = 2,
    kPonquilScriptStatus = 3,
    kPonquilFinished = 4,
};

struct LogMsg_t {
    std::u16string text;
    int kind;
    int value;
};

struct ProgressMsg_t {
    std::u16string text;
    int value;
};

struct ScriptStatusMsg_t {
    int index;
    int status;
};

struct FinishedMsg_t {
    int result;
    int count;
};

class TCalvex : public ITestEngine, public IEngineBinding {
public:
    using Events = EngineEvents;

    // `configuration` ends at the first entry with board-type code 0; the
    // binding keeps its own copy until the engine is closed, because the
    // engine reads it (and writes a probed board type back) while it runs.
    TCalvex(const TesterConfigEntry* configuration, void* ioPanel, VelDebugFn debug, Events events,
            IStatusLights* lights, bool fixture);
    ~TCalvex() override;
    TCalvex(const TCalvex&) = delete;
    TCalvex& operator=(const TCalvex&) = delete;

    // The engine handle; null when opening failed.
    VelHandle Engine() const override { return engine_; }
    platform::WindowHandle HiddenWindow() const;

    int ExecuteTests(const QString& preparation, const QString& preamble, const QString& postamble,
                     const std::vector<QString>& tests, int count, int rerunFailedOnly, int flag2) override;
    void Abort() override;
    int ExecuteMapCommands(const QString& first, const QString& second) override;
    void SetHexFile(int slot, const QString& path) override;
    void SetBoard(const QString& name, const QString& text2, const QString& text3, const QString& text4, int value1,
                  int value2, int value3) override;
    bool ControllerConnected() override;
    bool UnitPlaced() override;
    void NewInput(char16_t character) override;
    void ShowManualScreen() override;
    int GetHardwareVersion(int board) override;
    int GetFirmwareVersion(int board) override;
    QString GetSerialNumberText(int board) override;
    bool HeadConnected(int board) override;

    // State of the last status record.
    bool Connected() const override { return connected_; }
    bool Placed() const { return placed_; }
    int Cover() const { return cover_; }
    int FirmwareVersion() const { return firmwareVersion_; }
    int SerialNumber() const { return serialNumber_; }
    const QString& EngineVersion() const { return engineVersion_; }
    const QString& BoardName() const { return boardName_; }
    const std::array<bool, 3>& HeadPresent() const { return headPresent_; }

    // The callbacks handed to velOpenLight, in its argument order. They
    // touch only a new record, the hidden window and the message id; a
    // record whose post fails (no binding) is freed at once.
    static void EngineFinishedCallback(int result, int count);
    static void EngineScriptStatusCallback(int index, int status);
    static void EngineLogCallback(const char16_t* text, int kind, int value);
    static void EngineStatusCallback(int connected, int status, int placed, int cover, int serialNumber,
                                     int firmwareVersion, const char16_t* boardName, const char16_t* engineVersion);
    static void EngineProgressCallback(const char16_t* text, int value);

    // Id of the registered message "Wm_Ponquil".
    static uint32_t PonquilMessage();

private:
    void WindowProc(const platform::WindowMsg& msg);
    void Dispatch(int kind, intptr_t record);
    void StatusUpdate(const VelStatusRecord& record);
    void ShowIdleLights();

    // The engine's copy, in the engine's board-type codes; its drivers keep
    // pointers into it.
    std::vector<TesterConfigEntry> configuration_;
    VelHandle engine_ = nullptr;
    IStatusLights* lights_;
    bool closing_ = false;
    // Once a session was started the verdict light shows its verdict: a
    // head lost afterwards shows on the connected lights only.
    bool sessionStarted_ = false;
    bool connected_ = false;
    bool placed_ = false;
    int cover_ = 0;
    int firmwareVersion_ = 0;
    int serialNumber_ = -1;
    QString engineVersion_;
    QString boardName_;
    std::array<bool, 3> headPresent_{};
    Events events_;
    std::unique_ptr<QtMessageWindow> window_;
};
