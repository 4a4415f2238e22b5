// The board models the board tests open through the engine on their
// simulated board, with what the engine and the simulator need of each.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "SimModel.h"
#include "shared/TesterConfigEntry.h"

namespace calvex::test {

struct SimBoardModel {
    const char* name;
    int32_t code;        // the engine's board type
    int32_t connection;  // the configuration entry's connection kind
    bool checksum;       // the board's packets end in their checksum byte
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    const char* group = "1";  // the digital group a stimulus sets
};

inline bool OverTcp(const SimBoardModel& model) { return model.connection == ConnectionNetwork; }

inline const SimBoardModel kQtx50{"QTX50", 80, ConnectionFtdiUsb, false,
                                  [] { return std::make_unique<qtxsim::Qtx50Model>(); }};
inline const SimBoardModel kQtx80{"QTX80", 1, ConnectionComPort, true,
                                  [] { return std::make_unique<qtxsim::Qtx80Model>(); }};
inline const SimBoardModel kQtx80e{"QTX80E", 5, ConnectionNetwork, true,
                                   [] { return std::make_unique<qtxsim::Qtx80eModel>(); }};
inline const SimBoardModel kQtx80u{"QTX80U", 7, ConnectionComPort, true,
                                   [] { return std::make_unique<qtxsim::Qtx80uModel>(); }};
inline const SimBoardModel kQtx60{"QTX60", 4, ConnectionComPort, true,
                                  [] { return std::make_unique<qtxsim::Qtx60Model>(); }};
// The Jigbox's first card.
inline const SimBoardModel kQtx21{
    "QTX21", 8, ConnectionFtdiUsb, true, [] { return std::make_unique<qtxsim::CardModel>(1); }, "101"};

}  // namespace calvex::test
