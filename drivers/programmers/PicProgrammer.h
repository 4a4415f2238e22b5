// PicProgrammer: programs a PIC device through one programmer port of a
// board, as packets over the board's programmer channel: select, erase,
// write EEPROM, program memory and configuration, verify.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PicMemory.h"

namespace calvex {

class TVelPicComm;

// (port, text, percent, finished, result, context); runs on the thread that
// programs.
using TPicStatusCallback = void (*)(int32_t port, std::u16string_view text, int32_t percent, int32_t finished,
                                    int32_t result, void* context);

class PicProgrammer {
public:
    enum Result : int32_t {
        kOk = 0,
        kNoReply = -1,
        kVerifyFailed = -2,
        kBadReply = -3,
        kAborted = -4,       // also: a family it cannot read the id of
        kFileNotOpened = -5,
        kBadRecord = -6,
        kNoEndRecord = -7,
        kOutsideDevice = -8,
        kNoDevice = -9,
    };
    enum Command : uint8_t {
        kReadProgram = 1,
        kWriteProgram = 2,
        kErase = 3,
        kReadEeprom = 4,
        kWriteEeprom = 5,
        kReadId = 6,
        kWriteConfig = 7,
        kEndProgramming = 8,
        kSelect = 9,
        kBlockSum = 13,
        kWriteLong = 14,
    };
    static constexpr int kNormalTimeoutMs = 2000;
    static constexpr int kLongTimeoutMs = 5000;
    static constexpr int kTries = 2;

    // `ok` is false when the device is unknown (there is no image then).
    PicProgrammer(std::string_view deviceName, TVelPicComm* channel, uint8_t flag, int32_t progMode, bool* ok,
                  uint8_t verifyMode, int32_t port, void* context, TPicStatusCallback callback);
    // The key filler of the hex cipher is given (tests).
    PicProgrammer(std::string_view deviceName, TVelPicComm* channel, uint8_t flag, int32_t progMode, bool* ok,
                  uint8_t verifyMode, int32_t port, void* context, TPicStatusCallback callback,
                  std::string keyFiller);
    ~PicProgrammer();
    PicProgrammer(const PicProgrammer&) = delete;
    PicProgrammer& operator=(const PicProgrammer&) = delete;

    // Loads the hex file (UTF-8 name): 0 or -5..-9.
    int32_t Load(const std::string& fileName, std::u16string_view key);
    int32_t ReadDeviceId(int32_t* expected, int32_t* read, int32_t* revision);
    // Runs the sequence here (its result), or with `threaded` on a worker
    // (0 at once; the status callback's final report ends it).
    int32_t Start(bool threaded);
    // Ends the exchange in progress and every later one of this run.
    void Abort();
    void ClearAbort() { aborted_.store(false); }

    void SetBlocksPerPacket(int32_t blocks) { blocksPerPacket_ = blocks; }
    void SetSupply(uint8_t supply) { supply_ = supply; }
    int32_t GetLine() const { return line_; }
    PicMemory* Memory() const { return image_.get(); }

private:
    struct Failure {
        const char* text;
        int32_t code;
    };
    int32_t Sequence();
    int32_t Fail(const char* text, int32_t code);
    void Progress(const char* text, int64_t done, int64_t total);
    void ApplyTimeout();

    // One request and its reply: the reply's length, or a channel failure;
    // kBadReply for a reply of another length or command.
    int32_t Exchange(std::vector<uint8_t> request, int32_t replyLength, std::vector<uint8_t>* reply = nullptr);
    void SendEnd();
    int32_t Select();
    int32_t ProgramEeprom();
    int32_t ProgramFlash();
    int32_t ProgramPanels();
    int32_t WriteProgramPacket(int64_t address, const std::vector<uint8_t>& data, int32_t blocks);
    int32_t VerifyEeprom();
    int32_t VerifyBySums();
    int32_t VerifyByReading();
    int32_t ProgramConfig();
    bool SixteenBit() const;

    std::unique_ptr<PicMemory> image_;
    TVelPicComm* channel_;
    TPicStatusCallback callback_;
    int32_t port_;
    uint8_t verifyMode_;
    int32_t progMode_;
    uint8_t flag_;
    void* context_;
    int32_t blocksPerPacket_ = 1;
    uint8_t supply_ = 0;
    int32_t line_ = 0;
    std::atomic<bool> aborted_{false};
    std::thread worker_;
};

}  // namespace calvex
