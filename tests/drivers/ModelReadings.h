// The readings each board model serves, against its simulated board: how
// the board is made to sample a value, and how the driver reads it. The
// tests that put one reading rule to every model share them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx80Model.h"
#include "base/QtxDriver.h"
#include "qtx50/Qtx50.h"

namespace calvex::test {

// A model's driver reporting through `c`: a lettered board, a card.
template <class Driver>
std::unique_ptr<TQtxDriver> Lettered(const TQtxDriverCallbacks* c) {
    return std::make_unique<Driver>(c, nullptr);
}
template <class CardDriver>
std::unique_ptr<TQtxDriver> Card(const TQtxDriverCallbacks* c) {
    return std::make_unique<CardDriver>(c, false, nullptr);
}

struct Reading {
    const char* what;
    std::function<void(qtxsim::SimModel&, int value)> sample;
    std::function<TReading(TQtxDriver&, TSample)> read;
};

// Two neighbouring digital inputs of one report, read as a range: how the
// board is made to sample a word on them (bit 0 the lower input), and how
// the driver reads input `bit` of the two.
struct RangeInputs {
    const char* what;
    std::function<void(qtxsim::SimModel&, uint8_t word)> sample;
    std::function<TReading(TQtxDriver&, int32_t bit, TSample)> read;
};

template <class Sim>
Sim& As(qtxsim::SimModel& board) {
    return static_cast<Sim&>(board);
}

// The lettered boards' readings: the same simulated board family.
inline std::vector<Reading> LetteredReadings(bool counters) {
    std::vector<Reading> readings = {
        {"analog input", [](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx80Model>(b).SetAnalogInput(1, v); },
         [](TQtxDriver& d, TSample sample) { return d.TestAnalog(1, sample); }},
        {"digital input", [](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx80Model>(b).SetDigitalInputs(v & 1); },
         [](TQtxDriver& d, TSample sample) { return d.TestDigital(1, sample); }},
        {"supply current", [](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx80Model>(b).SetSupply(1, v, true, false); },
         [](TQtxDriver& d, TSample sample) { return d.TestSupplyCurrent(1, sample); }},
        {"extension input",
         [](qtxsim::SimModel& b, int v) {
             As<qtxsim::Qtx80Model>(b).SetExtensionInputs({static_cast<uint8_t>(v & 1)});
         },
         [](TQtxDriver& d, TSample sample) { return d.TestDigital(d.GetDigitalInputCount() + 1, sample); }},
    };
    if (counters)
        readings.push_back({"counter", [](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx80Model>(b).SetCounter(1, v); },
                            [](TQtxDriver& d, TSample sample) { return d.TestCounter(1, sample); }});
    return readings;
}

// The lettered boards' and the QTX50's: their own inputs, and the
// extension's, which count on from them.
template <class Sim>
std::vector<RangeInputs> BoardRanges() {
    return {
        {"digital inputs", [](qtxsim::SimModel& b, uint8_t word) { As<Sim>(b).SetDigitalInputs(word); },
         [](TQtxDriver& d, int32_t bit, TSample sample) { return d.TestDigital(1 + bit, sample); }},
        {"digital inputs across a byte edge",
         [](qtxsim::SimModel& b, uint8_t word) { As<Sim>(b).SetDigitalInputs(uint32_t{word} << 7); },
         [](TQtxDriver& d, int32_t bit, TSample sample) { return d.TestDigital(8 + bit, sample); }},
        {"extension inputs", [](qtxsim::SimModel& b, uint8_t word) { As<Sim>(b).SetExtensionInputs({word}); },
         [](TQtxDriver& d, int32_t bit, TSample sample) {
             return d.TestDigital(d.GetDigitalInputCount() + 1 + bit, sample);
         }},
    };
}

// The board's last input (bit 0) and the extension's first (bit 1), read
// as one range: two kinds of report meet in it. `mainInputs`: the board's
// own inputs.
template <class Sim>
RangeInputs MainIntoExtension(int32_t mainInputs) {
    return {
        "last input into the extension",
        [mainInputs](qtxsim::SimModel& b, uint8_t word) {
            As<Sim>(b).SetDigitalInputs(uint32_t{word & 1u} << (mainInputs - 1));
            As<Sim>(b).SetExtensionInputs({static_cast<uint8_t>(word >> 1 & 1)});
        },
        [mainInputs](TQtxDriver& d, int32_t bit, TSample sample) { return d.TestDigital(mainInputs + bit, sample); }};
}

inline std::vector<RangeInputs> LetteredMixed(int32_t mainInputs) {
    return {MainIntoExtension<qtxsim::Qtx80Model>(mainInputs)};
}
inline std::vector<RangeInputs> Qtx50Mixed() { return {MainIntoExtension<qtxsim::Qtx50Model>(TQtx50::kDigitalInputs)}; }

inline std::vector<RangeInputs> CardRanges(int32_t card) {
    const int32_t first = card * 100 + 1;
    return {{"digital inputs",
             [](qtxsim::SimModel& b, uint8_t word) { As<qtxsim::CardModel>(b).SetDigitalInputs(word); },
             [first](TQtxDriver& d, int32_t bit, TSample sample) { return d.TestDigital(first + bit, sample); }}};
}

// A card numbers its inputs from card * 100 + 1.
inline std::vector<Reading> CardReadings(int32_t card) {
    const int32_t first = card * 100 + 1;
    return {
        {"analog input", [](qtxsim::SimModel& b, int v) { As<qtxsim::CardModel>(b).SetAnalogInput(0, v); },
         [first](TQtxDriver& d, TSample sample) { return d.TestAnalog(first, sample); }},
        {"digital input", [](qtxsim::SimModel& b, int v) { As<qtxsim::CardModel>(b).SetDigitalInputs(v & 1); },
         [first](TQtxDriver& d, TSample sample) { return d.TestDigital(first, sample); }},
    };
}

inline std::vector<Reading> Qtx50Readings() {
    return {
        {"analog input", [](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx50Model>(b).SetAnalogInput(1, v); },
         [](TQtxDriver& d, TSample sample) { return d.TestAnalog(1, sample); }},
        {"digital input", [](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx50Model>(b).SetDigitalInputs(v & 1); },
         [](TQtxDriver& d, TSample sample) { return d.TestDigital(1, sample); }},
        {"supply current", [](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx50Model>(b).SetSupplyCurrent(1, v); },
         [](TQtxDriver& d, TSample sample) { return d.TestSupplyCurrent(1, sample); }},
        {"extension input",
         [](qtxsim::SimModel& b, int v) {
             As<qtxsim::Qtx50Model>(b).SetExtensionInputs({static_cast<uint8_t>(v & 1)});
         },
         [](TQtxDriver& d, TSample sample) { return d.TestDigital(TQtx50::kDigitalInputs + 1, sample); }},
    };
}

}  // namespace calvex::test
