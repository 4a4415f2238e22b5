// A stand-in device server library for the binding's tests. It keeps a list
// of servers that a search finds, records every call as a line of text, and
// lets the test report a change or hook into an attach. The test reaches it
// through the FakeUsbServer... functions below.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "usbserver/UsbServerApi.h"

// FAKE_EXPORT gives each function C linkage and default visibility, so both the binding and the
// test can look it up by its plain name in the shared library.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One server that a search can find. FakeUsbServerAdd appends these, and the Elite... getters read
// the one at the walk position.
struct Server {
    std::string name;
    uint32_t address;
    std::string addressText;
    uint32_t mac;
    int dhcp;
    int occupiedPorts;  // bit n: port n is taken
};

// The single handle EliteOpen returns. EliteClose logs whatever handle it is given, in hex, so
// passing this value back shows as "close 0x000005EB".
constexpr UsbServerHandle kHandle = 0x5EB;

// All fake state lives here. The lock guards the log, the server list, the change callback and the
// connect hook. walk is the index of the current server during an iteration.
struct State {
    std::mutex lock;
    std::vector<Server> servers;
    std::string log;
    size_t walk = 0;
    bool open = false;
    UsbServerChangeFn callback = nullptr;
    void* context = nullptr;
    void (*connectHook)(int port, void* context) = nullptr;
    void* connectHookContext = nullptr;
};

// A function-local static, created on first use and shared by every export.
State& Fake() {
    static State state;
    return state;
}

// Every logged call ends in a newline, so the test can split FakeUsbServerLog's text into one line
// per call.
void Log(const std::string& line) {
    std::lock_guard lock(Fake().lock);
    Fake().log += line + "\n";
}

// Writes eight upper-case hex digits after "0x": 0x5EB becomes "0x000005EB" and 0xC0A80105 stays
// "0xC0A80105".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Returns nullptr once walk has passed the last server. Both iteration calls use this to report
// the end, and every getter then falls back to "" or 0.
const Server* Current() {
    State& s = Fake();
    return s.walk < s.servers.size() ? &s.servers[s.walk] : nullptr;
}

}  // namespace

// Clears the servers, the log, walk, the change callback and the connect hook. The test's SetUp
// calls it, so every test starts from an empty log.
FAKE_EXPORT void FakeUsbServerReset() {
    State& s = Fake();
    std::lock_guard lock(s.lock);
    s.servers.clear();
    s.log.clear();
    s.walk = 0;
    s.callback = nullptr;
    s.connectHook = nullptr;
}

FAKE_EXPORT void FakeUsbServerAdd(const char* name, uint32_t address, const char* addressText, uint32_t mac, int dhcp,
                                  int occupiedPorts) {
    std::lock_guard lock(Fake().lock);
    Fake().servers.push_back({name, address, addressText, mac, dhcp, occupiedPorts});
}

// The calls so far, one line each.
FAKE_EXPORT const char* FakeUsbServerLog() {
    // The log is copied into a static string so the returned pointer outlives the lock. The next
    // call overwrites it.
    static std::string copy;
    std::lock_guard lock(Fake().lock);
    copy = Fake().log;
    return copy.c_str();
}

// Reports a change the way the library would, on the caller's thread.
FAKE_EXPORT void FakeUsbServerReportChange() {
    // The callback and its context are copied under the lock and called after the lock is
    // released. std::mutex is not recursive, so a callback that calls back into the fake and logs
    // would otherwise block on this same lock.
    UsbServerChangeFn callback;
    void* context;
    {
        std::lock_guard lock(Fake().lock);
        callback = Fake().callback;
        context = Fake().context;
    }
    if (callback != nullptr) callback(context);
}

FAKE_EXPORT void FakeUsbServerSetConnectHook(void (*hook)(int port, void* context), void* context) {
    std::lock_guard lock(Fake().lock);
    Fake().connectHook = hook;
    Fake().connectHookContext = context;
}

// Logs every word of the parameter block, then both shorts and last, as one "open ..." line. The
// test compares this line with kOpen.
FAKE_EXPORT UsbServerHandle EliteOpen(const UsbServerOpenParameters* p) {
    std::string line = "open";
    for (uint32_t word : p->words) line += " " + std::to_string(word);
    line += " " + std::to_string(p->shorts[0]) + " " + std::to_string(p->shorts[1]) + " " + std::to_string(p->last);
    Log(line);
    Fake().open = true;
    return kHandle;
}

FAKE_EXPORT void EliteClose(UsbServerHandle handle) {
    Log("close " + Hex(uint32_t(handle)));
    Fake().open = false;
}

FAKE_EXPORT void EliteSetChangeCallback(UsbServerHandle, UsbServerChangeFn callback, void* context) {
    std::lock_guard lock(Fake().lock);
    Fake().callback = callback;
    Fake().context = context;
}

FAKE_EXPORT int EliteSendSearch(UsbServerHandle) {
    Log("search");
    return 1;
}

// Sets walk to the first server. Returns 1 when the list holds at least one server, else 0.
FAKE_EXPORT int EliteInitDeviceIteration(UsbServerHandle) {
    Log("walk");
    Fake().walk = 0;
    return Current() != nullptr;
}

// Advances walk by one. Returns 0 once it has passed the last server.
FAKE_EXPORT int EliteGetNextDevice(UsbServerHandle) {
    ++Fake().walk;
    return Current() != nullptr;
}

FAKE_EXPORT const char* EliteGetDeviceName(UsbServerHandle) { return Current() ? Current()->name.c_str() : ""; }
FAKE_EXPORT uint32_t EliteGetIPAddress(UsbServerHandle) { return Current() ? Current()->address : 0; }
FAKE_EXPORT const char* EliteGetCharIPAddress(UsbServerHandle) {
    return Current() ? Current()->addressText.c_str() : "";
}
FAKE_EXPORT uint32_t EliteGetMacAddress(UsbServerHandle) { return Current() ? Current()->mac : 0; }
FAKE_EXPORT int EliteGetDHCP(UsbServerHandle) { return Current() ? Current()->dhcp : 0; }

// Reads bit `port` of occupiedPorts and returns 2 when it is set, 0 when it is clear. With 0b0101,
// ports 0 and 2 give 2 and ports 1 and 3 give 0.
FAKE_EXPORT int EliteGetUsbDeviceOccupyState(UsbServerHandle, int port) {
    return Current() && (Current()->occupiedPorts >> port) & 1 ? 2 : 0;
}

FAKE_EXPORT int EliteConnectUSBDevice(UsbServerHandle, uint32_t address, uint32_t mac, int port, int r1, int r2,
                                      int r3) {
    // The three reserved values are joined without spaces, so 0, 0, 0 is logged as "000" after the
    // port.
    Log("attach " + Hex(address) + " " + Hex(mac) + " " + std::to_string(port) + " " + std::to_string(r1) +
        std::to_string(r2) + std::to_string(r3));
    // The hook is read under the lock and called after it is released, so a hook may report a
    // change, which takes the lock again.
    void (*hook)(int, void*);
    void* context;
    {
        std::lock_guard lock(Fake().lock);
        hook = Fake().connectHook;
        context = Fake().connectHookContext;
    }
    if (hook != nullptr) hook(port, context);
    return 1;
}

FAKE_EXPORT void EliteDisconnectAllUSBDevice(UsbServerHandle, int reserved, int all) {
    Log("detach " + std::to_string(reserved) + " " + std::to_string(all));
}

FAKE_EXPORT int EliteSetUpDHCP(UsbServerHandle, const char* server, uint8_t dhcp) {
    Log(std::string("dhcp ") + server + " " + std::to_string(dhcp));
    return 1;
}

FAKE_EXPORT int EliteSetUpIPAddress(UsbServerHandle, const char* server, uint32_t address) {
    Log(std::string("address ") + server + " " + Hex(address));
    return 1;
}

#ifndef FAKE_USBSERVER_WITHOUT_SUBNET
// Defining FAKE_USBSERVER_WITHOUT_SUBNET leaves this export out, giving a library in which a
// loader finds no EliteSetUpSubnet.
FAKE_EXPORT int EliteSetUpSubnet(UsbServerHandle, const char* server, uint32_t mask) {
    Log(std::string("mask ") + server + " " + Hex(mask));
    return 1;
}
#endif

FAKE_EXPORT int EliteSetUpParameter(UsbServerHandle, const char* server, uint8_t flag1, uint8_t flag2) {
    Log(std::string("parameter ") + server + " " + std::to_string(flag1) + " " + std::to_string(flag2));
    return 1;
}
