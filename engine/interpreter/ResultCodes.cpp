#include "interpreter/ResultCodes.h"

#include <algorithm>
#include <array>
#include <functional>

namespace calvex {
namespace {

constexpr int kNormalLevel = 4;
constexpr int kProminentLevel = 2;

constexpr ResultCodeInfo Row(ResultCode code, int resource, MessageForm form = MessageForm::kFixed) {
    return {code, resource, form, kNormalLevel, false, 0};
}

constexpr ResultCodeInfo Prominent(ResultCodeInfo info, bool aborts) {
    info.locationLevel = kProminentLevel;
    info.abortsRun = aborts;
    return info;
}

// Sorted by code.
constexpr std::array kCodes = std::to_array<ResultCodeInfo>({
    Row(-31, 40155),
    Row(-30, 40154),
    Row(-29, 40153),
    Row(-28, 40152),
    {-27, 40300, MessageForm::kFileOrGeneric, kNormalLevel, false, 40130},
    Row(-26, 40128),
    Row(-25, 40181),
    Prominent(Row(-24, 40126), false),
    Row(-23, 40119),
    Row(-22, 40118),
    Row(-21, 40117),
    Row(-20, 40116),
    Row(-19, 40115),
    Row(-18, 40114),
    Row(-17, 40113),
    Row(-16, 40303, MessageForm::kWithText),
    Row(-15, 40302, MessageForm::kWithText),
    Row(-14, 40301, MessageForm::kWithText),
    Row(-13, 40300, MessageForm::kWithText),
    Prominent(Row(-12, 40106), true),
    Row(-11, 40141),
    Row(-10, 40140),
    Row(-9, 40139),
    Row(-8, 40112),
    Row(-7, 40109),
    Row(-5, 40107),
    Prominent(Row(-4, 40106), true),
    Row(-3, 40105),
    Row(-2, 40104),
    Row(-1, 40103),
    Row(0, 0, MessageForm::kNone),
    Row(1, 40129),
    Row(2, 40108),
    Prominent(Row(3, 40400, MessageForm::kStatementText), false),
    Row(6, 40403),
    Row(7, 0, MessageForm::kNone),
    Row(8, 0, MessageForm::kNone),
    Row(9, 0, MessageForm::kLocationOnly),
    Row(10, 40123),
    Row(11, 40121, MessageForm::kWithText),
    Row(12, 40620),
    Row(14, 40134),
    Row(15, 40135),
    Row(16, 40136),
    Row(17, 40137),
    Row(18, 40138),
    Row(20, 44014),
    Row(21, 40145),
    Row(22, 40146),
    Row(24, 40148),
    Row(25, 40149),
    Row(26, 40150),
    Row(27, 40621, MessageForm::kWithText),
    Row(28, 40157, MessageForm::kWithText),
    Row(29, 40158, MessageForm::kWithText),
    Row(31, 40166),
    Row(32, 40167),
    Row(33, 40168),
    Row(34, 40169),
    Row(35, 40164),
    Row(38, 40178),
    Row(39, 40180, MessageForm::kWithText),
    Row(40, 40182, MessageForm::kWithText),
    Row(41, 40183, MessageForm::kWithText),
    Row(100, 40199),
    Row(200, 40170),
});

static_assert(std::ranges::adjacent_find(kCodes, std::ranges::greater_equal{}, &ResultCodeInfo::code) == kCodes.end(),
              "result codes must be sorted");

const ResultCodeInfo* Find(ResultCode code) {
    auto it = std::ranges::lower_bound(kCodes, code, {}, &ResultCodeInfo::code);
    return it != kCodes.end() && it->code == code ? &*it : nullptr;
}

}  // namespace

ResultCodeInfo LookUpResultCode(ResultCode code) {
    if (const ResultCodeInfo* row = Find(code)) return *row;
    return Row(code, 65445, MessageForm::kInternal);
}

}  // namespace calvex
