// The statement forms the script editor offers and recognises: one template
// per form, grouped by command word, with the hardware it needs and its help
// topic; and the command categories that filter the command list. Constant
// data; the editor never checks a line against the engine's grammar.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

namespace FeatureMask {
inline constexpr std::uint32_t kGeneral = 0;
inline constexpr std::uint32_t kAnalogInput = 0x1;
inline constexpr std::uint32_t kAnalogOutput = 0x2;
inline constexpr std::uint32_t kDigitalInput = 0x4;
inline constexpr std::uint32_t kDigitalOutput = 0x8;
inline constexpr std::uint32_t kCanBus = 0x10;
inline constexpr std::uint32_t kRs485 = 0x80;
inline constexpr std::uint32_t kUart = 0x100;
inline constexpr std::uint32_t kPowerSupply = 0x200;
inline constexpr std::uint32_t kBoardDetection = 0x400;
inline constexpr std::uint32_t kI2c = 0x800;
// Selects every template, also the general ones.
inline constexpr std::uint32_t kAll = 0xFFFFFFFF;
}  // namespace FeatureMask

// One statement form. `flag` 1: the statement yields a value that a line may
// assign to a variable.
struct CommandDescription_t {
    std::uint32_t flag = 0;
    std::uint32_t featureMask = FeatureMask::kGeneral;
    std::int32_t helpContext = 0;
    std::string_view text;
};

// Slots of the table; the last ones are empty and take part in nothing.
inline constexpr int kTemplateSlots = 176;
const std::array<CommandDescription_t, kTemplateSlots>& CommandTemplates();

struct CommandCategory {
    std::uint32_t featureMask;
    std::string name;
};
// The 14 categories of the filter, "All" first.
const std::vector<CommandCategory>& CommandCategories();

struct CommandWord {
    std::string word;
    std::uint32_t flag;
    bool operator==(const CommandWord&) const = default;
};

// The command words whose templates share a bit with the mask (every word
// for FeatureMask::kAll), in table order, each once with the flag of its
// first selected row.
std::vector<CommandWord> CommandWords(std::uint32_t categoryMask);
// Slots whose text begins with the word (END also finds ENDIF).
std::vector<int> TemplatesOfWord(std::string_view word);

// The text up to the first blank, else up to the first ";", else the whole.
std::string_view CommandWordOf(std::string_view templateText);
// The template with each placeholder replaced by its bare name.
std::string DescriptionOf(std::string_view templateText);
// An EXPRESSION template's value follows from its 11th character on.
bool IsExpressionTemplate(std::string_view templateText);
inline constexpr std::size_t kExpressionValueStart = 10;

}  // namespace editor
