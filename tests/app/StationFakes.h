// Fakes beneath the station: an engine binding whose reports a test sets,
// the maker that opens it, a device server, and the boards of an activation
// (present types; activating one type opens the engine through the station).
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controllers/usbserver/UsbServerBinding.h"
#include "shared/TesterConfigEntry.h"
#include "station/EngineMaker.h"
#include "station/Station.h"
#include "station/StationBoards.h"

namespace stationfakes {

// What the fake engine reports; shared with the test, which may change it.
struct EngineReport {
    // When false, Engine returns a null handle, which the station takes as an engine that did not
    // open.
    bool opens = true;
    bool headConnected = true;
    // The values the head getters below return; tests read firmware 0x0104 and serial number
    // "1234" from them.
    THeadValues head{3, 0x0104, QStringLiteral("1234")};
};

class FakeEngine : public IEngineBinding {
public:
    // The fake keeps references, so the report and the log must outlive it. Changes a test makes
    // to the report show at once.
    FakeEngine(const EngineReport& report, std::vector<std::string>& log) : report_(report), log_(log) {}
    // Logging the destruction gives tests the order in which the engine closes relative to other
    // frees.
    ~FakeEngine() override { log_.push_back("engine closed"); }
    // Any non-null value marks an open engine; the 1 is only compared, never used as a pointer
    // here.
    VelHandle Engine() const override { return report_.opens ? reinterpret_cast<VelHandle>(1) : nullptr; }
    bool Connected() const override { return true; }
    bool HeadConnected(int) override { return report_.headConnected; }
    int GetHardwareVersion(int) override { return report_.head.hardwareVersion; }
    int GetFirmwareVersion(int) override { return report_.head.firmwareVersion; }
    QString GetSerialNumberText(int) override { return report_.head.serialNumber; }

private:
    const EngineReport& report_;
    std::vector<std::string>& log_;
};

class FakeMaker : public IEngineMaker {
public:
    std::unique_ptr<IEngineBinding> Open(const TesterConfigEntry* configuration, EngineEvents events) override {
        std::string types;
        // The configuration must end with an entry of boardType 0, where the loop stops; {8, 9,
        // 0}, for example, logs "engine opened for 8 9".
        for (const TesterConfigEntry* entry = configuration; entry->boardType != 0; ++entry)
            types += " " + std::to_string(entry->boardType);
        log.push_back("engine opened for" + types);
        // The events are kept so that a test can fire the engine's callbacks itself.
        lastEvents = std::move(events);
        // Every engine shares the maker's report and log.
        return std::make_unique<FakeEngine>(report, log);
    }

    EngineReport report;
    EngineEvents lastEvents;
    std::vector<std::string> log;
};

class FakeServer : public IUsbServerBinding {
public:
    // onFreed runs in the destructor, so a test can log the moment the station frees the server.
    explicit FakeServer(std::function<void()> onFreed) : onFreed_(std::move(onFreed)) {}
    ~FakeServer() override { onFreed_(); }
    // Every operation reports failure, because tests need only the server's lifetime.
    bool FindByName(std::u16string_view) override { return false; }
    std::u16string IpAddressText() const override { return {}; }
    bool Dhcp() const override { return false; }
    bool SetDhcp(bool) override { return false; }
    bool SetIp(std::u16string_view) override { return false; }
    bool SetSubnet(std::u16string_view) override { return false; }
    bool SetUpParameter(bool, bool) override { return false; }

private:
    std::function<void()> onFreed_;
};

// A configuration of one board of each type, ended by code 0.
inline std::vector<TesterConfigEntry> ConfigurationOf(std::initializer_list<int> types) {
    std::vector<TesterConfigEntry> entries;
    for (int type : types) {
        entries.emplace_back();
        entries.back().boardType = type;
    }
    // The entry added without a type is the end mark that FakeMaker stops at.
    entries.emplace_back();
    return entries;
}

class FakeBoards : public IStationBoards {
public:
    explicit FakeBoards(TStation& station) : station_(station) {}
    // Only the types a test puts into present count as controllers.
    bool HasControllerOfType(int type) const override { return present.count(type) > 0; }
    bool ActivateType(int type) override {
        log.push_back("activate " + std::to_string(type));
        // Activation succeeds when OpenEngine gives no refusal. The temporary configuration lives
        // only until the end of this statement, so OpenEngine may use it only during the call.
        return !station_.OpenEngine(ConfigurationOf({type}).data(), {});
    }
    void Deactivate() override {
        log.push_back("deactivate");
        // The deactivation is passed on to the station, so it also reaches the engine.
        station_.Deactivate();
    }
    // Rescan only logs; tests read the log for the order of board calls.
    void Rescan() override { log.push_back("rescan"); }

    std::set<int> present;
    std::vector<std::string> log;

private:
    TStation& station_;
};

}  // namespace stationfakes
