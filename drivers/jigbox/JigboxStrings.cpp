/*
 * Pairs each JigboxText key with its text in one fixed entry array, wraps that array in a
 * compile-time table, and hands out that single table through JigboxStrings for every lookup.
 */
#include "jigbox/JigboxStrings.h"

namespace calvex {

namespace {

constexpr platform::TextEntry<JigboxText> kEntries[] = {
    {JigboxText::kJigboxName, "Jigbox"},
    {JigboxText::kCardType1, "Type 1"},
    {JigboxText::kCardType2, "Type 2"},
    {JigboxText::kCardType3, "Type 3"},
    {JigboxText::kTestHeadName, "Test Head"},
    {JigboxText::kCardT1, "T1"},
    {JigboxText::kCardT2, "T2"},
    {JigboxText::kCardT3, "T3"},
};

constexpr platform::TextTable<JigboxText> kTable{kEntries};

}  // namespace

const platform::TextTable<JigboxText>& JigboxStrings() { return kTable; }

}  // namespace calvex
