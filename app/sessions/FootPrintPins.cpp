/*
 * Builds the fixed pin tables of the three test heads once and hands them out by head index. Each
 * table is a vector of PinInfo_t filled in connector order. Single pins go in through Pin, and
 * numbered runs go in through the two Add overloads, which expand a PinRun or PairRun into one
 * entry per number. HeadT1, HeadT2 and HeadT3 make the tables for heads 0, 1 and 2, with 21, 22
 * and 22 pins. HeadPins builds all three on its first call and keeps them for the life of the
 * program.
 */
#include "sessions/FootPrintPins.h"

#include <array>
#include <vector>

namespace {

// Feature bits of a pin's mask. A pin serving two features ORs them, as the combined digital
// input/output pins do, and GND carries none.
constexpr std::uint32_t kAnalogIn = 0x1;
constexpr std::uint32_t kAnalogOut = 0x2;
constexpr std::uint32_t kDigitalIn = 0x4;
constexpr std::uint32_t kDigitalOut = 0x8;
constexpr std::uint32_t kCan = 0x10;
constexpr std::uint32_t kRs485 = 0x80;
constexpr std::uint32_t kUart = 0x100;
constexpr std::uint32_t kSupply = 0x200;
constexpr std::uint32_t kBoardDetect = 0x400;
constexpr std::uint32_t kI2c = 0x800;

// A run of pins whose names differ only in a number: "<prefix><n><suffix>"
// for n = first .. first + count - 1.
struct PinRun {
    const char* prefix;
    int first;
    const char* suffix;
    int count;
    std::uint32_t mask;
    int help;
};

// A name with two numbers ("Digital Input 101 / Digital Output 102.1") is
// written as prefix + n + middle + m, with both counting up together.
struct PairRun {
    const char* prefix;
    int first;
    const char* middle;
    int secondFirst;
    int count;
    std::uint32_t mask;
    int help;
};

// Names are built as prefix, number, suffix: PinRun{"Digital Output 101.", 1, "", 4, ...} gives
// "Digital Output 101.1" to "Digital Output 101.4", all with the run's mask and help topic. A
// count of zero or less adds nothing.
void Add(std::vector<PinInfo_t>& pins, const PinRun& run) {
    for (int i = 0; i < run.count; ++i) {
        pins.push_back({run.prefix + std::to_string(run.first + i) + run.suffix, run.mask, run.help});
    }
}

// Both numbers step by one per pin: the T1 run {"Digital Input ", 101, " / Digital Output 102.",
// 1, 4} yields "Digital Input 101 / Digital Output 102.1" up to "Digital Input 104 / Digital
// Output 102.4".
void Add(std::vector<PinInfo_t>& pins, const PairRun& run) {
    for (int i = 0; i < run.count; ++i)
        pins.push_back({run.prefix + std::to_string(run.first + i) + run.middle + std::to_string(run.secondFirst + i),
                        run.mask, run.help});
}

PinInfo_t Pin(const char* name, std::uint32_t mask, int help) { return {name, mask, help}; }

std::vector<PinInfo_t> HeadT1() {
    std::vector<PinInfo_t> pins{Pin("Board Detect", kBoardDetect, 15)};
    Add(pins, PinRun{"Analog Input ", 101, "", 4, kAnalogIn, 8});
    Add(pins, PinRun{"Analog Output ", 101, "", 4, kAnalogOut, 9});
    Add(pins, PairRun{"Digital Input ", 101, " / Digital Output 102.", 1, 4, kDigitalIn | kDigitalOut, 10});
    Add(pins, PinRun{"Digital Output 101.", 1, "", 4, kDigitalOut, 11});
    pins.push_back(Pin("UART 101 TX", kUart, 13));
    pins.push_back(Pin("UART 101 RX", kUart, 13));
    pins.push_back(Pin("Supply 101", kSupply, 14));
    pins.push_back(Pin("GND", 0, 0));
    return pins;
}

std::vector<PinInfo_t> HeadT2() {
    std::vector<PinInfo_t> pins{Pin("Board Detect", kBoardDetect, 30)};
    Add(pins, PinRun{"Analog Input ", 201, "", 2, kAnalogIn, 21});
    pins.push_back(Pin("RS485 201 A", kRs485, 26));
    pins.push_back(Pin("RS485 201 B (inverting)", kRs485, 26));
    pins.push_back(Pin("CAN 201 L", kCan, 27));
    pins.push_back(Pin("CAN 201 H", kCan, 27));
    pins.push_back(Pin("I2C 201 SDA", kI2c, 28));
    pins.push_back(Pin("I2C 201 SCL", kI2c, 28));
    Add(pins, PairRun{"Digital Input ", 201, " / Digital Output 202.", 1, 4, kDigitalIn | kDigitalOut, 22});
    pins.push_back(Pin("UART 2 VCC", kUart, 25));
    Add(pins, PinRun{"Digital Output 201.", 1, "", 4, kDigitalOut, 23});
    pins.push_back(Pin("UART 201 TX", kUart, 25));
    pins.push_back(Pin("UART 201 RX", kUart, 25));
    pins.push_back(Pin("Supply 201", kSupply, 29));
    pins.push_back(Pin("GND", 0, 0));
    return pins;
}

std::vector<PinInfo_t> HeadT3() {
    std::vector<PinInfo_t> pins{Pin("Board Detect", kBoardDetect, 41)};
    Add(pins, PinRun{"Analog Output ", 301, "", 4, kAnalogOut, 37});
    // Eight pins, 301 to 308, that are analog and digital inputs at once, so each carries both
    // bits; for example "Analog Input 301 / Digital Input 301".
    Add(pins, PairRun{"Analog Input ", 301, " / Digital Input ", 301, 8, kAnalogIn | kDigitalIn, 36});
    Add(pins, PinRun{"Digital Output 301.", 1, "", 7, kDigitalOut, 39});
    pins.push_back(Pin("Supply 301", kSupply, 40));
    pins.push_back(Pin("GND", 0, 0));
    return pins;
}

}  // namespace

// The tables are built on the first call only. A head outside 0 to kTestHeadCount - 1 gets an
// empty span. A returned span stays valid, because the static tables are never rebuilt or freed.
std::span<const PinInfo_t> HeadPins(int head) {
    static const std::array<std::vector<PinInfo_t>, kTestHeadCount> kHeads{HeadT1(), HeadT2(), HeadT3()};
    if (head < 0 || head >= kTestHeadCount) return {};
    return kHeads[static_cast<size_t>(head)];
}
