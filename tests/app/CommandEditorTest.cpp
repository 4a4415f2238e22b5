/*
 * Exercises the command editor dialog through its widgets: a fixture wires the dialog to a
 * recorder of written lines, a recording help provider and a real form selector, and each test
 * opens the dialog on a script line or on a chosen form, edits grid cells or fields, clicks a
 * button and checks the recorded lines, prompts or help topics. Values are set straight on grid
 * items or widgets, and signals that only user input would raise are emitted by hand so the dialog
 * reacts as if a person typed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "FakeDesktopOpener.h"
#include "QStringPrinter.h"
#include "RecordingHelp.h"
#include "RecordingPromptService.h"
#include "Screenshot.h"
#include "TestDatabase.h"
#include "editor/CommandDescriptionSelectionForm.h"
#include "editor/CommandEditorForm.h"
#include "editor/HelpProvider.h"
#include "widgets/ClickLabel.h"

namespace {

using editor::CommandWord;

// One call of the dialog's line handler: insert is true for Add and false for Replace.
struct WrittenLine {
    bool insert;
    QString line;
    bool operator==(const WrittenLine&) const = default;
};

class CommandEditorTest : public ::testing::Test {
protected:
    CommandEditorTest() {
        // Every Add or Replace the dialog performs lands here in order, so tests compare the whole
        // vector.
        dialog.SetLineHandler([this](bool insert, const QString& line) { written.push_back({insert, line}); });
        dialog.SetHelpProvider(&help);
        dialog.SetDescriptionSelection(&selection);
    }

    QString Cell(int row, int column) const { return dialog.ParameterNameGrid->item(row, column)->text(); }
    // Column 1 holds the value and column 0 the parameter name; setting the item text fires the
    // grid's change handling, which is where refused values are reported.
    void Type(int row, const QString& value) { dialog.ParameterNameGrid->item(row, 1)->setText(value); }
    // Answers the modal selector with its first form once it shows.
    void AnswerSelector(bool ok) {
        // The selector runs modally inside OpenOnLine, so the answer is queued beforehand with a
        // zero timer and clicks the button once that modal loop processes events.
        QTimer::singleShot(0, &selection, [this, ok] { (ok ? selection.YesButton : selection.NoButton)->click(); });
    }

    // Declared before the dialog so prompts raised while it is built or used are recorded here.
    RecordingPromptService prompts;
    RecordingHelp help;
    TCommandDescriptionSelection selection;
    // The dialog keeps pointers to help and selection; as members are destroyed in reverse order,
    // the dialog goes before either of them.
    TCommandEditor dialog;
    std::vector<WrittenLine> written;
    // The full word list, passed to OpenOnLine so no word is left out by a feature mask.
    const std::vector<CommandWord> all = editor::CommandWords(editor::FeatureMask::kAll);
};

TEST_F(CommandEditorTest, LineOpensItsFormAndReplaceWritesItBack) {
    ASSERT_TRUE(dialog.OpenOnLine(QStringLiteral("SET_SUPPLY [ 1 ] = ON;"), all));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.FormCaption->text(), QStringLiteral("SET_SUPPLY"));
    // A complete line picks its matching form, and its values fill the grid row by row.
    EXPECT_EQ(dialog.CommandDescriptionCombo->currentText(), QStringLiteral("SET_SUPPLY [ Channel ] = Value;"));
    ASSERT_EQ(dialog.ParameterNameGrid->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Channel"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("ON"));
    EXPECT_TRUE(dialog.ReplaceButton->isDefault());
    EXPECT_TRUE(dialog.AssignTo->isHidden());
    dialog.ReplaceButton->click();
    // Replace writes the form back unchanged with insert false, then hides the dialog.
    EXPECT_EQ(written, (std::vector<WrittenLine>{{false, QStringLiteral("SET_SUPPLY [ 1 ] = ON;")}}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CommandEditorTest, NewCommandIsInsertedWithItsValuesAndComment) {
    // A new command opens on the given word's form by index; Add is default and the assignment
    // field is offered.
    dialog.OpenForNew({"SHOW_MESSAGE", 1});
    EXPECT_TRUE(dialog.AddButton->isDefault());
    EXPECT_TRUE(dialog.AssignTo->isEnabled());
    Type(0, QStringLiteral("Hello"));
    dialog.CommentEdit->setText(QStringLiteral("greet"));
    // setText does not emit textEdited, so the signal is raised by hand to reach the dialog's
    // handler.
    emit dialog.CommentEdit->textEdited(dialog.CommentEdit->text());
    dialog.AddButton->click();
    // The text value is quoted and the comment is appended after two slashes.
    EXPECT_EQ(written, (std::vector<WrittenLine>{{true, QStringLiteral("SHOW_MESSAGE \"Hello\"; //greet")}}));
}

TEST_F(CommandEditorTest, RefusedValueIsReportedAndNothingIsWritten) {
    dialog.OpenForNew({"SET_SUPPLY", 0});
    Type(0, QStringLiteral("1"));
    // MAYBE is neither a variable nor one of the pick-list values, so setting it raises a prompt
    // at once.
    Type(1, QStringLiteral("MAYBE"));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].title, QStringLiteral("50015"));
    EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("Unexpected parameter value type.\n'Value' must be of type:\n"
                                                      "Variable (e.g. starting with #)\n'ON' 'OFF'\n"));
    // The refused text stays in the cell; it is not reverted.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("MAYBE"));
    dialog.AddButton->click();
    // Add validates again, prompts a second time and writes nothing, leaving the dialog open.
    EXPECT_EQ(prompts.prompts.size(), 2u);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CommandEditorTest, RowsShowTheirTypesAndPickLists) {
    dialog.OpenForNew({"SET_SUPPLY", 0});
    dialog.ParameterNameGrid->setCurrentCell(1, 1);
    // The grid's tooltip follows the current cell and names the allowed types of that row.
    EXPECT_EQ(dialog.ParameterNameGrid->toolTip(),
              QStringLiteral("'Value' is of type:\nVariable (e.g. starting with #)\n'ON' 'OFF'\n"));
    auto* delegate = dialog.ParameterNameGrid->itemDelegateForColumn(1);
    const QModelIndex value = dialog.ParameterNameGrid->model()->index(1, 1);
    // The editor is parented to the grid; unique_ptr deletes it at the end of the test.
    std::unique_ptr<QWidget> editor(delegate->createEditor(dialog.ParameterNameGrid, {}, value));
    auto* pickList = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(pickList, nullptr);
    EXPECT_EQ(pickList->count(), 2);
    EXPECT_EQ(pickList->itemText(1), QStringLiteral("OFF"));
    // Row 0 has no pick list, so its editor is not a combo box.
    std::unique_ptr<QWidget> plain(delegate->createEditor(dialog.ParameterNameGrid, {}, value.siblingAtRow(0)));
    EXPECT_EQ(qobject_cast<QComboBox*>(plain.get()), nullptr);
}

TEST_F(CommandEditorTest, FormSwitchKeepsValuesAndHidesAnEmptyGrid) {
    dialog.OpenForNew({"PLAY_SOUND", 1});
    Type(0, QStringLiteral("\"a.wav\""));
    dialog.CommandDescriptionCombo->setCurrentIndex(1);
    // activated is only emitted on user choice, so it is raised by hand after setCurrentIndex.
    emit dialog.CommandDescriptionCombo->activated(1);
    ASSERT_EQ(dialog.ParameterNameGrid->rowCount(), 2);
    // The value typed under the first form carries over to the second.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("\"a.wav\""));
    emit dialog.CommandDescriptionCombo->activated(2);  // PLAY_SOUND STOP;
    // A form with no parameters hides the grid rather than showing it empty.
    EXPECT_TRUE(dialog.ParameterNameGrid->isHidden());
}

TEST_F(CommandEditorTest, UnmatchedLineAsksForTheFormAndKeepsWhatWasRead) {
    AnswerSelector(true);
    // Without the closing semicolon the line matches no form exactly, so the selector is shown;
    // its one candidate is accepted.
    ASSERT_TRUE(dialog.OpenOnLine(QStringLiteral("SET_SUPPLY [ 2 ] = OFF"), all));
    EXPECT_EQ(selection.CommandDescriptionSelectionCombo->count(), 1);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("2"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("OFF"));
    dialog.ReplaceButton->click();
    // The values read from the line are kept and the semicolon is added on write.
    EXPECT_EQ(written, (std::vector<WrittenLine>{{false, QStringLiteral("SET_SUPPLY [ 2 ] = OFF;")}}));
}

TEST_F(CommandEditorTest, CancelledSelectorOpensNothing) {
    AnswerSelector(false);
    // No on the selector makes OpenOnLine return false and leaves the dialog closed.
    EXPECT_FALSE(dialog.OpenOnLine(QStringLiteral("SET_SUPPLY [ 2 ] = OFF"), all));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CommandEditorTest, UnknownWordOpensNothing) {
    EXPECT_FALSE(dialog.OpenOnLine(QStringLiteral("FOO 1;"), all));
    EXPECT_FALSE(dialog.isVisible());
    // An empty line is refused as well, and no word is taken from it.
    EXPECT_FALSE(dialog.OpenOnLine(QString(), all));
    EXPECT_TRUE(dialog.Word().isEmpty());
}

TEST_F(CommandEditorTest, AssignmentTargetOfAValueStatement) {
    ASSERT_TRUE(dialog.OpenOnLine(QStringLiteral("#r = TEST_ANALOG [ 2 ] EXPECT #r > 3;"), all));
    EXPECT_EQ(dialog.AssignTo->text(), QStringLiteral("#r"));
    EXPECT_TRUE(dialog.AssignTo->isEnabled());
    dialog.AssignTo->setText(QStringLiteral("v"));
    // The typed name has no hash; the written line gains one, while the EXPECT clause's own
    // variable is left alone.
    emit dialog.AssignTo->textEdited(dialog.AssignTo->text());
    dialog.AddButton->click();
    EXPECT_EQ(written, (std::vector<WrittenLine>{{true, QStringLiteral("#v = TEST_ANALOG [ 2 ] EXPECT #r > 3;")}}));
}

TEST_F(CommandEditorTest, TheAssignmentFieldAndItsLabelShowOnlyForAValueStatement) {
    // Shown first because isVisible is only true when the dialog itself is shown, unlike isHidden.
    dialog.show();
    dialog.OpenForNew({"END", 0});
    EXPECT_TRUE(dialog.AssignTo->isHidden());
    EXPECT_TRUE(dialog.AssignLabel->isHidden());
    dialog.OpenForNew({"ASK", 1});
    EXPECT_TRUE(dialog.AssignTo->isVisible());
    EXPECT_TRUE(dialog.AssignLabel->isVisible());
    EXPECT_EQ(dialog.AssignLabel->text(), QStringLiteral("Assign to variable"));
}

TEST_F(CommandEditorTest, WithoutALineToWriteToNothingIsWritten) {
    dialog.OpenForNew({"END", 0});
    // Without a line to write to, both write buttons are disabled; enabling again restores Add.
    dialog.SetLineAvailable(false);
    EXPECT_FALSE(dialog.AddButton->isEnabled());
    EXPECT_FALSE(dialog.ReplaceButton->isEnabled());
    dialog.SetLineAvailable(true);
    dialog.AddButton->click();
    EXPECT_EQ(written, (std::vector<WrittenLine>{{true, QStringLiteral("END;")}}));
}

TEST_F(CommandEditorTest, HelpOpensTheCommandsTopic) {
    dialog.OpenForNew({"SET_SUPPLY", 0});
    QTest::mouseClick(dialog.Help, Qt::LeftButton);
    EXPECT_EQ(help.topics, std::vector<int>{48});
}

// A help click whose manual is not installed says so, naming the manual;
// the control (the manual is there) shows no box.
TEST_F(CommandEditorTest, HelpWithoutTheManualSaysItIsNotInstalled) {
    const TestFolder folder;
    const QString installed = QString::fromStdString((folder.Path() / "manual.chm").string());
    // Creating the empty file is enough for the manual to count as installed.
    QFile(installed).open(QIODevice::WriteOnly);
    FakeDesktopOpener opener(folder.Path(), 0);
    const struct {
        QString manual;
        size_t boxes;
    } rows[] = {{QStringLiteral("/nonexistent/Reference_manual.chm"), 1}, {installed, 0}};
    for (const auto& row : rows) {
        // Cleared on each pass so the count checks only this row's click.
        prompts.prompts.clear();
        TManualHelpProvider manual(row.manual);
        dialog.SetHelpProvider(&manual);
        dialog.OpenForNew({"SET_SUPPLY", 0});
        QTest::mouseClick(dialog.Help, Qt::LeftButton);
        ASSERT_EQ(prompts.prompts.size(), row.boxes) << row.manual.toStdString();
        if (row.boxes > 0) {
            // The box names only the file, not its folder.
            EXPECT_EQ(prompts.prompts[0].text, QStringLiteral("The manual 'Reference_manual.chm' is not installed."));
        }
    }
    // The opener has read its script before the folder goes: a run still
    // starting would fail, and its end would reach a later test's loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opener.Opened().size() == 1; }, 5000)) << "the manual was not opened";
}

TEST_F(CommandEditorTest, EnterInTheGridGoesToTheDefaultButton) {
    ASSERT_TRUE(dialog.OpenOnLine(QStringLiteral("SET_SUPPLY [ 1 ] = ON;"), all));
    dialog.activateWindow();
    dialog.ParameterNameGrid->setFocus();
    QTest::keyClick(dialog.ParameterNameGrid, Qt::Key_Return);
    // Enter in the grid moves focus to the default button, or leaves no focus widget where the
    // platform gives none, without writing the line.
    EXPECT_TRUE(dialog.ReplaceButton->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_TRUE(dialog.ReplaceButton->isDefault());
    EXPECT_TRUE(written.empty());
}

TEST_F(CommandEditorTest, CaptionDragMovesTheDialog) {
    dialog.OpenForNew({"END", 0});
    const QPoint before = dialog.pos();
    QTest::mousePress(dialog.CaptionPanel, Qt::LeftButton, {}, QPoint(5, 5));
    // The move carries LeftButton in its button state, so the panel treats it as a drag; from (5,
    // 5) to (45, 25) the dialog moves by (40, 20).
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), dialog.CaptionPanel->mapToGlobal(QPointF(45, 25)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(dialog.CaptionPanel, &move);
    QTest::mouseRelease(dialog.CaptionPanel, Qt::LeftButton, {}, QPoint(45, 25));
    EXPECT_EQ(dialog.pos() - before, QPoint(40, 20));
}

TEST_F(CommandEditorTest, Screenshot) {
    // A value statement with an assignment target and trailing comment, so the captured image
    // shows every field filled.
    ASSERT_TRUE(dialog.OpenOnLine(QStringLiteral("#r = TEST_ANALOG [ 2 ] EXPECT #r > 3; // mains rail"), all));
    SaveScreenshot(dialog, "command-editor.png");
}

}  // namespace
