// TStation: the one owner of the station's hardware. It holds the active
// PCB (name, script directory, self-test flag), the engine binding opened
// for it, the USB device server binding of a networked controller, the
// test head taken for a firmware update or a self-test, and the firmware
// download. While a download runs the download alone holds the head and
// its port: nothing activates, takes a head, scans local ports or closes
// the program. While a test runs the engine is not closed under it: what
// would close it asks first and ends the run (`AgreeToCloseEngine`).
// Refusals are returned as values; the screens show them.
// GUI thread only (the download's end arrives as a queued call).
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controllers/usbserver/UsbServerBinding.h"
#include "station/EngineBinding.h"

class IEngineMaker;
class IStationBoards;
class IStationListener;
class IStationSession;
class TRunEndNotice;
struct TesterConfigEntry;

struct TActivePcb {
    QString name;
    QString directory;
    bool selfTest = false;
};

enum class StationState { kNothingActive, kPcbActive, kHeadTaken, kDownloadRunning };
const char* StationStateName(StationState state);

enum class StationRefusal {
    kDownloadRunning,  // the download holds the head and its port
    kHeadNotTaken,     // no board of the head's type could be activated, or its engine did not open
    kTestRunning,      // a test runs on the engine that the action would close
};
// Empty when the request was granted.
using Refusal = std::optional<StationRefusal>;

// A test head's values as the engine reports them.
struct THeadValues {
    int hardwareVersion = 0;
    int firmwareVersion = 0;  // major in the high byte
    QString serialNumber;
};

class TStation : public IUsbServerLender {
public:
    // `maker` opens the engine bindings and outlives the station.
    explicit TStation(IEngineMaker& maker);
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    void SetBoards(IStationBoards* boards) { boards_ = boards; }
    // The session that runs tests on the station's engine.
    void SetSession(IStationSession* session) { session_ = session; }
    void AddListener(IStationListener* listener);
    void RemoveListener(IStationListener* listener);

    StationState State() const;
    // Whether an action that opens a head or a port may go on now.
    Refusal MayUseHardware() const;
    bool LocalPortsFree() const { return !downloading_; }
    Refusal CanClose() const { return MayUseHardware(); }
    bool TestRunning() const;
    // What tells the end of the test running on the engine, if anything.
    const TRunEndNotice* RunEnds() const;
    // Whether the engine may be closed now (to deactivate, to take a head).
    Refusal MayCloseEngine() const;
    // Aborts the running test and returns once its end is logged.
    void EndRunningTest();

    // ---- activation (the PCB manager) ----
    // Closes what is open and opens the engine for `configuration`.
    Refusal OpenEngine(const TesterConfigEntry* configuration, std::function<void()> onFirstPlaced);
    void AttachUsbServer(std::unique_ptr<IUsbServerBinding> server);
    // The PCB the engine was opened for; the screens work on it.
    void PcbActivated(const TActivePcb& pcb);
    // Frees the engine binding, then the device server binding.
    void CloseEngine();
    // Closes the engine and tells the screens no PCB is active.
    void Deactivate();
    // The PCB the screens work on, without touching the hardware.
    void SetActivePcb(const TActivePcb& pcb);
    const TActivePcb& ActivePcb() const { return pcb_; }
    // Whether every screen lets go of the PCB named `name` (each may ask).
    bool LetGoOfPcb(const QString& name);
    // A PCB's script folder was moved on the disk: the screens follow it.
    void PcbFolderMoved(const QString& oldFolder, const QString& newFolder);
    // The controllers were scanned again: the screens update what they show.
    void ReportControllersChanged();
    bool SelfTestActive() const { return pcb_.selfTest; }
    // The self-test PCB is left (the screens keep its name).
    void EndSelfTest() { pcb_.selfTest = false; }

    // ---- test heads (the Tools screen) ----
    bool HasControllerOfType(int type) const;
    // Deactivates what is active and activates the head's type alone.
    Refusal TakeHead(int type);
    // The head's link is freed; the download holds the head from here
    // until DownloadEnded.
    void ReleaseHeadForDownload();
    void DownloadEnded();
    // The taken head is freed for the PCB manager (nothing while a
    // download holds it).
    void GiveBackHead();
    Refusal Rescan();
    bool HeadConnected(int type) const;
    THeadValues ReadHead(int type) const;
    int TakenHead() const { return takenHead_; }

    IEngineBinding* Engine() const { return engine_.get(); }
    IUsbServerBinding* UsbServer() const override { return usbServer_.get(); }

private:
    EngineEvents EventsFor(std::function<void()> onFirstPlaced);
    void EngineStatusChanged();
    void ReleaseHead();
    template <typename Call>
    void Tell(Call call);

    IEngineMaker& maker_;
    IStationBoards* boards_ = nullptr;
    IStationSession* session_ = nullptr;
    std::vector<IStationListener*> listeners_;
    TActivePcb pcb_;
    bool pcbActive_ = false;
    int takenHead_ = 0;
    bool downloading_ = false;
    std::unique_ptr<IEngineBinding> engine_;
    std::unique_ptr<IUsbServerBinding> usbServer_;
};
