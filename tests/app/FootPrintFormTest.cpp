// The pin footprint viewer offscreen over a real script editor frame: a pin
// narrows the command list to its mask and opens its manual topic, the
// background and a tab switch give the head's category back, a missing
// picture leaves a pin that still works, and the run-and-debug screen's
// label shows the viewer on top.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "RecordingHelp.h"
#include "Screenshot.h"
#include "editor/CommandListPanel.h"
#include "editor/HelpProvider.h"
#include "editor/ScriptEditorFrame.h"
#include "editor/document/CommandTemplates.h"
#include "sessions/FootPrintForm.h"

namespace {

// Tab indices of the three heads in the viewer's tab control.
constexpr int kT1 = 0, kT2 = 1, kT3 = 2;
// Ends in a slash because picture file names are appended directly, as in kPictures +
// "21_dis.png".
const QString kPictures = QStringLiteral(ORDWIN_SOURCE_DIR "/data/Img/");

std::vector<std::string> Listed(const TfrScriptEditor& editor) {
    std::vector<std::string> words;
    for (const auto& w : editor.CommandList->Words()) words.push_back(w.word);
    return words;
}
// The words the command table gives for a pin mask, in the order the list is expected to show
// them.
std::vector<std::string> WordsOf(std::uint32_t mask) {
    std::vector<std::string> words;
    for (const auto& w : editor::CommandWords(mask)) words.push_back(w.word);
    return words;
}

// Converts both images to ARGB32, so a difference in pixel format alone does not fail the
// comparison.
bool Shows(QLabel* pin, const QString& file) {
    return pin->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
           QImage(file).convertToFormat(QImage::Format_ARGB32);
}

class FootPrintFormTest : public ::testing::Test {
protected:
    FootPrintFormTest() { viewer.show(); }

    void Click(int tag) { QTest::mouseClick(viewer.Pin(viewer.CurrentHead(), tag), Qt::LeftButton); }
    // The background, away from every pin.
    void ClickBackground() {
        // Clicks the point (2, 2) on the current head's background, which holds no pin.
        QTest::mouseClick(viewer.Background(viewer.CurrentHead()), Qt::LeftButton, {}, QPoint(2, 2));
    }
    QString Category() const { return editor.CommandList->FilterBox->currentText(); }

    TfrScriptEditor editor{nullptr, false};
    RecordingHelp help;
    // The viewer is given a real editor and a recording help provider, so pin clicks are checked
    // through the editor's list and the recorded topics.
    TFootPrint viewer{nullptr, &editor, &help, kPictures};
};

TEST_F(FootPrintFormTest, OpensOnTheFirstHeadWithItsCategory) {
    EXPECT_EQ(viewer.PinName->text(), "Click on a pin to show its name");
    EXPECT_EQ(Category(), "Test Head 1");
    EXPECT_TRUE(viewer.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(viewer.TabControl->count(), 3);
    // An unselected pin shows its "_dis" picture, and head 1 has no pin 22.
    EXPECT_TRUE(Shows(viewer.Pin(kT1, 21), kPictures + "21_dis.png"));
    EXPECT_EQ(viewer.Pin(kT1, 22), nullptr);
    EXPECT_NE(viewer.Pin(kT2, 22), nullptr);
    EXPECT_NE(viewer.Pin(kT3, 22), nullptr);
}

TEST_F(FootPrintFormTest, GroundGivesMaskZeroAndNoHelpIcon) {
    Click(21);
    EXPECT_EQ(viewer.PinName->text(), "GND");
    EXPECT_TRUE(Listed(editor).empty());
    // Mask zero lists no words and leaves no category selected.
    EXPECT_EQ(editor.CommandList->FilterBox->currentIndex(), -1);
    EXPECT_TRUE(viewer.HelpIcon->isHidden());
    EXPECT_TRUE(Shows(viewer.Pin(kT1, 21), kPictures + "21.png"));
    QTest::mouseDClick(viewer.Pin(kT1, 21), Qt::LeftButton);
    // Without a topic, a double-click opens no help.
    EXPECT_TRUE(help.topics.empty());
}

TEST_F(FootPrintFormTest, APinNarrowsTheListAndOpensItsTopic) {
    viewer.TabControl->setCurrentIndex(kT2);
    Click(14);
    EXPECT_EQ(viewer.PinName->text(), "UART 2 VCC");
    EXPECT_EQ(Listed(editor), WordsOf(0x100));
    EXPECT_FALSE(Listed(editor).empty());
    EXPECT_TRUE(viewer.HelpIcon->isVisible());
    QTest::mouseDClick(viewer.Pin(kT2, 14), Qt::LeftButton);
    viewer.HelpIcon->click();
    // The double-click and the help icon each open topic 25 once.
    EXPECT_EQ(help.topics, (std::vector<int>{25, 25}));
    // Another pin: the first one goes back to its idle picture.
    Click(6);
    EXPECT_EQ(viewer.PinName->text(), "CAN 201 L");
    EXPECT_TRUE(Shows(viewer.Pin(kT2, 14), kPictures + "14_dis.png"));
    // Selecting pin 6 gives pin 14 its "_dis" picture again, and pin 6 shows its plain picture
    // ("06.png").
    EXPECT_TRUE(Shows(viewer.Pin(kT2, 6), kPictures + "06.png"));
}

TEST_F(FootPrintFormTest, TheBackgroundRestoresTheHeadsCategory) {
    Click(5);
    EXPECT_EQ(viewer.PinName->text(), "Analog Input 104");
    EXPECT_EQ(Listed(editor), WordsOf(0x1));
    ClickBackground();
    // A background click clears the selection to -1, empties the name and puts back the category
    // of head 1.
    EXPECT_EQ(viewer.SelectedPin(), -1);
    EXPECT_TRUE(viewer.PinName->text().isEmpty());
    EXPECT_EQ(Category(), "Test Head 1");
    EXPECT_TRUE(viewer.HelpIcon->isHidden());
    EXPECT_TRUE(Shows(viewer.Pin(kT1, 5), kPictures + "05_dis.png"));
}

TEST_F(FootPrintFormTest, ATabSwitchClearsTheSelection) {
    Click(20);
    ASSERT_TRUE(viewer.HelpIcon->isVisible());
    // Switching tabs clears the head 1 selection and moves the category to head 3.
    viewer.TabControl->setCurrentIndex(kT3);
    EXPECT_EQ(viewer.CurrentHead(), kT3);
    EXPECT_EQ(viewer.SelectedPin(), -1);
    EXPECT_TRUE(viewer.PinName->text().isEmpty());
    EXPECT_TRUE(viewer.HelpIcon->isHidden());
    EXPECT_EQ(Category(), "Test Head 3");
    EXPECT_TRUE(viewer.Type[kT3]->isVisible());
    EXPECT_FALSE(viewer.Type[kT1]->isVisible());
    Click(7);
    // A click still works after the switch, now using pin 7 of head 3.
    EXPECT_EQ(viewer.PinName->text(), "Analog Input 302 / Digital Input 302");
}

TEST(FootPrintForm, AMissingPictureLeavesAPinThatStillWorks) {
    QTemporaryDir empty;
    // Has no editor and no help provider, and points at an empty picture folder.
    TFootPrint viewer(nullptr, nullptr, nullptr, empty.path() + "/");
    viewer.show();
    QLabel* pin = viewer.Pin(kT1, 2);
    // A picture file that does not exist leaves the pin without a pixmap, yet it still takes
    // clicks.
    EXPECT_TRUE(pin->pixmap().isNull());
    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_EQ(viewer.PinName->text(), "Analog Input 101");
    EXPECT_TRUE(viewer.HelpIcon->isVisible());
    // Without a help provider the topic opens nowhere.
    QTest::mouseDClick(pin, Qt::LeftButton);
    // The topic stays at 8 even though no provider opens it.
    EXPECT_EQ(viewer.HelpContext(), 8);
}

TEST_F(FootPrintFormTest, Screenshot) {
    viewer.TabControl->setCurrentIndex(kT2);
    // Captures the second head with pin 19 selected, showing its name and help icon.
    Click(19);
    SaveScreenshot(viewer, "footprint-viewer.png");
}

}  // namespace
