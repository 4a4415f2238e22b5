/*
 * Checks the fixed command data. A template table holds one template text per slot with its
 * feature mask, help topic and flag, and named categories carry the feature masks that filter
 * CommandWords. Words are listed once each in table order, and TemplatesOfWord finds the slots of
 * a word. ValueAccepted, TypeDescription and EnumValues read the comma-separated type codes that
 * follow ';' in a placeholder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document/CommandTemplates.h"
#include "editor/document/ParameterTypes.h"

namespace {

using namespace editor;
using Words = std::vector<std::string>;

// Keeps only the words of a listing, dropping their flags.
Words WordsOf(const std::vector<CommandWord>& listing) {
    Words words;
    for (const auto& item : listing) words.push_back(item.word);
    return words;
}

// Finds a category by its shown name; an unknown name fails the test and gives mask 0, so the
// calling test goes on.
std::uint32_t CategoryMask(const std::string& name) {
    for (const auto& category : CommandCategories())
        if (category.name == name) return category.featureMask;
    ADD_FAILURE() << "no category " << name;
    return 0;
}

Words Listing(const std::string& category) { return WordsOf(CommandWords(CategoryMask(category))); }

// Words come in table order, not alphabetical: ENDIF, ENDWHILE and ENDFOR follow END, and I2C_STOP
// comes before I2C_READ. CALIBRATE appears once, though TemplatesOfWord gives 24 slots for it.
TEST(CommandListing, AllListsEveryWordOnceInTableOrder) {
    const Words expected = {"//",
                            "ASK",
                            "CALIBRATE",
                            "CONFIG_CAN",
                            "CONFIG_DIGITAL_GROUP",
                            "CONFIG_RS485",
                            "CONFIG_SERIAL",
                            "CONFIG_SUPPLY",
                            "DISABLE_BOARDDETECT",
                            "ELIF",
                            "ELSE",
                            "ENABLE_BOARDDETECT",
                            "END",
                            "ENDIF",
                            "ENDWHILE",
                            "ENDFOR",
                            "EXPRESSION",
                            "FAIL",
                            "FOR",
                            "HIDE_MESSAGE",
                            "I2C_START",
                            "I2C_STOP",
                            "I2C_READ",
                            "I2C_WRITE",
                            "IF",
                            "LOG",
                            "MAP",
                            "PLAY_SOUND",
                            "RECEIVE_CAN",
                            "RECEIVE_SERIAL",
                            "RECEIVE_RS485",
                            "RUN",
                            "SET_ANALOG",
                            "SET_DIGITAL",
                            "SET_SUPPLY",
                            "SHOW_MESSAGE",
                            "TEST_ANALOG",
                            "TEST_DIGITAL",
                            "TEST_SUPPLYCURRENT",
                            "TEST_TIME",
                            "TRANSMIT_CAN",
                            "TRANSMIT_SERIAL",
                            "TRANSMIT_RS485",
                            "VAR",
                            "WAITMS",
                            "WAITWHILE",
                            "WHILE"};
    EXPECT_EQ(Listing("All"), expected);
}

// A word is listed under each category whose hardware one of its templates needs, so MAP appears
// under three categories.
TEST(CommandListing, CategoriesListTheWordsOfTheirHardware) {
    const struct {
        const char* category;
        Words words;
    } cases[] = {
        {"I2C", {"I2C_START", "I2C_STOP", "I2C_READ", "I2C_WRITE"}},
        {"Board detection", {"DISABLE_BOARDDETECT", "ENABLE_BOARDDETECT"}},
        {"Power supply", {"CONFIG_SUPPLY", "SET_SUPPLY", "TEST_SUPPLYCURRENT"}},
        {"Digital Input", {"MAP", "TEST_DIGITAL"}},
        {"Analog output", {"MAP", "SET_ANALOG"}},
        {"Analog input", {"CALIBRATE", "MAP", "TEST_ANALOG"}},
        {"RS485", {"CONFIG_RS485", "RECEIVE_RS485", "TRANSMIT_RS485"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Listing(c.category), c.words) << c.category;
}

// Fourteen categories run from All to UART; the mask of Test Head 2 is compared as a fixed number.
TEST(CommandListing, FourteenCategoriesWithAllFirst) {
    const auto& categories = CommandCategories();
    ASSERT_EQ(categories.size(), 14u);
    EXPECT_EQ(categories.front().name, "All");
    EXPECT_EQ(categories.back().name, "UART");
    EXPECT_EQ(CategoryMask("Test Head 2"), 0xF9Du);
}

// A listed word carries the flag of its first template slot; ASK is second in the list, and its
// first template has flag 1.
TEST(CommandListing, ListedFlagIsTheFirstSelectedRowsFlag) {
    for (const auto& item : CommandWords(FeatureMask::kAll)) {
        const auto slots = TemplatesOfWord(item.word);
        ASSERT_FALSE(slots.empty()) << item.word;
        EXPECT_EQ(item.flag, CommandTemplates()[static_cast<std::size_t>(slots.front())].flag) << item.word;
    }
    EXPECT_EQ(CommandWords(FeatureMask::kAll)[1], (CommandWord{"ASK", 1}));
}

// The table has kTemplateSlots slots; slot 168 is the last with text, and every slot after it is
// empty.
TEST(CommandTemplateTable, EmptySlotsCloseTheTable) {
    const auto& table = CommandTemplates();
    EXPECT_EQ(table[168].text, "WHILE ( %Condition;c% )");
    for (int slot = 169; slot < kTemplateSlots; ++slot) EXPECT_TRUE(table[static_cast<std::size_t>(slot)].text.empty());
}

// END gives its four templates in slot order, including ENDIF, ENDWHILE and ENDFOR. An empty word
// gives no slots, not every slot.
TEST(CommandTemplateTable, TemplatesOfAWordAreFoundByPrefix) {
    std::vector<std::string_view> end;
    for (int slot : TemplatesOfWord("END")) end.push_back(CommandTemplates()[static_cast<std::size_t>(slot)].text);
    EXPECT_EQ(end, (std::vector<std::string_view>{"END;", "ENDIF;", "ENDWHILE;", "ENDFOR;"}));
    EXPECT_EQ(TemplatesOfWord("CALIBRATE").size(), 24u);
    EXPECT_EQ(TemplatesOfWord("RUN").size(), 16u);
    EXPECT_TRUE(TemplatesOfWord("").empty());
}

// CommandWordOf keeps the text before the first blank or ';'. DescriptionOf replaces each
// %Name;codes% placeholder by its name.
TEST(CommandTemplateTable, WordsAndDescriptions) {
    EXPECT_EQ(CommandWordOf("ELSE"), "ELSE");
    EXPECT_EQ(CommandWordOf("END;"), "END");
    EXPECT_EQ(CommandWordOf("SET_SUPPLY [ %Channel;p,v,x% ] = %Value;v,e,ON,OFF%;"), "SET_SUPPLY");
    EXPECT_EQ(DescriptionOf("SET_SUPPLY [ %Channel;p,v,x% ] = %Value;v,e,ON,OFF%;"), "SET_SUPPLY [ Channel ] = Value;");
    EXPECT_EQ(DescriptionOf("VAR %VarName;v%[] = { %DefaultValues;l% };"), "VAR VarName[] = { DefaultValues };");
}

// Slots of one word can carry different masks: CALIBRATE ANALOG needs analog input while CALIBRATE
// VAR is general. Flag 1 marks a template that yields a value, such as I2C_READ, and slot 59 has
// 0.
TEST(CommandTemplateTable, MasksAndHelpTopicsOfMixedWords) {
    const auto& table = CommandTemplates();
    EXPECT_EQ(table[7].featureMask, FeatureMask::kAnalogInput);  // CALIBRATE ANALOG
    EXPECT_EQ(table[15].featureMask, FeatureMask::kGeneral);     // CALIBRATE VAR
    EXPECT_EQ(table[66].featureMask, FeatureMask::kDigitalInput);
    EXPECT_EQ(table[71].featureMask, FeatureMask::kAnalogOutput);
    EXPECT_EQ(table[99].helpContext, 112);
    EXPECT_EQ(table[58].flag, 1u);  // I2C_READ yields the byte read
    EXPECT_EQ(table[59].flag, 0u);
}

// TypeDescription gives one line per code. An 'e' code takes all later entries as its quoted
// values on a single line, and an unknown code such as q adds nothing.
TEST(ParameterTypes, TypeDescriptionIsOneLinePerCode) {
    EXPECT_EQ(TypeDescription("n,v"), "Integer\nVariable (e.g. starting with #)\n");
    EXPECT_EQ(TypeDescription("e,OK,YESNO,INPUT"), "'OK' 'YESNO' 'INPUT'\n");
    EXPECT_EQ(TypeDescription("p,v,e,ON,OFF"), "Positive integer\nVariable (e.g. starting with #)\n'ON' 'OFF'\n");
    EXPECT_EQ(TypeDescription("q"), "");
    EXPECT_EQ(EnumValues("p,v,e,ON,OFF"), (std::vector<std::string>{"ON", "OFF"}));
    EXPECT_TRUE(EnumValues("p,v").empty());
}

// Integers are 32-bit, in decimal, 0b, 0x or $ form, with blanks allowed around them. Hex up to
// 0xFFFFFFFF passes i but not n. A bare "0B" passes while "0X" and "$" do not. p starts at 1 and n
// at 0. f takes one dot with digits on both sides or an integer literal, but refuses negatives and
// 0xFFFFFFFF. m needs '$' or a dotted name, and l refuses a trailing comma or blanks. A list of
// codes passes when any code accepts.
TEST(ParameterTypes, ValueChecks) {
    const struct {
        const char* codes;
        const char* value;
        bool accepted;
    } cases[] = {
        {"i", "-1", true},
        {"p", "-1", false},
        {"n", "0", true},
        {"p", "0", false},
        {"p", "1", true},
        {"i", "0b101", true},
        {"i", "0B", true},
        {"i", "0b102", false},
        {"i", "$FF", true},
        {"i", "0x1f", true},
        {"i", "0X", false},
        {"i", "$", false},
        {"i", " 12 ", true},
        {"i", "12abc", false},
        {"i", "1 2", false},
        {"i", "2147483647", true},
        {"i", "2147483648", false},
        {"i", "-2147483648", true},
        {"i", "0xFFFFFFFF", true},
        {"n", "0xFFFFFFFF", false},
        {"i", "0x100000000", false},
        {"i", "99999999999999999999999", false},
        {"i", "", false},
        {"i", "-", false},
        {"f", "1.5", true},
        {"f", "-1.5", false},
        {"f", "15", true},
        {"f", "1.", false},
        {"f", ".5", false},
        {"f", "1.5.2", false},
        {"f", "$1F", true},
        {"f", "0x10", true},
        {"f", "0b101", true},
        {"f", "-3", false},
        {"f", "0xFFFFFFFF", false},
        {"m", "$OUT", true},
        {"m", "rx.data", true},
        {"m", "Tx.x", true},
        {"m", "OUT", false},
        {"v", "#a", true},
        {"v", "a", false},
        {"s", "x", true},
        {"s", "", false},
        {"l", "1, 2", true},
        {"l", "1, 2, ", false},
        {"l", "  ", false},
        {"p,v,e,ON,OFF", "on", true},
        {"p,v,e,ON,OFF", "#x", true},
        {"p,v,e,ON,OFF", "3", true},
        {"p,v,e,ON,OFF", "ONE", false},
        {"q", "anything", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueAccepted(c.codes, c.value), c.accepted) << c.codes << " " << c.value;
    // ParseScriptInteger reads the same forms: a bare "0b" is 0, '-' may come before '$', and
    // 0xFFFFFFFF reads as -1 in 32 bits.
    EXPECT_EQ(ParseScriptInteger("0b101"), 5);
    EXPECT_EQ(ParseScriptInteger("0b"), 0);
    EXPECT_EQ(ParseScriptInteger("-$10"), -16);
    EXPECT_EQ(ParseScriptInteger("0xFFFFFFFF"), -1);
}

}  // namespace
