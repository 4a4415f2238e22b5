// TQtxDriver: the headless core every controller-board driver derives from.
// It holds the board's state, the command path to the board (transmit
// queue, sequence numbers, response waits), the receive buffers of the
// serial, RS485 and CAN channels and the host callback invokers. Its
// virtual operations, in the order below, are the contract between the
// engine and the drivers; what a model does not override answers
// kHwNotSupported. The window of a driver lives in a screen library and
// reads this state from the GUI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/AnswerMark.h"
#include "base/BoardStatus.h"
#include "base/CanMessage.h"
#include "base/CanQueue.h"
#include "base/CommandAnswers.h"
#include "base/DriverWindow.h"
#include "base/PacketHandler.h"
#include "base/QtxDriverCallbacks.h"
#include "base/RangeSample.h"
#include "base/Reading.h"
#include "base/ReplyMatcher.h"
#include "base/ResultCodes.h"
#include "base/RunGate.h"
#include "base/TransmitQueue.h"
#include "link/HandOver.h"
#include "link/ReceiveRing.h"
#include "platform/Event.h"
#include "platform/StallAwareDeadline.h"
#include "shared/TesterConfigEntry.h"

namespace calvex {

class PicProgrammer;
class TLPC21xxProgrammer;
class TPacketCom;
class TPacketScheduler;
class TVelPicComm;

// What a command waits for. The value is the index of its response event.
enum class TResponse : int {
    Ack = 0,        // configuration and output commands
    SwitchAck = 1,  // supply and PWM on/off, factory packets
    UartTx = 2,
    Rs485Tx = 3,
    CanTx = 4,
    SpiTx = 5,
    InputReport = 6,  // a fresh input report (set by the report decoders)
    InputReport2 = 7,
    SupplyReport = 8,
    I2c = 9,
};

enum class TWaitOutcome { TimedOut = 0, Answered = 1, Aborted = 2 };

// Why the board may have lost what it was told.
enum class TInterruption : int32_t {
    LinkLost = 1,    // the transport failed, or the board fell silent
    BoardReset = 2,  // the board's replies show that it started afresh
};

// The longest any driver waits for its board's answer. The product never
// caps (the drivers' own times hold); a test of a board that never answers
// caps it so the test takes milliseconds. Set it while no driver waits.
uint32_t& BoardWaitCapMs();

class TQtxDriver {
public:
    static constexpr int kResponseEvents = 10;
    static constexpr int kResponseSlots = 7;
    static constexpr int kUartChannels = 3;
    static constexpr uint32_t kAckTimeoutMs = 1000;
    static constexpr int kCommandTries = 3;
    // A bus transfer, or a counter's reset, goes out once: its repeat would
    // be another transfer, or zero the pulses counted since.
    static constexpr int kTransferTries = 1;
    static constexpr int kCreditCap = 30;
    static constexpr int kCreditPerPacket = 5;
    static constexpr int kProgrammerReplyTimeoutMs = 5000;

    // `callbacks` and `board` belong to the engine and outlive the driver;
    // either may be null. A light driver never gets a link or a scheduler.
    TQtxDriver(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board, bool light, bool extra);
    virtual ~TQtxDriver();
    TQtxDriver(const TQtxDriver&) = delete;
    TQtxDriver& operator=(const TQtxDriver&) = delete;

    // ---- Virtual operations, in their fixed order ----
    virtual void SetBoardType(int32_t code);
    virtual void BeginRun(int32_t startTick) {}
    virtual ThwError_t SetRunState(int32_t state) { return kHwNotSupported; }
    virtual ThwError_t ResetBoard() { return kHwNotSupported; }
    virtual void ShowManualScreen();
    virtual ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) {
        return kHwNotSupported;
    }
    virtual ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) { return kHwNotSupported; }
    virtual ThwError_t ConfigPwm(int32_t channel, int32_t hz, int32_t dutyPercent, bool wait) {
        return kHwNotSupported;
    }
    virtual ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                                    int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                                    bool wait) {
        return kHwNotSupported;
    }
    virtual ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) { return kHwNotSupported; }
    virtual ThwError_t ConfigSpi(int32_t channel, int32_t baud, int32_t clockIdle, int32_t txEdge, bool wait) {
        return kHwNotSupported;
    }
    virtual ThwError_t ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t rxThreshold,
                                   int32_t rxTimeout, int32_t eolMode, bool wait) {
        return kHwNotSupported;
    }
    virtual ThwError_t ConfigCounter(int32_t channel, int32_t mode, int32_t edge, bool wait) { return kHwNotSupported; }
    virtual ThwError_t ConfigExtIo(int32_t inputSetting, int32_t outputSetting, bool wait) { return kHwNotSupported; }
    virtual ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                        const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra) {
        return kHwNotSupported;
    }
    virtual ThwError_t SetSupply(int32_t supply, bool on, bool wait) { return kHwNotSupported; }
    virtual ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) {
        return kHwNotSupported;
    }
    virtual ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) { return kHwNotSupported; }
    virtual ThwError_t SetPwm(int32_t channel, bool on, bool wait) { return kHwNotSupported; }
    virtual ThwError_t ResetCounter(int32_t channel, bool wait) { return kHwNotSupported; }
    virtual ThwError_t I2cStart(int32_t channel, bool wait) { return kHwNotSupported; }
    virtual ThwError_t I2cStop(int32_t channel, bool wait) { return kHwNotSupported; }
    virtual ThwError_t I2cRead(int32_t channel, uint8_t* byte, bool wait) { return kHwNotSupported; }
    virtual ThwError_t I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) {
        return kHwNotSupported;
    }
    virtual ThwError_t SetUsb(int32_t port, bool on, bool wait) { return kHwNotSupported; }
    // The readings: a status beside the value, as a value may be negative.
    virtual TReading TestSupplyCurrent(int32_t supply, TSample sample) { return TReading::Failed(kHwNotSupported); }
    virtual TReading GetSupplyState(int32_t supply, TSample sample) { return TReading::Failed(kHwNotSupported); }
    virtual TReading TestDigital(int32_t input, TSample sample) { return TReading::Failed(kHwNotSupported); }
    virtual TReading TestAnalog(int32_t channel, TSample sample) { return TReading::Failed(kHwNotSupported); }
    virtual TReading TestCounter(int32_t channel, TSample sample) { return TReading::Failed(kHwNotSupported); }
    virtual int32_t GetCounterUnit(int32_t channel) { return kHwNotSupported; }
    virtual void ClearMappings() {}
    virtual ThwError_t MapDigitalOut(int32_t group, int32_t bits, const std::u16string& name) { return kHwOk; }
    virtual ThwError_t MapDigitalIn(int32_t input, const std::u16string& name) { return kHwOk; }
    virtual ThwError_t MapAnalogOut(int32_t channel, const std::u16string& name) { return kHwOk; }
    virtual ThwError_t MapAnalogIn(int32_t channel, const std::u16string& name) { return kHwOk; }
    virtual int32_t GetPollInterval() { return 1000; }
    // This tick's poll packets, one per call, then 0; the scheduler sends
    // the queued commands itself. The packet stays valid until the next call.
    virtual int32_t GetNextPacket(const uint8_t** packet);
    virtual void DispatchReply(const uint8_t* packet, int32_t length) {}
    // No reply that reached the host waits to be handled; without a link,
    // what a test hands in is handled at once. A test that holds replies
    // back says otherwise.
    virtual bool LinkDrained();
    // Whether `packet` shows that the board answers: its replies do, a
    // frame it sends unasked does not.
    virtual bool IsBoardReply(const uint8_t* packet, int32_t length) { return true; }
    virtual ThwError_t UpdateFirmware(int32_t value) { return 5; }
    virtual std::u16string GetBoardName() { return {}; }
    // The record this driver reports through: the engine's, or for a card
    // of a fixture the fixture's record of that card.
    const TQtxDriverCallbacks* ReportRecord() const { return callbacks_; }
    virtual int32_t GetAnalogInputCount() { return 0; }
    virtual int32_t GetAnalogOutputCount() { return 0; }
    virtual int32_t GetDigitalInputCount() { return 0; }
    virtual int32_t GetDigitalGroupCount() { return 0; }
    virtual int32_t GetGroupBitCount(int32_t group) { return 0; }
    virtual int32_t GetSupplyCount() { return 0; }
    virtual int32_t GetPwmCount() { return 0; }
    virtual int32_t GetCounterCount() { return 0; }
    virtual int32_t GetProgrammerPortCount() { return 0; }
    virtual int32_t GetSpiCount() { return 0; }
    virtual int32_t GetI2cCount() { return 0; }
    virtual int32_t GetRs485Count() { return 0; }
    virtual int32_t GetCanCount() { return 0; }
    virtual bool HasExpansionBoard() { return false; }
    virtual int32_t GetAnalogOutputMaxMv() { return 0; }
    virtual int32_t GetSupplyRangeMv(int32_t supply) { return 0; }
    virtual int32_t GetSupplyMinMv() { return 0; }
    virtual int32_t GetSupplyMaxMv() { return 0; }
    virtual int32_t GetSupplyMaxCurrent(int32_t supply) { return 0; }
    // The board index is the fixture's card number; the base ignores it.
    virtual int32_t GetFirmwareVersion(int32_t board) { return firmwareVersion_.load(); }
    virtual int32_t GetSerialNumber(int32_t board) { return serialNumber_.load(); }
    virtual int32_t GetBoardType(int32_t board) { return boardType_.load(); }
    virtual int32_t GetHardwareVersion(int32_t board) { return hardwareVersion_.load(); }
    virtual int32_t GetExpansionBoardId(int32_t board) { return expansionBoardId_.load(); }
    virtual uint8_t GetExpansionField(int32_t board) { return expansionField_.load(); }
    virtual bool GetBoardDetect(int32_t board) { return boardDetect_.load(); }
    virtual int32_t GetCoverState(int32_t board);
    virtual bool IsConnected(int32_t board) { return linkAlive_.load(); }
    // Factory packets: queued without waiting and with no response slot
    // armed, as only the screens send them: a slot armed from the GUI thread
    // could take the acknowledgement a script's wait is armed for.
    virtual ThwError_t CalibrateSupplyNull(int32_t supply, int32_t board);
    virtual ThwError_t CalibrateSupplyFullScale(int32_t supply, int32_t current, int32_t board);
    virtual ThwError_t SupplyCalibrationStep5(int32_t supply, int32_t board);
    virtual ThwError_t FactoryCalibrate4(int32_t channel, bool flag, int32_t value, int32_t board);
    virtual ThwError_t FactoryCalibrate5(int32_t channel, bool flag, int32_t value, int32_t board);
    virtual ThwError_t WriteSerialNumber(uint32_t serialNumber, int32_t board);
    virtual ThwError_t WriteVref(uint32_t mv, int32_t board);
    virtual int32_t GetUartBufferSize() { return 0; }
    // The last argument is a time-out in ms that the models pass on.
    virtual ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
        return kHwNotSupported;
    }
    virtual ThwError_t UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size);
    virtual ThwError_t UartFlushAll();
    virtual ThwError_t UartFlush(int32_t channel);
    virtual bool UartIsEolByte(int32_t channel, uint8_t byte) { return false; }
    virtual int32_t GetUartEolMode(int32_t channel) { return 51; }
    virtual int32_t GetRs485BufferSize() { return 0; }
    virtual ThwError_t Rs485Write(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
        return kHwNotSupported;
    }
    virtual ThwError_t Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size);
    virtual ThwError_t Rs485FlushAll();
    virtual ThwError_t Rs485Flush(int32_t channel);
    virtual bool Rs485IsEolByte(int32_t channel, uint8_t byte) { return false; }
    virtual int32_t GetRs485EolMode(int32_t channel) { return 51; }
    virtual ThwError_t CanSend(int32_t channel, const TCanMessage& message, int32_t timeoutMs) {
        return kHwNotSupported;
    }
    // Copies the oldest received message into `message`.
    virtual ThwError_t CanReceive(int32_t channel, int32_t timeoutMs, TCanMessage* message);
    virtual ThwError_t CanFlushAll();
    virtual ThwError_t CanFlush(int32_t channel);
    virtual void ClearCanStatus(int32_t channel);
    virtual int32_t GetCanStatus(int32_t channel);
    virtual ThwError_t SpiTransmit(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
        return kHwNotSupported;
    }
    // The bytes stay the driver's.
    virtual ThwError_t SpiReceive(int32_t channel, const uint8_t** bytes, int32_t* count) { return kHwNotSupported; }
    virtual void ProcessStatusPacket(const uint8_t* packet, int32_t length);

    // ---- Link and scheduler ----
    // Each opens the link once; a failed open drops the link, and later
    // opens do nothing. A successful open starts the packet scheduler.
    void OpenComLink(std::u16string_view port, int baud);
    void OpenTcpLink(std::u16string_view host, int port);
    void OpenUsbLink(std::u16string_view device, int baud);
    bool LinkOpen() const { return linkOpen_.load(); }
    bool SchedulerRunning() const;
    int32_t ReplyCredit() const { return replyCredit_.load(); }
    // Ends the scheduler after its current batch.
    void StopScheduler();
    // Ends the scheduler, then the link and its reader thread. A model
    // that opens a link calls it first in its destructor, so that no
    // thread reaches the model's dispatcher while it goes away.
    void CloseLink();
    // Sets (true) or clears the process-wide "ABORT" event.
    void Abort(bool set);
    // The engine's run starts, and ends before the board's reset: the
    // automatic serial-field packet goes out only in between (TRunGate).
    // A run starts with no answer of the unit (ForgetAnswers). A fixture
    // forwards both to its cards, which share its packet handler.
    virtual void OpenRun();
    virtual void CloseRun() { runGate_.Close(); }
    // A run, or a syntax check whose preparation runs, starts with no
    // answer of the unit: one taken in before it (in the run before, or
    // behind its end) is no answer it received.
    virtual void ForgetAnswers();
    // Whether a run is open: an automatic serial-field packet may go out.
    virtual bool RunIsOpen() { return runGate_.IsOpen(); }

    // ---- Programmer slots ----
    void ClearHexFiles();
    std::u16string GetHexFile(int32_t port) const;
    // The line at which the port's last hex load failed, 0 after a good
    // load, -1 without a programmer on the port (port 0: the boot-loader
    // programmer).
    virtual int32_t GetProgrammerState(int32_t port) const;
    // Sets up the programmer of `port` for the device `kind` ("PIC..." on
    // ports 1.., "LPC2..." on port 0); the models' ConfigProgrammer calls it.
    ThwError_t SetupProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                               const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra);
    // The key enciphered hex files are read with; empty when none is set.
    void SetHexFileKey(std::u16string key);
    // Programs the device on `port` (0 the serial LPC programmer, 1.. the PIC
    // ports) from `fileName`, or from the host's file of the port when
    // `useHostFile` and the host names one (`fileName` then becomes it).
    virtual ThwError_t Program(int32_t port, std::u16string& fileName, bool useHostFile);

    // The script's serial-field packets; the driver owns the handler.
    TPacketHandler* GetSerialFieldHandler() const { return serialFields_.get(); }
    // A fixture's cards build and accept the packets the script describes
    // to the fixture: they take its handler before they start.
    void ShareSerialFields(const TQtxDriver& owner) { serialFields_ = owner.serialFields_; }

    // ---- State for the windows and the tests ----
    int32_t StatusValue() const { return statusValue_.load(); }
    int32_t ShortPacketCount() const { return shortPackets_.load(); }
    int32_t SequenceGapCount() const { return sequenceGaps_.load(); }
    // The window's double click; a gap counted at that moment may be lost.
    void ClearSequenceGaps() { sequenceGaps_.store(0); }
    // The board's own supply in mV (status offset 20).
    int32_t BoardSupplyMv() const { return statusValue20_.load(); }
    // The status byte at offset 25 of the board information (temperature).
    int32_t StatusValue25() const { return statusValue25_.load(); }
    // 'm' 6 with its sub-command, channel, mode and 32-bit value, queued as
    // the factory operations queue it.
    ThwError_t QueueFactoryPacket(uint8_t subCommand, uint8_t channel, uint8_t mode, uint32_t value);
    int32_t LastAcknowledged() const { return lastAcknowledged_.load(); }
    size_t QueuedPackets() const { return queue_.Size(); }
    // True while a PIC programmer has the link to itself.
    bool ProgrammingBusy() const { return programmingBusy_.load(); }
    // The programmer channel; null without a link or programmer ports.
    TVelPicComm* ProgrammerChannel() const { return programmer_.get(); }
    // Attaches the window side; the driver owns it and frees it first.
    void AttachWindow(std::unique_ptr<TDriverWindow> window);
    TDriverWindow* Window() const { return window_.get(); }

    // The receive thread's entry for every checked packet of the link.
    void OnLinkPacket(const uint8_t* packet, int32_t length);
    // The scheduler or a timed-out wait found the link lost: readings from
    // before are stale and the host is told, once per loss.
    void OnLinkLost();
    // The scheduler: a packet did not go out whole (a board that took
    // nothing for the link's stall bound, a device that failed), so the
    // board lacks it. Told as the link's loss once a stall and once a run,
    // even while a loss told before the run stands: a run must not pass on
    // a stimulus the board never got. A loss this run told is not told twice.
    void OnPacketNotWritten();
    void OnPacketWritten() { unwrittenTold_.store(false); }
    // A wait for the board ended by its time-out: a board that answered
    // before and has been silent for two poll intervals of the host's
    // running is lost.
    void NoteTimedOutWait();
    // The run's verdict covers what the run sent: true once the board
    // answered a packet sent after every packet queued before the call,
    // waited for at most as long as a silent link takes to count as lost;
    // else the host is told that the link was lost (again, if that was told
    // before the call) and false. True at once for a driver that never sent
    // its board a packet.
    virtual bool ConfirmAnswered();
    // A test's check at once: false while a told loss stands (the board has
    // not answered since), naming it in this run's log if the run has not.
    // A test that ends before a write to the gone board fails must not pass.
    virtual bool ConfirmNotLost();
    // `result` of a receive wait, noting a time-out as above.
    ThwError_t AfterReceiveWait(ThwError_t result);
    // The board's name and its address, as the host's log names it.
    std::u16string HeadName();

    // Host log and progress display; the programmers report through them.
    void LogLine(std::u16string_view text, VelLogKind kind, int32_t value);
    void ReportProgress(std::u16string_view text, int32_t value, bool clear);

protected:
    // Held while an output's state changes and the packet that carries it
    // is queued: two threads setting one output (the window and the script)
    // leave the board with the state held here, never a word taken before
    // the other's change queued behind it.
    std::mutex outputLock_;

    // ---- Command path ----
    // Frames a copy of `bytes` (sequence number, checksum) and queues it.
    // Returns the sequence number, or -1 for a packet shorter than 3 bytes.
    int32_t QueuePacket(const uint8_t* bytes, size_t length);
    // A copy of `bytes` with the next sequence number and the checksum, for
    // the poll packets that are sent without queueing.
    std::vector<uint8_t> FramePacket(const uint8_t* bytes, size_t length);
    // Takes the head of the transmit queue; 0 when empty.
    int32_t DequeuePacket(std::vector<uint8_t>& packet);
    // Scheduler thread: the packet handed out last went to the link, whole
    // when `written`; a serial-field packet not written is not told sent.
    void HandedOutWritten(bool written);
    // Scheduler thread: the place of the packet handed out last among the
    // framed ones; the queued packets framed before it go out ahead of it.
    uint32_t HandedOutPlace() const { return handedOutPlace_; }
    // Takes the head of the transmit queue when it was framed before packet
    // `place`; 0 otherwise.
    int32_t DequeueFramedBefore(uint32_t place, std::vector<uint8_t>& packet);
    // Sends a command and, with `wait`, waits for its acknowledgement,
    // sending again on time-out: 0, kHwNoReply after `tries` sends,
    // kHwAborted. Without `wait` it returns 0 once queued.
    ThwError_t SendCommand(const uint8_t* bytes, size_t length, TResponse kind, bool wait, int tries = kCommandTries,
                           uint32_t timeoutMs = kAckTimeoutMs);
    // Queues a command whose acknowledgement `kind` waits for; the slot is
    // armed (ArmResponse) before the packet can reach the board.
    int32_t QueueCommand(const uint8_t* bytes, size_t length, TResponse kind);
    // Clears the response event and the "ABORT" event and marks the slot
    // waiting; QueueCommand and WaitReport call it.
    void ArmResponse(TResponse kind);
    TWaitOutcome AwaitResponse(TResponse kind, uint32_t timeoutMs);
    TWaitOutcome AwaitResponseUntil(TResponse kind, platform::StallAwareDeadline& deadline);
    // The result code of a wait: 0, -4 aborted, -1 no reply.
    static ThwError_t ResultOf(TWaitOutcome outcome);
    TWaitOutcome WaitAck(uint32_t ms) { return AwaitResponse(TResponse::Ack, ms); }
    TWaitOutcome WaitSwitchAck(uint32_t ms) { return AwaitResponse(TResponse::SwitchAck, ms); }
    // Report waits arm and wait in one go: the report is not requested. It
    // ends with a report of `kind` (of `channel`, see SignalReport) that
    // answers a packet framed after the first `framed` ones.
    TWaitOutcome WaitReport(TResponse kind, uint32_t framed, uint32_t timeoutMs, int32_t channel = 0);
    // The wait of a reading of what reports of `kind` bring: none when the
    // sample need not be fresh and the last report is recent and answers a
    // poll sent after every queued packet, else a report that answers a
    // poll framed after the call began, up to `timeoutMs` (none at all for
    // a sample at hand; a range's later bit first takes the last report
    // when it is as recent as the board's last answer). 0, kHwAborted or
    // kHwNoReply. `channel` as for SignalReport.
    ThwError_t AwaitReading(TResponse kind, TSample sample, uint32_t timeoutMs, int32_t channel = 0);
    // The inputs the digital range being read took: the models' TestDigital
    // reads every bit through it.
    TRangeSample& RangeSample() { return rangeSample_; }
    // True when a report of `kind` and `channel` came on the link as it is
    // now, less than two poll intervals ago: an older sample may no longer
    // hold.
    bool ReportRecent(TResponse kind, int32_t channel = 0);
    // True when the last report of `kind` and `channel` answers a packet
    // framed less than two poll intervals before the last one the board
    // answered: as recent as anything the link has brought.
    bool ReportAsRecentAsLastAnswer(TResponse kind, int32_t channel = 0);
    // True when the last report of `kind` and `channel` answers a packet
    // framed after the first `framed` ones (FramedCount).
    bool ReportAnswersAfter(TResponse kind, uint32_t framed, int32_t channel = 0) const;
    // The packets framed so far; the low byte is the next sequence number.
    uint32_t FramedCount() const { return framed_.load(); }
    // True when `tick` (BoardTick) is less than two poll intervals ago.
    bool Recent(uint32_t tick);
    // True when the host ran again after a stall less than two poll
    // intervals ago: the board was not asked while the host stood still.
    bool ResumedRecently();
    // ConfirmAnswered's wait: true once the board answered a packet sent
    // after the call and after every packet queued before it.
    virtual bool AwaitAnswerAfterQueued(uint32_t timeoutMs);
    // How long a live link may be silent before the scheduler calls it
    // lost, within the board wait cap.
    uint32_t LossBoundMs();
    // A wait that ran out is judged on what reached the host by then: while
    // the link holds what the receive thread has not handed over (a host
    // that stalled past the deadline), each packet it hands over wakes this
    // wait, until `done` holds, the link is drained or the loss bound (in
    // time the host ran) passes.
    void HandOverArrived(const std::function<bool()>& done);
    // HandOverArrived as a receive queue's wait calls it.
    THandOver HandOver();
    // True from the queueing of a command awaited as `kind` until its
    // acknowledgement comes or a wait for it ends.
    bool ResponsePending(TResponse kind) const { return !slots_[SlotOf(kind)].answered.load(); }

    // The models' reply handlers: a reply carrying `sequence`. Every reply
    // that carries one comes here (a report after SignalReport), as each
    // tells how far the board has answered.
    // `plain` for a plain acknowledgement, which may answer a packet that
    // awaits no reply; a report answers only one that does.
    void AcknowledgeSequence(uint8_t sequence, bool plain);
    // Receive thread: the reply being decoded carries `bytes` for the
    // command awaiting `kind`; they become that command's answer only if
    // this reply ends its wait (AcknowledgeSequence).
    void CarryAnswer(TResponse kind, const uint8_t* bytes, size_t count);
    // What the reply that ended the last wait of `kind` carried: none while
    // it waits, when that reply carried nothing, and from before the run.
    std::optional<std::vector<uint8_t>> CommandAnswer(TResponse kind) const;
    // An I2C read's or write's outcome, its transfer sent with `sent` as
    // result: without `wait`, `sent`; else the byte the reply that ended
    // its wait carried (a write's: whether the device acknowledged it),
    // kHwNoReply when it carried none.
    ThwError_t I2cReadOutcome(ThwError_t sent, bool wait, uint8_t* byte) const;
    ThwError_t I2cWriteOutcome(ThwError_t sent, bool wait, bool* acknowledged) const;
    // True when a reply carrying `sequence` answers no packet from the last
    // one the board answered on: the link held it back past later replies,
    // so it tells nothing of the board now. False before the first reply
    // and after a loss.
    bool HeldBackPastLaterReplies(uint8_t sequence);
    // True when a reply carrying `sequence` answers a packet: only then do
    // the reply handlers apply the values it carries.
    bool AnswersAPacket(uint8_t sequence);
    // Whether the board replies to `packet` (unframed, its letter first):
    // only those it always answers await a reply in the matching.
    virtual TReplyMatcher::TReplies RepliesTo(const uint8_t* /*packet*/) const {
        return TReplyMatcher::TReplies::Always;
    }
    // The models' report decoders: a report of `kind` arrived, the reply
    // to the packet numbered `sequence`. Reports of one kind that carry
    // different values each name their own `channel` (a supply report its
    // supply, 1..kReportChannels - 1), so that a reading waits for its own;
    // 0 for a kind whose every report carries every value.
    void SignalReport(TResponse kind, uint8_t sequence, int32_t channel = 0);
    // Hands `packet` out of GetNextPacket, keeping it until the next call.
    int32_t HandOut(std::vector<uint8_t> packet, const uint8_t** out);
    // The serial-field packet `build` makes (framed or not), taken out
    // through the run's gate: empty once the run ended. The packet is to be
    // handed out; the host is told it was sent only once the scheduler has
    // written it, so that what the host sends on hearing it goes out after
    // it, and the run's end waits for that write.
    std::vector<uint8_t> SerialFieldOfRun(const std::function<std::vector<uint8_t>()>& build);
    // The poll's chance for the serial-field packet on a board whose UART
    // sends it by itself (`autoMode`, TXMODE = AUTO) while a test runs: at
    // most `maxData` bytes of the handler's packet, which `logSent` logs,
    // in the board's UART packet `toUart` (channel 1), framed and handed
    // out through the run's gate. The length handed out, 0 when none goes.
    using TUartPacket = std::vector<uint8_t> (*)(uint8_t channel, const uint8_t* data, size_t count);
    using TSentLog = std::function<void(const uint8_t* data, int32_t count)>;
    int32_t AutoSerialFieldPoll(bool autoMode, int32_t maxData, TUartPacket toUart, const TSentLog& logSent,
                                const uint8_t** packet);

    // ---- Status packets (receive thread) ----
    // Older layout; short packets are dropped and counted.
    void ProcessStatus(const uint8_t* packet, int32_t length);
    // Stores a decoded status and tells the host what changed.
    void ApplyBoardStatus(const TBoardStatus& board);

    // ---- Receive buffers (writers on the receive thread) ----
    ThwError_t PutUartRx(int32_t channel, const uint8_t* bytes, size_t count);
    ThwError_t PutRs485Rx(int32_t channel, const uint8_t* bytes, size_t count);
    ThwError_t PutCanRx(int32_t channel, uint32_t identifier, const uint8_t* data, size_t length);
    // Reads of UART receive ring `ring` and of the RS485 ring for a model
    // whose script channel numbers differ from the rings': the end-of-line
    // settings of `channel` apply.
    ThwError_t ReadUartRing(int32_t ring, int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count,
                            int32_t size);
    ThwError_t ReadRs485Ring(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size);
    // A request's flush of those rings: a line a capture left unfinished
    // stays to be skipped unless its end (by `channel`'s settings) was
    // among the bytes dropped, since its rest may come after the flush.
    ThwError_t FlushUartRing(int32_t ring, int32_t channel);
    ThwError_t FlushRs485Ring(int32_t channel);
    // A run's start or a board reset: the ring starts afresh.
    ThwError_t ResetUartRing(int32_t ring);
    // The most reply credit the link can build up (kCreditCap unless set).
    void SetReplyCreditCap(int32_t cap) { creditCap_.store(cap); }

    // What a model keeps of the board's reports goes (the link was lost).
    virtual void ForgetReadings() {}
    // Supplies the board confirmed switched on. A report of one of them off
    // without a fault shows a board that lost what it was told: it was
    // reset. The models call these around their supply switches, their
    // reset and from their supply reports.
    void SupplySwitching(int32_t supply);
    void SupplyConfirmedOn(int32_t supply);
    void ForgetSuppliesOn();
    void SupplyReported(int32_t supply, bool on);
    // Tells the host that the board may have lost what it was told.
    void ReportInterruption(TInterruption what);
    void ReportInterruption(TInterruption what, std::u16string_view head);
    // The link's loss, noted as told in this run.
    void TellLoss();

    // ---- Host callback invokers ----
    // Resets the board, then reports the status value (callback 0).
    void NotifyStatus(int32_t status);
    // Reports the status value only.
    void ReportStatusChange(int32_t status);
    void NotifyBoardDetect(bool placed);
    void NotifyFirmwareInfo(int32_t boardType, int32_t hardwareVersion, int32_t firmwareVersion);
    void NotifySupplyOverload(int32_t supply, int32_t milliamperes);
    void NotifyUsbVoltageLow(int32_t fixtureCardType);
    void NotifyCanError(int32_t channel, int32_t errorBits);
    // Adds to the status GetCanStatus answers for CAN queue 1.
    void AddCanStatus(int32_t errorBits) { canStatus_.fetch_or(errorBits); }
    void ReportStatusRecord(bool linkAlive);
    void ReportStatusRecord(bool linkAlive, int32_t status, bool placed, int32_t cover, std::u16string_view name,
                            int32_t serialNumber, int32_t firmwareVersion);
    void NotifyCoverState(int32_t state);
    std::u16string GetHostHexFile(int32_t port);
    int32_t GetHostValue();
    void SignalSerialReceived();
    void SignalSerialSent();
    bool IsTestRunning();

    const TesterConfigEntry* BoardParameter() const { return board_; }
    bool ExtraFlag() const { return extra_; }
    bool CountShortPacket(int32_t length, int32_t needed);

    // Status fields: written by the receive thread, read anywhere.
    std::atomic<int32_t> firmwareVersion_{0};
    std::atomic<int32_t> serialNumber_{0};
    std::atomic<int32_t> boardType_{0};
    std::atomic<int32_t> hardwareVersion_{0};
    std::atomic<int32_t> statusValue22_{0};
    std::atomic<int32_t> statusValue_{0};
    std::atomic<uint8_t> expansionField_{255};
    std::atomic<int32_t> expansionBoardId_{0};
    std::atomic<int32_t> coverState_{0};
    std::atomic<bool> boardDetect_{false};
    std::atomic<int32_t> statusValue20_{0};
    std::atomic<int32_t> statusValue25_{0};
    std::atomic<int32_t> statusByte17_{0};
    std::atomic<int32_t> statusByte18_{0};
    std::atomic<uint8_t> statusByte19_{0};
    std::atomic<int32_t> sequenceGaps_{0};
    std::atomic<int32_t> lastAcknowledged_{0};

private:
    // The hex file a programmer port used last (empty: none); 0..2.
    void StoreHexFile(int32_t port, std::u16string name);
    friend class TPacketScheduler;

    struct ResponseSlot {
        std::atomic<uint32_t> packet{0};  // the place of the packet awaited
        std::atomic<bool> answered{true};
    };
    // A command's slot; a report's wait has none: it awaits no packet of
    // its own, and must leave a command's pending acknowledgement be.
    static constexpr int kNoSlot = -1;
    static int SlotOf(TResponse kind);
    // FramePacket with sequenceLock_ held.
    std::vector<uint8_t> FrameLocked(const uint8_t* bytes, size_t length);
    // The packet a reply carrying `sequence` answers (replies_), none for
    // one that answers no packet; the verdict's mark learns it too.
    std::optional<TReplyMatcher::TPacket> AnsweredPacket(uint8_t sequence, TReplyMatcher::TReplyKind kind);
    // The place of the packet the board answered last, none before the
    // first reply and after a loss.
    std::optional<uint32_t> LastAnsweredIndex();
    // The loss told: what the link brought before it no longer holds.
    void ForgetLink();
    // Frames and queues in one step, so that a poll framed after it finds
    // it queued and the scheduler sends it first; with `awaited` the
    // response slot is armed first.
    int32_t Enqueue(const uint8_t* bytes, size_t length, const TResponse* awaited);
    TReceiveRing* UartRing(int32_t channel);
    // A line (or a block of `size` bytes) of `ring`, `count` bytes at most;
    // the time-out bounds the whole read.
    ThwError_t ReadLine(TReceiveRing& ring, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size,
                        bool hasEolMode, std::function<bool(uint8_t)> isEol);
    template <class Open>
    void OpenLink(Open open);
    static void LinkPacket(void* context, const uint8_t* packet, int count);
    // A reply came: the link is alive and has credit, its loss untold.
    void NoteBoardAnswered();

    const TQtxDriverCallbacks* callbacks_;
    const TesterConfigEntry* board_;
    const bool light_;
    const bool extra_;
    std::unique_ptr<TDriverWindow, TDriverWindowDiscard> window_;

    platform::Event& abort_;
    platform::Event responseEvents_[kResponseEvents];
    ResponseSlot slots_[kResponseSlots];
    TCommandAnswers<kResponseSlots> answers_;

    std::mutex sequenceLock_;
    // Written under sequenceLock_: the packets framed so far, and that
    // count when the last queued packet was framed.
    std::atomic<uint32_t> framed_{0};
    std::atomic<uint32_t> queuedThrough_{0};
    // Under sequenceLock_: which packet a reply answers.
    TReplyMatcher replies_;
    TTransmitQueue queue_;
    platform::Event queued_;  // auto-reset: wakes the scheduler for a new command
    std::vector<uint8_t> handedOut_;
    // Under sequenceLock_: the place of the packet FramePacket framed last,
    // until HandOut takes it.
    std::optional<uint32_t> framedPoll_;
    uint32_t handedOutPlace_ = 0;        // scheduler thread
    bool serialFieldHandedOut_ = false;  // scheduler thread
    TRunGate runGate_;
    bool pollToggle_ = false;

    TReceiveRing uartRings_[kUartChannels];
    TReceiveRing rs485Ring_;
    TCanQueue canQueue_;
    std::atomic<int32_t> canStatus_{0};

    std::unique_ptr<TPacketCom> link_;
    std::unique_ptr<TVelPicComm> programmer_;
    std::unique_ptr<TPacketScheduler> scheduler_;
    std::atomic<bool> linkOpen_{false};
    std::atomic<bool> programmingBusy_{false};
    std::atomic<bool> linkAlive_{false};
    std::atomic<uint32_t> packetsReceived_{0};
    std::atomic<uint32_t> lastPacketTick_{0};
    std::atomic<bool> lossTold_{false};       // the loss is told; reset by a packet
    std::atomic<bool> lossToldInRun_{false};  // this run's log named a loss; reset by a run's start
    std::atomic<bool> unwrittenTold_{false};  // reset by a packet written whole and by a run's start
    platform::Event handedOver_;              // auto-reset: the receive thread handled a packet
    TRangeSample rangeSample_;                // locked by itself
    // ConfirmAnswered's mark, under sequenceLock_; `everFramed_` once any
    // packet went to the board.
    TAnswerMark answerMark_;
    bool everFramed_ = false;
    platform::Event markAnswered_{true, false};
    // When each kind of report last came (BoardTick), forgotten with the
    // link, and the packets framed up to the one it answers.
    struct ReportDate {
        std::atomic<uint32_t> tick{0};
        std::atomic<bool> known{false};
        std::atomic<uint32_t> answersThrough{0};
    };
    static constexpr int32_t kWatchedSupplies = 4;
    static constexpr int32_t kReportChannels = kWatchedSupplies + 1;
    std::array<std::array<ReportDate, kReportChannels>, kResponseEvents> reportDates_{};
    // The date of `kind`'s reports of `channel`; null for a channel out of range.
    ReportDate* DateOf(TResponse kind, int32_t channel);
    const ReportDate* DateOf(TResponse kind, int32_t channel) const;
    std::array<std::atomic<bool>, kWatchedSupplies> suppliesOn_{};  // index: supply - 1
    std::atomic<int32_t> replyCredit_{0};
    std::atomic<int32_t> creditCap_{kCreditCap};
    std::atomic<int32_t> shortPackets_{0};

    // The worker clears and programs (StoreHexFile), velGetHexFile reads on
    // the host's thread.
    mutable std::mutex hexFileLock_;
    std::u16string hexFiles_[3];
    struct ProgrammerSlot {
        std::u16string kind;
        std::unique_ptr<PicProgrammer> pic;
        int32_t loadLine = 0;
    };
    ProgrammerSlot programmerSlots_[3];
    std::unique_ptr<TLPC21xxProgrammer> lpc_;
    std::mutex runningLock_;   // the running programmer against Abort
    bool runAborted_ = false;  // under runningLock_
    PicProgrammer* runningPic_ = nullptr;
    TLPC21xxProgrammer* runningLpc_ = nullptr;
    std::atomic<int32_t> programmingResult_{0};
    std::u16string hexFileKey_;
    static void OnProgrammerEvent(int32_t port, std::u16string_view text, int32_t percent, int32_t finished,
                                  int32_t result, void* context);
    ThwError_t ProgramPic(int32_t port, std::u16string& fileName);
    ThwError_t ProgramLpc(std::u16string& fileName);
    void SetRunning(PicProgrammer* pic, TLPC21xxProgrammer* lpc);
    void DropProgrammers();
    std::shared_ptr<TPacketHandler> serialFields_;
};

}  // namespace calvex
