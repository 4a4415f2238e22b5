// The board-model table: each board-type code selects the model it is meant
// for, no code selects two models, and the driver made for a built model is
// that model's.
#include <gtest/gtest.h>

#include <set>

#include "host/BoardModels.h"
#include "host/DriverFactory.h"

using namespace calvex;

// Several codes can share a model (1 and 96, or 8 to 10). Any code in no row, negatives and
// `INT32_MIN` included, falls to `Dummy`.
TEST(BoardModels, EveryBoardTypeCodeSelectsItsModel) {
    struct Case {
        int32_t code;
        TBoardModel model;
    };
    const Case cases[] = {
        {1, TBoardModel::Qtx80},   {96, TBoardModel::Qtx80},        {3, TBoardModel::Qtx60},
        {4, TBoardModel::Qtx60},   {5, TBoardModel::Qtx80e},        {6, TBoardModel::Standalone},
        {7, TBoardModel::Qtx80u},  {8, TBoardModel::Jigbox},        {9, TBoardModel::Jigbox},
        {10, TBoardModel::Jigbox}, {80, TBoardModel::Qtx50},        {0, TBoardModel::Dummy},
        {2, TBoardModel::Dummy},   {11, TBoardModel::Dummy},        {79, TBoardModel::Dummy},
        {81, TBoardModel::Dummy},  {95, TBoardModel::Dummy},        {97, TBoardModel::Dummy},
        {-1, TBoardModel::Dummy},  {INT32_MIN, TBoardModel::Dummy},
    };
    // Streaming the code names the failing case.
    for (const Case& c : cases) EXPECT_EQ(c.model, ModelOfBoardType(c.code)) << c.code;
}

TEST(BoardModels, RowsAreUniqueAndNamed) {
    std::set<int32_t> codes;
    std::set<TBoardModel> models;
    for (const TBoardModelRow& row : BoardModels()) {
        EXPECT_FALSE(row.name.empty());
        EXPECT_TRUE(models.insert(row.model).second) << "model listed twice";
        // Zeros in a row's codes are left out of the duplicate check, so several rows may hold
        // them.
        for (int32_t code : row.codes)
            if (code != 0) {
                EXPECT_TRUE(codes.insert(code).second) << "code " << code << " in two rows";
            }
        // Looking a model up again must find its own row.
        EXPECT_EQ(row.model, BoardModelRow(row.model).model);
    }
    // The dummy row is last in the table.
    EXPECT_EQ(TBoardModel::Dummy, BoardModels().back().model);
    EXPECT_NE(nullptr, BoardModels().back().make) << "the dummy stands in for every model not built";
}

// Which models have a driver today; the rest run on the dummy.
TEST(BoardModels, ModelsWithoutADriverGetTheDummy) {
    // This set must follow the drivers that exist; a model missing from it is expected to map to
    // `Dummy`.
    const std::set<TBoardModel> built = {TBoardModel::Qtx80,      TBoardModel::Qtx80e, TBoardModel::Qtx80u,
                                         TBoardModel::Qtx60,      TBoardModel::Qtx50,  TBoardModel::Jigbox,
                                         TBoardModel::Standalone, TBoardModel::Dummy};
    for (const TBoardModelRow& row : BoardModels())
        EXPECT_EQ(built.contains(row.model) ? row.model : TBoardModel::Dummy, AvailableModel(row.model))
            << row.codes[0];
}
