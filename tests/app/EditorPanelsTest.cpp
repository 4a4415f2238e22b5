/*
 * Exercises the script search panel over a ten-line document and the command word list panel,
 * driving both with real key and mouse events. The search fixture records the current line of the
 * document each time the panel reports a find, so each test compares a list of 1-based line
 * numbers. Messages the panels raise go to the recording prompt service, and the tests read their
 * text and title. The command list fixture records each word the panel opens, so clicks, Return
 * and keys meant for the editor can be told apart.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <vector>

#include "QStringPrinter.h"
#include "RecordingPromptService.h"
#include "editor/CommandListPanel.h"
#include "editor/ScriptSearchPanel.h"
#include "widgets/ClickLabel.h"

namespace {

using editor::Recording;

// Ten lines with "set" in lines 3 and 8 only.
class SearchPanelTest : public ::testing::Test {
protected:
    SearchPanelTest() {
        document.ReplaceLines(1, {{"LOG 1;", {}}}, Recording::Replay);
        const char* rest[] = {"VAR #a;", "SET_SUPPLY [ 1 ] = ON;",  "LOG 2;", "LOG 3;", "LOG 4;",
                              "LOG 5;",  "SET_SUPPLY [ 1 ] = OFF;", "END;",   "LOG 6;"};
        editor::ScriptLines lines;
        for (const char* text : rest) lines.push_back({text, {}});
        document.InsertLines(2, lines, Recording::Replay);
        // Every find appends the document's current line, so an empty vector means that nothing
        // was found or that no search ran.
        panel.SetOnFound([this] { shown.push_back(document.CurrentLine()); });
    }
    // Starts a search the way the box's own Enter does, rather than by calling a panel method.
    void Enter(const QString& text) {
        panel.FindCombo->setCurrentText(text);
        QTest::keyClick(panel.FindCombo->lineEdit(), Qt::Key_Return);
    }

    RecordingPromptService prompts;
    editor::ScriptDocument document;
    QWidget host;
    TScriptSearchPanel panel{document, &host};
    std::vector<int> shown;
};

TEST_F(SearchPanelTest, HiddenUntilFindThenEnterAndF3Wrap) {
    EXPECT_TRUE(panel.isHidden());
    host.show();
    panel.StartFind();
    EXPECT_TRUE(panel.isVisible());
    Enter(QStringLiteral("set"));
    panel.FindAgain();
    panel.FindAgain();
    QTest::mouseClick(panel.SearchUp, Qt::LeftButton);
    EXPECT_EQ(shown, (std::vector<int>{3, 8, 3, 8}));
    EXPECT_TRUE(prompts.prompts.empty());
}

// A person types into the box Find put the focus in and presses Enter there.
TEST_F(SearchPanelTest, EnterInTheFocusedBoxSearchesFromTheFirstLine) {
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    panel.StartFind();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Return);
    // The box is still empty at the first Return, so the only prompt is the blank refusal.
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("The search string cannot be blank"));
    QTest::keyClicks(focused, QStringLiteral("set"));
    QTest::keyClick(focused, Qt::Key_Return);
    QTest::keyClick(focused, Qt::Key_Enter);
    EXPECT_EQ(shown, (std::vector<int>{3, 3})) << "each Enter starts at the first line";
    EXPECT_EQ(panel.FindCombo->count(), 1);
}

TEST_F(SearchPanelTest, FindAgainDoesNothingBeforeASearchOrAfterAFailedEnter) {
    panel.FindCombo->setCurrentText(QStringLiteral("set"));
    // No search has run yet, so Find again ignores the text in the box.
    panel.FindAgain();
    EXPECT_TRUE(shown.empty());
    Enter(QStringLiteral("absent"));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Search string 'absent' not found"));
    EXPECT_EQ(prompts.prompts[0].title, QString());
    panel.FindCombo->setCurrentText(QStringLiteral("set"));
    // A failed Enter leaves nothing for Find again to continue from.
    panel.FindAgain();
    EXPECT_TRUE(shown.empty());
}

TEST_F(SearchPanelTest, ClickThenSearchDownStartsBelowIt) {
    document.SetSearchRow(2);  // the frame's click on line 3
    panel.FindCombo->setCurrentText(QStringLiteral("set"));
    QTest::mouseClick(panel.SearchDown, Qt::LeftButton);
    EXPECT_EQ(shown, std::vector<int>{8});
}

TEST_F(SearchPanelTest, BlankTextIsRefused) {
    Enter(QString());
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("The search string cannot be blank"));
    // A refused blank text is not added to the history.
    EXPECT_EQ(panel.FindCombo->count(), 0);
}

// A text with a format directive is shown as typed.
TEST_F(SearchPanelTest, SearchTextFillsTheMessageAsText) {
    Enter(QStringLiteral("%s%n"));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    // The typed text is placed into the message as it stands, so "%s%n" appears literally.
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Search string '%s%n' not found"));
}

TEST_F(SearchPanelTest, HistoryKeepsEachTextOnceAndCaseSwitchCounts) {
    Enter(QStringLiteral("set"));
    Enter(QStringLiteral("log"));
    Enter(QStringLiteral("set"));
    // The repeated "set" does not add a third entry.
    EXPECT_EQ(panel.FindCombo->count(), 2);
    panel.CaseSensitive->setChecked(true);
    Enter(QStringLiteral("set"));
    // With case switched on, "set" no longer matches "SET_SUPPLY". That miss gives the single
    // prompt, because "log" had matched the LOG lines regardless of case.
    EXPECT_EQ(prompts.prompts.size(), 1u);
    Enter(QStringLiteral("SET"));
    EXPECT_EQ(shown.back(), 3);
}

class CommandListTest : public ::testing::Test {
protected:
    CommandListTest() {
        panel.SetOnOpenCommand([this](const editor::CommandWord& word) { opened.push_back(word); });
    }
    // Reads the item texts in row order, which is the order the filter produced them.
    QStringList Listed() const {
        QStringList words;
        for (int row = 0; row < panel.CommandListBox->count(); ++row) words << panel.CommandListBox->item(row)->text();
        return words;
    }

    TCommandListPanel panel{nullptr};
    std::vector<editor::CommandWord> opened;
};

TEST_F(CommandListTest, FilterHoldsTheFourteenCategoriesAndStartsWithAll) {
    EXPECT_EQ(panel.FilterBox->count(), 14);
    EXPECT_EQ(panel.FilterBox->currentText(), QStringLiteral("All"));
    EXPECT_EQ(panel.FilterBox->maxVisibleItems(), 12);
    // "All" starts selected and lists all 47 words.
    EXPECT_EQ(panel.CommandListBox->count(), 47);
    EXPECT_EQ(panel.CommandListBox->item(1)->data(Qt::UserRole).toUInt(), 1u);  // ASK yields a value
}

TEST_F(CommandListTest, ChoosingACategoryListsItsWords) {
    panel.FilterBox->setCurrentIndex(panel.FilterBox->findText(QStringLiteral("RS485")));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("CONFIG_RS485"), QStringLiteral("RECEIVE_RS485"),
                                     QStringLiteral("TRANSMIT_RS485")}));
    EXPECT_TRUE(panel.SelectCommandCategory(QStringLiteral("All")));
    EXPECT_EQ(Listed().size(), 47);
    EXPECT_FALSE(panel.SelectCommandCategory(QStringLiteral("Nothing")));
    EXPECT_TRUE(Listed().isEmpty()) << "an unknown category has no words";
    // An unknown name returns false, leaves the list empty and clears the filter selection to -1.
    EXPECT_EQ(panel.FilterBox->currentIndex(), -1);
}

TEST_F(CommandListTest, ClickAndEnterOpenTheWord) {
    panel.show();
    panel.SelectCommandCategory(QStringLiteral("I2C"));
    auto* list = panel.CommandListBox;
    // Clicks at the centre of the third item's rectangle, so the click opens the word under it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    list->setCurrentRow(3);
    QTest::keyClick(list, Qt::Key_Return);
    // The click opens row 2 and Return opens row 3, in that order.
    EXPECT_EQ(opened, (std::vector<editor::CommandWord>{{"I2C_READ", 1}, {"I2C_WRITE", 0}}));
}

TEST_F(CommandListTest, OtherKeysGoToTheEditor) {
    std::vector<int> keys;
    panel.SetOnOtherKey([&](QKeyEvent* key) {
        keys.push_back(key->key());
        return true;
    });
    panel.CommandListBox->setCurrentRow(0);
    QTest::keyClick(panel.CommandListBox, Qt::Key_Down);
    QTest::keyClick(panel.CommandListBox, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_Z});
    // Down is kept by the list, moving the row from 0 to 1, and never reaches the callback. Ctrl+Z
    // is passed on, and neither key opens a word.
    EXPECT_EQ(panel.CommandListBox->currentRow(), 1);
    EXPECT_TRUE(opened.empty());
}

}  // namespace
