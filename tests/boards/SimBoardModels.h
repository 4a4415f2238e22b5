// The board models the board tests open through the engine on their
// simulated board, with what the engine and the simulator need of each.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx80Model.h"
#include "SimModel.h"
#include "shared/TesterConfigEntry.h"

namespace calvex::test {

struct SimBoardModel {
    const char* name;
    int32_t code;        // the engine's board type
    int32_t connection;  // the configuration entry's connection kind
    bool checksum;       // the board's packets end in their checksum byte
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
};

inline const SimBoardModel kQtx50{"QTX50", 80, ConnectionFtdiUsb, false,
                                  [] { return std::make_unique<qtxsim::Qtx50Model>(); }};
inline const SimBoardModel kQtx80{"QTX80", 1, ConnectionComPort, true,
                                  [] { return std::make_unique<qtxsim::Qtx80Model>(); }};
// The Jigbox's first card.
inline const SimBoardModel kQtx21{"QTX21", 8, ConnectionFtdiUsb, true,
                                  [] { return std::make_unique<qtxsim::CardModel>(1); }};

}  // namespace calvex::test
