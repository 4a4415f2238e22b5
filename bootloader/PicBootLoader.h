// A bootloader session with one target: its transport, the frame exchange
// with retries, entering boot mode and the error texts. The target
// families give the commands (TPicBootLoader8Bit, 16Bit, 32Bit).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BootTransport.h"

namespace bootloader {

// The pause after the enter-boot frames and between the probes that follow,
// while the processor restarts into its boot loader. A simulated target
// restarts at once, so its tests shorten it; set it while no session runs.
std::chrono::milliseconds& BootModePause();

class TPicBootLoader {
public:
    TPicBootLoader(int family, int address);
    virtual ~TPicBootLoader() = default;
    TPicBootLoader(const TPicBootLoader&) = delete;
    TPicBootLoader& operator=(const TPicBootLoader&) = delete;

    virtual bool IsInBootMode() = 0;
    virtual int GetDeviceId() = 0;
    virtual bool GetBoardInfo(int32_t* first, int32_t* second) = 0;
    virtual int EraseFlash(int endAddress, int startAddress) = 0;
    virtual int ProgramFlashBlock(int address, const uint8_t* image, int blocks) = 0;
    virtual int ProgramConfigBlock(int offset, const uint8_t* data, int count) = 0;
    virtual int ProgramEepromBlock(int address, const uint8_t* data, int count) = 0;
    virtual int ResetTarget() = 0;

    // Valid while the session lives.
    const char* GetLastErrorText();
    int LastError() const { return LastError_m; }
    // The reply's byte count (its checksum byte included, stored last) or
    // an error code.
    int ReceivePacket(uint8_t* buffer, int size);
    // `length` or kErrGenReadWrite.
    int SendPacket(const uint8_t* payload, int length);
    // Sends the first `length` bytes of `buffer` and reads the reply into
    // it; a time-out or a bad checksum sends again while tries remain.
    int SendGetPacket(uint8_t* buffer, int length, int size, int tries);

    // "COM..." a serial port, "VEL..." an FTDI converter, else a TCP host.
    bool OpenPort(const std::string& port, int rateOrTcpPort, int timeoutMs);
    bool EnterBootMode();
    // Ends the wait of a call running on another thread (a target that
    // reads or answers nothing) and fails every later call. Any thread.
    void Close() { closed_.Set(); }

protected:
    // A family command sent with two tries; the reply (at most `replySize`
    // bytes) lands in `reply`. The request carries its check byte, if any.
    int Exchange(std::vector<uint8_t> request, uint8_t* reply, int replySize);
    void ClearLastError() { LastError_m = 0; }

    const int Family_m;
    const int Address_m;

private:
    bool OpenSerial(const std::string& port, int baud);
    bool OpenFtdi(const std::string& port, int baud);
    bool OpenTcp(const std::string& host, int tcpPort);
    bool WriteFrame(const std::vector<uint8_t>& frame);

    std::string PortName_m;
    std::string Host_m;
    std::string TcpPort_m;
    TransportKind Transport_m = TransportKind::None;
    calvex::WakeSignal closed_;
    std::unique_ptr<TBootTransport> transport_;
    int Timeout_m = 0;
    int LastError_m = 0;
    char ErrorText_m[100] = {};
};

// Appends the command check byte: the request's bytes then sum to 0.
void AppendCheckByte(std::vector<uint8_t>& request);
// Appends the low `bytes` bytes of `value`, low byte first.
void AppendLittleEndian(std::vector<uint8_t>& request, uint32_t value, int bytes);

}  // namespace bootloader
