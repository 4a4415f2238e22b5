/*
 * Checks the map table reached through MapTable(): adding entries by name, lookup, clearing, and
 * the text for each kind code. The same table is reached from every test, so TearDown clears it
 * afterwards to keep entries from carrying over into the next test.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "values/MapTable.h"

namespace calvex {
namespace {

class MapTableTest : public testing::Test {
protected:
    void TearDown() override { MapTable().Clear(); }
};

TEST_F(MapTableTest, SecondNameFailsAndFirstStays) {
    auto first = std::make_unique<TMapEntry>(u"led", kDigitalOutput, 2, 1, 4);
    // Add takes the unique_ptr by reference: on success it takes ownership and leaves the pointer
    // null, and on a duplicate name it leaves the pointer with the caller and keeps the first
    // entry.
    EXPECT_TRUE(MapTable().Add(first));
    EXPECT_EQ(first, nullptr);
    auto second = std::make_unique<TMapEntry>(u"led", kAnalogInput, 3);
    EXPECT_FALSE(MapTable().Add(second));
    ASSERT_NE(second, nullptr);  // the caller keeps it
    const TMapEntry* found = MapTable().Find(u"led");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, kDigitalOutput);
    EXPECT_EQ(found->lastBit, 4);
}

TEST_F(MapTableTest, NamesAreCaseSensitiveAndClearEmpties) {
    auto a = std::make_unique<TMapEntry>(u"Vin", kAnalogInput, 1);
    auto b = std::make_unique<TMapEntry>(u"vin", kAnalogInput, 2);
    EXPECT_TRUE(MapTable().Add(a));
    EXPECT_TRUE(MapTable().Add(b));
    EXPECT_EQ(MapTable().Find(u"vin")->channel, 2);
    // Lookup is case sensitive, so VIN matches neither entry.
    EXPECT_EQ(MapTable().Find(u"VIN"), nullptr);
    MapTable().Clear();
    EXPECT_EQ(MapTable().Find(u"Vin"), nullptr);
    auto again = std::make_unique<TMapEntry>(u"Vin", kAnalogOutput, 1);
    EXPECT_TRUE(MapTable().Add(again));
}

TEST_F(MapTableTest, KindTexts) {
    // Codes 0 to 3 have names; any other code, negative included, gives <UNKNOWN>.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "digital input"}, {1, "digital output"}, {2, "analog input"},
        {3, "analog output"}, {4, "<UNKNOWN>"},      {-1, "<UNKNOWN>"},
    };
    for (auto [kind, text] : cases)
        EXPECT_EQ(platform::ToUtf8(TMapTable::KindText(kind)), text);
}

}  // namespace
}  // namespace calvex
