/*
 * Tests helpers from base/Utilities: conversion between board names and codes, characters refused
 * in paths and file names, the directory check, message boxes captured through a recording prompt
 * service, and selecting an item by its text in a combo box or list widget.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <filesystem>
#include <fstream>

#include "RecordingPromptService.h"
#include "TestDatabase.h"
#include "base/Utilities.h"

TEST(BoardTypes, NamesShownForCodes) {
    // Codes without a name, negative ones included, print as "<unknown: N>"; for example, code 6
    // gives "<unknown: 6>".
    const std::pair<int, const char*> shown[] = {
        {1, "QTX80B"},       {3, "QTX50"},          {4, "QTX55"},         {5, "QTX80E"},       {7, "QTX80U"},
        {8, "QTX21"},        {9, "QTX22"},          {10, "QTX23"},        {0, "<unknown: 0>"}, {2, "<unknown: 2>"},
        {6, "<unknown: 6>"}, {80, "<unknown: 80>"}, {-1, "<unknown: -1>"}};
    for (auto [code, name] : shown) EXPECT_EQ(BoardTypeName(code), name) << code;
}

TEST(BoardTypes, NamesReadBackToCodes) {
    // Reading a name back is exact and case-sensitive, so "qtx50", a trailing space or the unknown
    // form all give 0. Codes 8, 9 and 10 each accept three spellings. "QTX60" reads as 4, while
    // "QTX55", which code 4 prints as, reads as 0.
    const std::pair<const char*, int> accepted[] = {{"QTX50", 3},
                                                    {"QTX60", 4},
                                                    {"QTX55", 0},
                                                    {"QTX80B", 1},
                                                    {"QTX80U", 7},
                                                    {"QTX80E", 5},
                                                    {"QTX21", 8},
                                                    {"Test Head T1", 8},
                                                    {"Jigbox Type 1", 8},
                                                    {"QTX22", 9},
                                                    {"Test Head T2", 9},
                                                    {"Jigbox Type 2", 9},
                                                    {"QTX23", 10},
                                                    {"Test Head T3", 10},
                                                    {"Jigbox Type 3", 10},
                                                    {"qtx50", 0},
                                                    {"", 0},
                                                    {"QTX80B ", 0},
                                                    {"<unknown: 2>", 0}};
    for (auto [name, code] : accepted) EXPECT_EQ(BoardTypeId(name), code) << name;
}

TEST(NameChecks, InvalidCharacters) {
    for (char16_t c : std::u16string(u"*?\"<>|^")) {
        EXPECT_TRUE(IsInvalidPathChar(c));
        EXPECT_TRUE(IsInvalidFileNameChar(c));
    }
    // Colon, backslash and slash are allowed in paths but refused in file names; the seven
    // characters above are refused in both.
    for (char16_t c : std::u16string(u":\\/")) {
        EXPECT_FALSE(IsInvalidPathChar(c));
        EXPECT_TRUE(IsInvalidFileNameChar(c));
    }
    // Letters, digits, dot, underscore, space, dash and a non-ASCII letter are all allowed in file
    // names.
    for (char16_t c : std::u16string(u"._ aZ9-ü")) EXPECT_FALSE(IsInvalidFileNameChar(c)) << char(c);
}

TEST(DirectoryExists, OnlyForDirectories) {
    TestFolder folder;
    const std::filesystem::path& dir = folder.Path();
    std::ofstream(dir / "file.txt") << "x";
    EXPECT_TRUE(DirectoryExists(QString::fromStdString(dir.string())));
    EXPECT_FALSE(DirectoryExists(QString::fromStdString((dir / "file.txt").string())));
    EXPECT_FALSE(DirectoryExists(QString::fromStdString((dir / "missing").string())));
    // An empty string is never reported as a directory.
    EXPECT_FALSE(DirectoryExists(QString()));
}

TEST(MessageBoxes, TitledWithTheResourceNumber) {
    RecordingPromptService prompts;
    ShowErrorMessage(AppText::kExecuteFailed, "");
    ShowInfoMessage(AppText::kPcbExported, "Done.");
    // The recorder must hold both boxes in the order they were shown.
    ASSERT_EQ(prompts.prompts.size(), 2u);
    EXPECT_EQ(prompts.prompts[0].icon, PromptService::Icon::Error);
    EXPECT_EQ(prompts.prompts[0].title, "62587");
    // An empty text argument shows the resource's own text; a non-empty one, as in the second
    // call, is shown as given.
    EXPECT_EQ(prompts.prompts[0].text, "velExecuteTest() failed");
    EXPECT_EQ(prompts.prompts[0].buttons, PromptService::Buttons::Ok);
    EXPECT_EQ(prompts.prompts[1].icon, PromptService::Icon::Information);
    EXPECT_EQ(prompts.prompts[1].title, "10260");
    EXPECT_EQ(prompts.prompts[1].text, "Done.");
}

TEST(SelectItemByText, FirstExactMatchOrNone) {
    QComboBox combo;
    combo.addItems({"QTX50", "qtx80", "QTX80", "QTX80"});
    // Matching is exact and case-sensitive, and the first match wins: "qtx80" at index 1 is
    // skipped, and index 2 is chosen over index 3.
    EXPECT_TRUE(SelectItemByText(&combo, "QTX80"));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_FALSE(SelectItemByText(&combo, "QTX8"));
    // A failed search clears the selection to -1 instead of keeping the previous one.
    EXPECT_EQ(combo.currentIndex(), -1);

    QListWidget list;
    list.addItems({"a", "b", "b"});
    // The list follows the same rules: the first "b" is at row 1, and "B" misses and clears the
    // row to -1.
    EXPECT_TRUE(SelectItemByText(&list, "b"));
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_FALSE(SelectItemByText(&list, "B"));
    EXPECT_EQ(list.currentRow(), -1);
}
