/*
 * Drives CommandEditorModel the way a command editor would. OpenOnLine matches a script line
 * against the templates of the allowed command words and returns Matched, ChooseForm or Nothing;
 * after ChooseForm, MatchChosenForm reads the values against one chosen form. The model then holds
 * the word, the selected form, the assignment target, one value per row and a trailing comment,
 * and BuildLine writes them back into a line. Further tests open new commands by word, check
 * values row by row, and call the free BuildLine directly on template text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document/CommandEditorModel.h"
#include "editor/document/CommandLine.h"

namespace {

using namespace editor;
using Values = std::vector<std::string>;

// One value per row, in row order.
Values ValuesOf(const CommandEditorModel& model) {
    Values values;
    for (const auto& row : model.Rows()) values.push_back(row.value);
    return values;
}

// SelectedForm indexes the model's list of forms, and that entry is a slot in the template table,
// whose text is the matched template.
std::string_view FormText(const CommandEditorModel& model) {
    return CommandTemplates()[static_cast<std::size_t>(model.Forms()[static_cast<std::size_t>(model.SelectedForm())])]
        .text;
}

// Built once and kept in a static, because most tests pass the full word list to OpenOnLine.
const std::vector<CommandWord>& AllWords() {
    static const auto words = CommandWords(FeatureMask::kAll);
    return words;
}

// Lines that open a form, the values read, and the line written back.
TEST(CommandLine, LinesReadAndWrittenBack) {
    // Each row shows a rule of reading. A "#r = " target is split off before matching, a lowercase
    // word still finds its form, and text after "//" becomes the comment. A FOR with ".." takes
    // the range form rather than the list form, nested parentheses stay inside a condition, and
    // "#a [2]" is written back as "#a[2]".
    const struct {
        const char* line;
        const char* word;
        const char* form;
        const char* assignTo;
        Values values;
        const char* comment;
        const char* built;
    } cases[] = {
        {"SET_SUPPLY [ 1 ] = ON;",
         "SET_SUPPLY",
         "SET_SUPPLY [ %Channel;p,v,x% ] = %Value;v,e,ON,OFF%;",
         "",
         {"1", "ON"},
         "",
         "SET_SUPPLY [ 1 ] = ON;"},
        {"#r = TEST_ANALOG [ 2 ] EXPECT #r > 3;",
         "TEST_ANALOG",
         "TEST_ANALOG [ %Channel;p,m,v,x% ] EXPECT %Condition;c%;",
         "#r",
         {"2", "#r > 3"},
         "",
         "#r = TEST_ANALOG [ 2 ] EXPECT #r > 3;"},
        {"#x = 5 + y;", "EXPRESSION", "EXPRESSION %expression;x%;", "#x", {"5 + y"}, "", "#x =  5 + y;"},
        {"  set_supply [ #ch ] = off; // check",
         "SET_SUPPLY",
         "SET_SUPPLY [ %Channel;p,v,x% ] = %Value;v,e,ON,OFF%;",
         "",
         {"#ch", "off"},
         " check",
         "SET_SUPPLY [ #ch ] = off; // check"},
        {"// note this", "//", "// %Comment;a%", "", {"note this"}, "", "// note this"},
        {"//", "//", "// %Comment;a%", "", {""}, "", "// "},
        {"FOR #i { 1, 2, 3 }",
         "FOR",
         "FOR %Variable;v% { %EnumList;l% }",
         "",
         {"#i", "1, 2, 3"},
         "",
         "FOR #i { 1, 2, 3 }"},
        {"FOR #i { 1 .. 5 }",
         "FOR",
         "FOR %Variable;v% { %StartValue;v,i% .. %EndValue;v,i% }",
         "",
         {"#i", "1", "5"},
         "",
         "FOR #i { 1 .. 5 }"},
        {"IF ( (#a + 1) > 2 )", "IF", "IF ( %Condition;c% )", "", {"(#a + 1) > 2"}, "", "IF ( (#a + 1) > 2 )"},
        {"RUN \"x.exe\" EXPECT #r = 0 ELSE ABORT;",
         "RUN",
         "RUN %CommandLine;s,v,x% EXPECT %Condition;c% ELSE %ConditionMode;e,IGNORE,CONTINUE,ABORT,ABORT_ALL%;",
         "",
         {"\"x.exe\"", "#r = 0", "ABORT"},
         "",
         "RUN \"x.exe\" EXPECT #r = 0 ELSE ABORT;"},
        {"#a [2] = I2C_READ [ 1 ];",
         "I2C_READ",
         "I2C_READ [ %Channel;p,v,x% ];",
         "#a[2]",
         {"1"},
         "",
         "#a[2] = I2C_READ [ 1 ];"},
        {"SHOW_MESSAGE \"Hi\";",
         "SHOW_MESSAGE",
         "SHOW_MESSAGE %Message;s%;",
         "",
         {"\"Hi\""},
         "",
         "SHOW_MESSAGE \"Hi\";"},
        // Text after the statement that is no comment is kept.
        {"END; stray", "END", "END;", "", {}, "stray", "END; //stray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CommandEditorModel model;
        // ASSERT_EQ returns from the whole test, so a row that fails to match skips every row
        // after it.
        ASSERT_EQ(model.OpenOnLine(c.line, AllWords()), LineOpening::Matched);
        EXPECT_EQ(model.Word(), c.word);
        EXPECT_EQ(FormText(model), c.form);
        EXPECT_EQ(model.AssignTo(), c.assignTo);
        EXPECT_EQ(ValuesOf(model), c.values);
        EXPECT_EQ(model.Comment(), c.comment);
        // ReplaceMode is true after opening on a line, unlike after OpenForNew.
        EXPECT_TRUE(model.ReplaceMode());
        // The rebuilt line drops leading blanks and writes the word in upper case but keeps values
        // as typed, as the set_supply row shows.
        EXPECT_EQ(model.BuildLine(), c.built);
    }
}

// TEST_ANALOG takes an assignment target and SET_SUPPLY does not. Reopening the same model on the
// second line also clears the target left from the first.
TEST(CommandLine, AssignmentTargetOfferedOnlyForStatementsWithAValue) {
    CommandEditorModel model;
    ASSERT_EQ(model.OpenOnLine("#r = TEST_ANALOG [ 2 ];", AllWords()), LineOpening::Matched);
    EXPECT_TRUE(model.AssignEnabled());
    ASSERT_EQ(model.OpenOnLine("SET_SUPPLY [ 1 ] = ON;", AllWords()), LineOpening::Matched);
    EXPECT_FALSE(model.AssignEnabled());
    EXPECT_EQ(model.AssignTo(), "");
}

// Unknown words, a '#' target without '=', an unclosed index and blank lines open nothing; unlike
// "#x = 5 + y;" above, "x = 5;" opens nothing either.
TEST(CommandLine, LinesThatOpenNothing) {
    for (const char* line : {"", "   ", "FOO 1;", "#y 5;", "x = 5;", "#y [ 1 ;", "#"}) {
        CommandEditorModel model;
        EXPECT_EQ(model.OpenOnLine(line, AllWords()), LineOpening::Nothing) << line;
    }
}

TEST(CommandLine, OnlyTheListedWordsOpen) {
    CommandEditorModel model;
    // With only the I2C words allowed, a SET_SUPPLY line opens nothing, though it fits a template.
    EXPECT_EQ(model.OpenOnLine("SET_SUPPLY [ 1 ] = ON;", CommandWords(FeatureMask::kI2c)), LineOpening::Nothing);
}

// The word is found but no form matches exactly, so the user is asked to choose. Form 0 keeps the
// values read, and BuildLine adds the missing ';'.
TEST(CommandLine, MissingSemicolonLetsTheUserChooseAndKeepsTheValuesRead) {
    CommandEditorModel model;
    ASSERT_EQ(model.OpenOnLine("SET_SUPPLY [ 1 ] = ON", AllWords()), LineOpening::ChooseForm);
    EXPECT_FALSE(model.AssignEnabled());
    model.MatchChosenForm(0);
    EXPECT_EQ(ValuesOf(model), (Values{"1", "ON"}));
    EXPECT_EQ(model.BuildLine(), "SET_SUPPLY [ 1 ] = ON;");
}

// With TEST_TIME's form 1 chosen, the last value takes the trailing "junk". A value outside
// ON/OFF, "MAYBE SO", also gives ChooseForm rather than Nothing.
TEST(CommandLine, LineDepartingFromEveryFormKeepsWhatWasRead) {
    CommandEditorModel model;
    ASSERT_EQ(model.OpenOnLine("TEST_TIME EXPECT #t < 5 junk", AllWords()), LineOpening::ChooseForm);
    model.MatchChosenForm(1);
    EXPECT_EQ(ValuesOf(model), (Values{"#t < 5 junk"}));
    EXPECT_EQ(model.BuildLine(), "TEST_TIME EXPECT #t < 5 junk;");
    ASSERT_EQ(model.OpenOnLine("SET_SUPPLY [ 1 ] = MAYBE SO;", AllWords()), LineOpening::ChooseForm);
}

// Values follow the row index across SelectForm: row 0's text survives, and a form with more
// placeholders gets empty rows after it, two rows for form 1 and three for form 3.
TEST(CommandLine, ValueKeptAcrossAFormSwitch) {
    CommandEditorModel model;
    // OpenForNew takes a CommandWord, a word with its flag, as CommandWords lists them.
    model.OpenForNew({"LOG", 0});
    ASSERT_EQ(model.SelectedForm(), 0);
    model.SetValue(0, "\"hello\"");
    model.SelectForm(1);
    EXPECT_EQ(ValuesOf(model), (Values{"\"hello\"", ""}));
    model.SetValue(1, "2");
    model.SelectForm(3);
    EXPECT_EQ(ValuesOf(model), (Values{"\"hello\"", "2", ""}));
}

// A new command offers every template of its word, so END also offers ENDIF, ENDWHILE and ENDFOR.
// The hint and the error text give one type line for each code of the Channel placeholder (p, m, v
// and x).
TEST(CommandLine, NewCommandOffersTheFormsOfItsWord) {
    CommandEditorModel model;
    model.OpenForNew({"END", 0});
    EXPECT_EQ(model.FormDescriptions(), (std::vector<std::string>{"END;", "ENDIF;", "ENDWHILE;", "ENDFOR;"}));
    EXPECT_FALSE(model.ReplaceMode());
    model.OpenForNew({"TEST_ANALOG", 1});
    EXPECT_EQ(model.HelpContext(), 70);
    EXPECT_TRUE(model.AssignEnabled());
    ASSERT_EQ(model.Rows().size(), 1u);
    EXPECT_EQ(model.RowHint(0),
              "'Channel' is of type:\nPositive integer\nMap Name\nVariable (e.g. starting with #)\n"
              "Expression\n");
    EXPECT_EQ(model.RowError(0),
              "Unexpected parameter value type.\n'Channel' must be of type:\nPositive integer\n"
              "Map Name\nVariable (e.g. starting with #)\nExpression\n");
    model.OpenForNew({"SET_SUPPLY", 0});
    // Only the Value row has an enumeration, so only it has a pick list; Channel's p,v,x gives
    // none.
    EXPECT_EQ(model.PickList(1), (std::vector<std::string>{"ON", "OFF"}));
    EXPECT_TRUE(model.PickList(0).empty());
}

// FirstRefusedRow is the lowest row whose value fails its type codes. MAYBE is neither ON nor OFF,
// an empty channel is refused ahead of it, and "#ch" with "on" passes because the enumeration
// ignores case.
TEST(CommandLine, RefusedValueStopsTheBuildAtItsRow) {
    CommandEditorModel model;
    model.OpenForNew({"SET_SUPPLY", 0});
    model.SetValue(0, "1");
    model.SetValue(1, "MAYBE");
    EXPECT_EQ(model.FirstRefusedRow(), 1);
    model.SetValue(0, "");
    EXPECT_EQ(model.FirstRefusedRow(), 0);
    model.SetValue(0, "#ch");
    model.SetValue(1, "on");
    EXPECT_EQ(model.FirstRefusedRow(), std::nullopt);
}

// The free BuildLine fills a template with values, a target and a comment. An s value gets its
// quotes only where they are missing, an s,v,x value is written as typed, and a blank comment is
// dropped. EXPRESSION gives nullopt without a target, and a target gets its '#' and loses its
// blanks.
TEST(CommandLine, Building) {
    const std::string showMessage = "SHOW_MESSAGE %Message;s%;";
    EXPECT_EQ(BuildLine(showMessage, "", {"Hello"}, ""), "SHOW_MESSAGE \"Hello\";");
    EXPECT_EQ(BuildLine(showMessage, "", {"\"Hello"}, ""), "SHOW_MESSAGE \"Hello\";");
    EXPECT_EQ(BuildLine(showMessage, "", {""}, ""), "SHOW_MESSAGE \"\";");
    EXPECT_EQ(BuildLine("LOG %Message;s,v,x%;", "", {"Hello"}, ""), "LOG Hello;");
    EXPECT_EQ(BuildLine("END;", "", {}, "   "), "END;");
    EXPECT_EQ(BuildLine("END;", "", {}, "check"), "END; //check");
    EXPECT_EQ(BuildLine("EXPRESSION %expression;x%;", "", {"1 + 2"}, ""), std::nullopt);
    EXPECT_EQ(BuildLine("EXPRESSION %expression;x%;", "r", {"1 + 2"}, ""), "#r =  1 + 2;");
    EXPECT_EQ(BuildLine("I2C_READ [ %Channel;p,v,x% ];", " #b ", {"1"}, ""), "#b = I2C_READ [ 1 ];");
}

// Lines cut short or garbled anywhere: every word's forms are tried on them.
TEST(CommandLine, MalformedLinesOpenSafely) {
    // Each line is cut inside a bracket, string or escape, or has keywords out of place. Opening,
    // matching every offered form and building must finish, and no result is checked.
    const char* lines[] = {"SET_SUPPLY [ 1",
                           "SET_SUPPLY [",
                           "#a[",
                           "#a[1 = SET_SUPPLY",
                           "#a = ",
                           "#a =",
                           "IF (",
                           "IF ( #a",
                           "FOR #i {",
                           "FOR #i { 1,",
                           "RUN \"x",
                           "RUN x EXPECT",
                           "RUN x EXPECT #a",
                           "SHOW_MESSAGE \"",
                           "CALIBRATE ANALOG [ 1 ] { 1 ..",
                           "VAR #a[] = {",
                           "TEST_ANALOG [ 1 ] EXPECT ,;",
                           "LOG \\",
                           "// \"",
                           "ASK \"a\\\"",
                           "#r = TEST_ANALOG [ 2 ] EXPECT else;",
                           "WAITWHILE (( 1 ) ELSE ABORT, \"m\""};
    for (const char* line : lines) {
        CommandEditorModel model;
        const auto opening = model.OpenOnLine(line, AllWords());
        // Every form is matched in turn on the same model, so each match starts from what the one
        // before left behind.
        if (opening == LineOpening::ChooseForm)
            for (int form = 0; form < static_cast<int>(model.Forms().size()); ++form) model.MatchChosenForm(form);
        (void)model.BuildLine();
    }
}

}  // namespace
