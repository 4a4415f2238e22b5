// The fixture's I/O tree against three simulated cards on pseudo-terminals:
// the manual screen and its tree, what the cells' editors send to the
// cards, the terminal opened from the tree, and the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <string>

#include "CardFixture.h"
#include "ScopedSeam.h"
#include "Screenshot.h"
#include "ScriptFixture.h"
#include "TestProcess.h"
#include "host/TesterHardware.h"
#include "jigbox/Jigbox.h"
#include "jigbox/JigboxCards.h"
#include "screens/DriverWindows.h"
#include "screens/JigboxWindow.h"
#include "screens/ManualScreen.h"
#include "screens/QtxTreeFrame.h"
#include "screens/TerminalFrames.h"

namespace calvex::test {
namespace {

// The enum's column numbers as the ints that QTreeWidgetItem::text and checkState take.
constexpr int kValue = static_cast<int>(TIoColumn::kValue);
constexpr int kUnit = static_cast<int>(TIoColumn::kUnit);
constexpr int kSetting = static_cast<int>(TIoColumn::kSetting);

// Column-0 texts of the item's direct children, in order; a leaf gives an empty list.
QStringList ChildTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

// What the view's delegate paints in a cell: where its check box is and
// whether it is ticked.
QStyleOptionViewItem Painted(QTreeWidget* tree, QTreeWidgetItem* item, int column) {
    // A local subclass only makes the protected initStyleOption callable from here.
    struct Delegate : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    const QModelIndex index = tree->indexFromItem(item, column);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualRect(index);
    // The delegate fills the option from the index's data, including the check indicator feature
    // and the check state, just as it does before painting.
    Delegate().initStyleOption(&option, index);
    return option;
}

Qt::CheckState PaintedCheck(QTreeWidget* tree, QTreeWidgetItem* item, int column) {
    const QStyleOptionViewItem option = Painted(tree, item, column);
    // A cell without a painted check box would make the returned state meaningless, so its absence
    // is a failure.
    EXPECT_TRUE(option.features & QStyleOptionViewItem::HasCheckIndicator);
    return option.checkState;
}

// A click where the cell's check box is painted.
void ClickCheckBox(QTreeWidget* tree, QTreeWidgetItem* item, int column) {
    // The item is scrolled into view first so that its visual rect, and therefore the click, falls
    // inside the viewport.
    tree->scrollToItem(item);
    const QStyleOptionViewItem option = Painted(tree, item, column);
    // The style decides where inside the cell's rect it draws the indicator, so the click lands on
    // the box a user would see in any style.
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
}

// The cards' status blocks are labelled by the fixture flag, and so is the top node.
TEST(JigboxWindowTest, TheTopNodeNamesTheFixture) {
    // The top node and the layout are checked under both values of the fixture flag.
    for (bool testHead : {true, false}) {
        TJigbox fixture(nullptr, testHead, nullptr);
        TJigboxWindow window(fixture);
        QTreeWidget* tree = window.Tree().TreeList();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), testHead ? "Test Head" : "Jigbox");
        // Five columns, with the value, unit and setting columns named above among them.
        EXPECT_EQ(tree->columnCount(), 5);
        EXPECT_EQ(window.Screen().windowTitle(), "I/O control");
        // Without an owner, the tree sits in the manual screen's placeholder.
        EXPECT_EQ(window.Tree().parentWidget(), window.Screen().PlaceHolder());
    }
}

// Given an owner (the host's I/O panel), the tree fills it and no manual
// screen exists; the cards update while the owner is shown, and the tree
// leaves the owner with the fixture's window.
TEST(JigboxWindowTest, AnOwnerHoldsTheTreeInsteadOfAManualScreen) {
    TJigbox fixture(nullptr, true, nullptr);
    QWidget owner;
    // Held in a unique_ptr so that the window can be destroyed partway through, to see what it
    // leaves in the owner.
    auto window = std::make_unique<TJigboxWindow>(fixture, &owner);
    EXPECT_EQ(window->ManualScreen(), nullptr);
    EXPECT_EQ(window->Tree().parentWidget(), &owner);
    ASSERT_NE(owner.layout(), nullptr);
    // An index of 0 or more means the tree is an item of the owner's layout.
    EXPECT_GE(owner.layout()->indexOf(&window->Tree()), 0);
    EXPECT_EQ(window->Tree().TreeList()->topLevelItem(0)->text(0), "Test Head");
    owner.show();
    EXPECT_TRUE(window->Tree().isVisible());
    // With an owner, Show must not bring up a top-level window titled "I/O control".
    window->Show();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->windowTitle() == "I/O control") << "no window of its own";
    window.reset();
    // No QTreeWidget is left under the owner: the tree went away with the window.
    EXPECT_EQ(owner.findChild<QTreeWidget*>(), nullptr);
}

class JigboxTreeTest : public ThreeSimCards {
protected:
    void SetUp() override {
        ThreeSimCards::SetUp();
        // After a fatal failure in the base SetUp, the jigbox may not be usable, so no window is
        // made.
        if (HasFatalFailure()) return;
        auto made = std::make_unique<TJigboxWindow>(*jigbox);
        window = made.get();
        // The jigbox owns the window from here on; the raw pointer is only kept for the tests to
        // reach it.
        jigbox->AttachWindow(std::move(made));
    }

    TQtx21& Card1() { return static_cast<TQtx21&>(*jigbox->GetCard(1)); }
    TQtx22& Card2() { return static_cast<TQtx22&>(*jigbox->GetCard(2)); }
    // Card 3 is used only through the base card type, so it needs no cast.
    TQtxCard& Card3() { return *jigbox->GetCard(3); }
    TQtxTreeFrame& Tree() { return window->Tree(); }
    QTreeWidgetItem* Root() { return Tree().TreeList()->topLevelItem(0); }
    QTreeWidgetItem* Item(const TQtxIo& object, int row = 0) {
        // Looks the node up by object and row in the frame's own map, rather than by walking the
        // tree's texts.
        QTreeWidgetItem* item = Tree().ItemOf(object, row);
        EXPECT_NE(item, nullptr);
        return item;
    }
    template <class T>
    T* Editor(const TQtxIo& object, int row, TIoColumn column) {
        // qobject_cast gives null both when the cell has no editor and when its editor is another
        // widget type; the expectation reports either case.
        auto* editor = qobject_cast<T*>(Tree().CellEditor(object, row, column));
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    // Updates every card until `done` holds.
    bool UpdatedUntil(const std::function<bool()>& done) {
        // qWaitFor runs the lambda, processing events between tries, for up to 3000 ms; each try
        // asks all three cards to update first, so values that reach the simulated boards late
        // still arrive in the tree.
        return QTest::qWaitFor(
            [&] {
                for (int card = 1; card <= 3; ++card) window->UpdateCard(card);
                return done();
            },
            3000);
    }
    // Chooses `item` in a cell's combo as the user does.
    void Choose(const TQtxIo& object, int row, const QString& item) {
        auto* combo = Editor<QComboBox>(object, row, TIoColumn::kSetting);
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so the
        // signal is emitted by hand afterwards, as a user's pick would produce it.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    TJigboxWindow* window = nullptr;
};

TEST_F(JigboxTreeTest, EveryCardHangsInOneTreeByCategory) {
    EXPECT_EQ(Root()->text(0), "Test Head");
    EXPECT_TRUE(Root()->isExpanded());
    EXPECT_EQ(ChildTexts(Root()), (QStringList{"UART", "Power Supplies", "Digital Inputs", "Digital Outputs",
                                               "Analog Inputs", "Analog Outputs", "Status info", "RS485", "CAN"}));
    // Each card's supply is named by its card number times 100 plus 1.
    EXPECT_EQ(ChildTexts(Root()->child(1)), (QStringList{"101", "201", "301"}));
    QTreeWidgetItem* status = Item(Card2().Status());
    EXPECT_EQ(status->text(0), "T2");
    EXPECT_FALSE(status->isExpanded());
    // A supply node has three child rows, and the current row carries the unit "A".
    EXPECT_EQ(ChildTexts(Item(Card1().Supply())), (QStringList{"Voltage", "Current", "Current limit"}));
    EXPECT_EQ(Item(Card1().Supply(), TQtxPowerSupply::kCurrent)->text(kUnit), "A");
    EXPECT_EQ(ChildTexts(Item(Card2().Rs485())),
              (QStringList{"Baud rate", "Parity", "Terminal mode", "Rx Threshold", "Rx Timeout"}));
    EXPECT_EQ(Item(Card2().Rs485(), TQtxSerialChannel::kRxTimeout)->text(kUnit), "ms");
}

TEST_F(JigboxTreeTest, TheCardsValuesReachTheirNodes) {
    // Card 3's analog input at index 1 is 302, and 12345 shows as "12.345" V; bits 0 and 2 of
    // 0b0101 set inputs 101 and 103 and leave 102 clear.
    cards[2].model->SetAnalogInput(1, 12345);
    cards[0].model->SetDigitalInputs(0b0101);
    ASSERT_TRUE(UpdatedUntil([&] { return Item(Card3().AnalogInput(302))->text(kValue) == "12.345"; }));
    EXPECT_EQ(Item(Card3().AnalogInput(302))->text(kUnit), "V");
    // The progress bar holds the raw 12345, not the scaled text.
    EXPECT_EQ(Editor<QProgressBar>(Card3().AnalogInput(302), 0, TIoColumn::kSetting)->value(), 12345);
    ASSERT_TRUE(UpdatedUntil([&] { return Item(Card1().DigitalInput(101))->checkState(kValue) == Qt::Checked; }));
    EXPECT_EQ(Item(Card1().DigitalInput(102))->checkState(kValue), Qt::Unchecked);
    EXPECT_EQ(Item(Card1().DigitalInput(103))->checkState(kValue), Qt::Checked);
}

// The supply's box shows what the card reports: ticked, with the current
// the unit draws, once a click (after the voltage and the current limit
// were set on their bars) has switched the supply on; clear again after
// the next click.
TEST_F(JigboxTreeTest, TheSupplyBoxShowsTheStateTheCardReports) {
    jigbox->ShowManualScreen();
    // The screen must be exposed before painted rects and clicks mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Screen()));
    QTreeWidget* tree = Tree().TreeList();
    QTreeWidgetItem* supply = Item(Card1().Supply());
    const auto current = [&] { return Item(Card1().Supply(), TQtxPowerSupply::kCurrent)->text(kValue); };
    // With a load of 85, the supply's current reads "0.085" once it is on and "0.000" while it is
    // off.
    cards[0].model->SetLoad(85);
    supply->parent()->setExpanded(true);
    // The category and the supply are expanded so that the supply's node has a rect to click.
    supply->setExpanded(true);
    window->UpdateCard(1);
    Editor<QSlider>(Card1().Supply(), TQtxPowerSupply::kVoltage, TIoColumn::kSetting)->setValue(5000);
    Editor<QSlider>(Card1().Supply(), TQtxPowerSupply::kCurrentLimit, TIoColumn::kSetting)->setValue(400);
    // Before any click, the box must be clear, or the click that follows would switch the supply
    // off instead of on.
    ASSERT_EQ(PaintedCheck(tree, supply, kValue), Qt::Unchecked);

    ClickCheckBox(tree, supply, kValue);
    // Waiting on the current text shows that the card really switched and that the tree has taken
    // a report since then.
    ASSERT_TRUE(UpdatedUntil([&] { return current() == "0.085"; })) << current().toStdString();
    EXPECT_EQ(PaintedCheck(tree, supply, kValue), Qt::Checked);
    EXPECT_TRUE(cards[0].model->SupplyOn());
    // A report taken after the card switched keeps the box ticked.
    EXPECT_EQ(TReading::Of(TQtxPowerSupply::kOn), Card1().GetSupplyState(101, TSample::Fresh));
    // One more update after the fresh report must not clear the box.
    window->UpdateCard(1);
    EXPECT_EQ(PaintedCheck(tree, supply, kValue), Qt::Checked);
    EXPECT_EQ(current(), "0.085");

    ClickCheckBox(tree, supply, kValue);
    ASSERT_TRUE(UpdatedUntil([&] { return current() == "0.000"; })) << current().toStdString();
    EXPECT_EQ(PaintedCheck(tree, supply, kValue), Qt::Unchecked);
    EXPECT_FALSE(cards[0].model->SupplyOn());
}

TEST_F(JigboxTreeTest, SupplyBoxOnSendsTheSettingThenTheSwitchOffOnlyTheSwitch) {
    window->UpdateCard(1);
    // The setting goes in through the supply object here, not through the bars.
    Card1().Supply().SetVoltage(5000);
    Card1().Supply().SetCurrentLimit(400);
    QTreeWidgetItem* supply = Item(Card1().Supply());
    const size_t from = cards[0].wire.Count();
    // Setting the check state in code takes the same path as the click used in the earlier test.
    supply->setCheckState(kValue, Qt::Checked);
    const auto config = cards[0].wire.WaitFor(from, Letter('a'));
    const auto on = cards[0].wire.WaitFor(from, Letter('f'));
    ASSERT_TRUE(config && on);
    // Bytes 4..7 hold 5000 (0x1388) and 400 (0x0190), low byte first.
    EXPECT_EQ(Bytes(config->begin() + 4, config->begin() + 8), (Bytes{0x88, 0x13, 0x90, 0x01}));
    EXPECT_EQ(on->back(), 1);
    const std::vector<Bytes> sent =
        cards[0].wire.Since(from, [](const Bytes& p) { return p[0] == 'a' || p[0] == 'f'; });
    // The earliest 'a' or 'f' since the mark must be the configuration.
    EXPECT_EQ(sent.front()[0], 'a') << "the setting goes before the switch";

    const size_t offFrom = cards[0].wire.Count();
    supply->setCheckState(kValue, Qt::Unchecked);
    const auto off = cards[0].wire.WaitFor(offFrom, Letter('f'));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->back(), 0);
    // Switching off sends only the 'f' packet with 0, and no new configuration.
    EXPECT_TRUE(cards[0].wire.Since(offFrom, Letter('a')).empty());
}

TEST_F(JigboxTreeTest, EditorsSendToTheirCard) {
    window->UpdateCard(1);
    window->UpdateCard(2);
    const size_t from1 = cards[0].wire.Count();
    // Ticking one bit of group 102 goes out to card 1 as an 'e' packet.
    Item(*Card1().Group(102).Bit(2))->setCheckState(kValue, Qt::Checked);
    const auto bit = cards[0].wire.WaitFor(from1, Letter('e'));
    ASSERT_TRUE(bit);

    // The RS485 channel sends its own configuration; LF_RX_ANY is 0x32.
    const size_t from2 = cards[1].wire.Count();
    // The RS485 channel belongs to card 2, so its configuration is looked for on card 2's wire.
    Choose(Card2().Rs485(), TQtxSerialChannel::kBaud, "19200");
    ASSERT_TRUE(cards[1].wire.WaitFor(from2, Letter('m', 11)));
    Choose(*Card1().Uart(), TQtxSerialChannel::kTermMode, "LF_RX_ANY");
    EXPECT_EQ(Card1().Uart()->EolMode(), 0x32);
    // The UART's new mode goes out on card 1's wire as a 'c' packet.
    ASSERT_TRUE(cards[0].wire.WaitFor(from1, Letter('c')));
    EXPECT_TRUE(Card1().Uart()->IsRxEolByte('\r'));

    // A track bar sends when it is let go.
    auto* limit = Editor<QSlider>(Card1().Supply(), TQtxPowerSupply::kCurrentLimit, TIoColumn::kSetting);
    EXPECT_EQ(limit->maximum(), 1000);
    const size_t fromLimit = cards[0].wire.Count();
    // The new current limit goes out in an 'a' packet.
    limit->setValue(300);
    const auto config = cards[0].wire.WaitFor(fromLimit, Letter('a'));
    ASSERT_TRUE(config);
    // 300 travels low byte first in bytes 6 and 7, as 0x2C then 0x01.
    EXPECT_EQ((*config)[6] | (*config)[7] << 8, 300);
    // No card may have received a packet its model could not parse.
    for (SimCard& card : cards) EXPECT_EQ(0, card.model->Malformed());
}

// A receive threshold or time-out typed into its cell travels in one byte:
// a number outside 0..255 is held to it, and the cell shows what went out.
// Each text differs from what the cell shows before, or nothing would change.
TEST_F(JigboxTreeTest, TypedReceiveSettingsAreHeldToTheirByteAndShownAsSent) {
    struct Cell {
        TQtxSerialChannel& channel;
        SimCard& card;
        std::function<bool(const Bytes&)> packet;
        int row;
        size_t at;  // the setting's byte in the packet
    };
    // The UART's 'c' packet and the RS485's 'm' packet hold the threshold and the time-out at
    // different bytes.
    const Cell cells[] = {
        {*Card1().Uart(), cards[0], Letter('c'), TQtxSerialChannel::kRxThreshold, 8},
        {*Card1().Uart(), cards[0], Letter('c'), TQtxSerialChannel::kRxTimeout, 9},
        {Card2().Rs485(), cards[1], Letter('m', 11), TQtxSerialChannel::kRxThreshold, 5},
        {Card2().Rs485(), cards[1], Letter('m', 11), TQtxSerialChannel::kRxTimeout, 12},
    };
    const struct {
        const char* typed;
        int sent;
    } entries[] = {{"300", 255}, {"-1", 0}, {"256", 255}, {"0", 0}, {"255", 255}, {"44", 44}};
    jigbox->ShowManualScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Screen()));
    QTreeWidget* tree = Tree().TreeList();
    for (const Cell& cell : cells) {
        QTreeWidgetItem* item = Item(cell.channel, cell.row);
        // Every ancestor is expanded so the item is laid out and can be clicked.
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
        for (const auto& entry : entries) {
            const std::string what = platform::ToUtf8(cell.channel.Label()) + " row " + std::to_string(cell.row) +
                                     " \"" + entry.typed + "\"";
            // A click on the cell, F2, the number, Enter: as a person edits it.
            tree->scrollToItem(item);
            const QRect rect = tree->visualItemRect(item);
            // Four pixels into the setting column, so the click picks that column's cell.
            const int x = tree->header()->sectionViewportPosition(kSetting) + 4;
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
            QTest::keyClick(tree->viewport(), Qt::Key_F2);
            // A QPointer turns null when the editor is deleted, which the wait after Enter relies
            // on.
            const QPointer<QWidget> editor = QApplication::focusWidget();
            ASSERT_TRUE(qobject_cast<QLineEdit*>(editor) != nullptr) << what;
            const size_t from = cell.card.wire.Count();
            // Ctrl+A selects the cell's current text, so the typed number replaces it instead of
            // being appended.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QString::fromLatin1(entry.typed));
            QTest::keyClick(editor, Qt::Key_Return);
            // The view commits the text once the editor has had the key.
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); })) << what;
            const auto sent = cell.card.wire.WaitFor(from, cell.packet);
            ASSERT_TRUE(sent) << what;
            EXPECT_EQ((*sent)[cell.at], entry.sent) << what;
            // After updates, the cell shows the clamped value that went out, not the typed text.
            EXPECT_TRUE(UpdatedUntil([&] { return item->text(kSetting) == QString::number(entry.sent); }))
                << what << " shows " << item->text(kSetting).toStdString();
        }
    }
    for (SimCard& card : cards) EXPECT_EQ(0, card.model->Malformed());
}

TEST_F(JigboxTreeTest, AnExpandedGroupOffersItsVoltageBar) {
    QTreeWidgetItem* group = Item(Card3().Group(301));
    window->UpdateCard(3);
    // A collapsed group has no voltage bar in its setting cell.
    EXPECT_EQ(Tree().CellEditor(Card3().Group(301), 0, TIoColumn::kSetting), nullptr);
    group->setExpanded(true);
    auto* bar = Editor<QSlider>(Card3().Group(301), 0, TIoColumn::kSetting);
    ASSERT_NE(bar, nullptr);
    const size_t from = cards[2].wire.Count();
    bar->setValue(3300);
    const auto voltage = cards[2].wire.WaitFor(from, Letter('b'));
    ASSERT_TRUE(voltage);
    // 3300 (0x0CE4) goes out in bytes 4 and 5, low byte first.
    EXPECT_EQ((*voltage)[4] | (*voltage)[5] << 8, 3300);
}

TEST_F(JigboxTreeTest, TheTerminalButtonOpensTheChannelsTerminalThatLogsWhileShown) {
    window->UpdateCard(1);
    // A serial channel's value cell holds the button that opens its terminal.
    auto* button = Editor<QPushButton>(*Card1().Uart(), 0, TIoColumn::kValue);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Terminal");
    button->click();
    TTerminal* terminal = Tree().TerminalOf(*Card1().Uart());
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(terminal->isVisible());
    EXPECT_EQ(terminal->windowTitle(), "UART 101 Terminal");
    EXPECT_TRUE(Card1().Uart()->Logging());
    // The card sends "OK" over its UART, which the log shows in hex as "4F 4B".
    cards[0].board.SendPacket(qtxsim::CardModel::UartPacket({'O', 'K'}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The terminal takes up what was logged only when its screen is updated.
            terminal->UpdateScreen();
            return terminal->Log()->toPlainText().contains("4F 4B");
        },
        3000));
    terminal->hide();
    // Hiding the terminal switches the channel's logging off again.
    EXPECT_FALSE(Card1().Uart()->Logging());
    button->click();
    EXPECT_EQ(Tree().TerminalOf(*Card1().Uart()), terminal) << "made once and kept";
}

TEST_F(JigboxTreeTest, CardNodesUpdateWhileTheScreenIsShown) {
    EXPECT_FALSE(window->Updating());
    jigbox->ShowManualScreen();
    EXPECT_TRUE(window->Screen().isVisible());
    EXPECT_TRUE(window->Updating());
    // No UpdateCard call is made here; only the card's own timer can bring 2500 in as "2.500".
    cards[1].model->SetAnalogInput(0, 2500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Item(Card2().AnalogInput(201))->text(kValue) == "2.500"; }, 3000))
        << "the card's own timer shows it";
    window->Screen().hide();
    // Hiding the screen stops the updates.
    EXPECT_FALSE(window->Updating());
}

TEST_F(JigboxTreeTest, Picture) {
    cards[0].model->SetDigitalInputs(0b1001);
    cards[0].model->SetAnalogInput(0, 3300);
    cards[0].model->SetAnalogInput(3, 12000);
    cards[0].model->SetLoad(120);
    cards[2].model->SetAnalogInput(2, 5000);
    // The supply is configured to 12000 and 500, then switched on, so the picture shows it on with
    // the 120 load as "0.120".
    ASSERT_EQ(kHwOk, Card1().ConfigSupply(101, 12000, 500, true));
    ASSERT_EQ(kHwOk, Card1().SetSupply(101, true, true));
    Card1().Group(101).SetAll(0b0110);
    Card1().Group(101).SetVoltage(5000);
    Card1().AnalogInput(102).SetAlias(u"VCC");
    // Only these categories, found by their text, are expanded for the picture.
    for (const char* category : {"Power Supplies", "Digital Inputs", "Analog Inputs", "Digital Outputs"})
        for (int i = 0; i < Root()->childCount(); ++i)
            if (Root()->child(i)->text(0) == category) Root()->child(i)->setExpanded(true);
    Item(Card1().Supply())->setExpanded(true);
    // The picture is taken only once the values set above have reached the tree.
    ASSERT_TRUE(UpdatedUntil([&] {
        return Item(Card1().AnalogInput(104))->text(kValue) == "12.000" &&
               Item(Card1().Supply(), TQtxPowerSupply::kCurrent)->text(kValue) == "0.120" &&
               Item(Card3().AnalogInput(303))->text(kValue) == "5.000";
    }));
    // A fixed size keeps every saved picture to the same layout.
    window->Screen().resize(620, 900);
    SaveScreenshot(window->Screen(), "fixture-tree.png");
}

// A script on a QTX21 card through the exports: the fixture's I/O tree,
// opened as the host's "Show I/O control" opens it, follows the card while
// the script holds the supply on.
class JigboxTreeScript : public ScriptFixture {
protected:
    // The run's first tester entry is the simulated card's own entry.
    void ConfigureBoard(TesterConfigEntry& first) override { first = card.Entry(8); }

    // Starts `text` as the one test of a run and returns at once.
    void Start(const std::string& text) {
        const std::u16string path = platform::ToUtf16(Write("script.tdl", text));
        const char16_t* scripts[] = {path.c_str()};
        // Only one script path is passed, so the run has exactly one test.
        ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    }

    UsbOverPty usb;
    SimCard card{1};
    testsupport::ScopedSeam<TDriverWindowMaker> windows{DriverWindowMaker(), MakeDriverWindow};
};

TEST_F(JigboxTreeScript, TheSupplyBoxIsTickedWhileTheScriptHoldsTheSupplyOn) {
    // The engine's hardware driver must be the fixture itself, as the host's I/O control expects.
    auto* fixture = dynamic_cast<TJigbox*>(Engine().Hardware()->Driver());
    ASSERT_NE(fixture, nullptr);
    auto* window = dynamic_cast<TJigboxWindow*>(fixture->Window());
    ASSERT_NE(window, nullptr);
    // Opened through the export, as the host's "Show I/O control" opens it.
    velShowManualScreen(handle);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Screen()));
    QTreeWidget* tree = window->Tree().TreeList();
    TQtxPowerSupply& supply = fixture->GetCard(1)->Supply();
    QTreeWidgetItem* box = window->Tree().ItemOf(supply);
    QTreeWidgetItem* current = window->Tree().ItemOf(supply, TQtxPowerSupply::kCurrent);
    ASSERT_TRUE(box != nullptr && current != nullptr);
    card.model->SetLoad(85);

    // The 60 s wait keeps the run, and with it the supply, alive while the tree is checked.
    Start("SET_SUPPLY [101] = ON;\nWAITMS 60000;\n");
    // The card's own timer updates the tree while the script waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return current->text(kValue) == "0.085"; }, 5000))
        << current->text(kValue).toStdString();
    EXPECT_EQ(PaintedCheck(tree, box, kValue), Qt::Checked);
    EXPECT_EQ(TReading::Of(TQtxPowerSupply::kOn), fixture->GetCard(1)->GetSupplyState(101, TSample::Fresh));
    window->UpdateCard(1);
    EXPECT_EQ(PaintedCheck(tree, box, kValue), Qt::Checked);
    // An empty list of finished tests means the script is still in its wait.
    EXPECT_TRUE(recorder.Finished().empty()) << "still waiting";

    // The run's end resets the card: the supply goes off.
    velAbort(handle);
    // Waits up to 120 s for the one test to finish after the abort, before the tree is checked for
    // the supply going off.
    ASSERT_TRUE(recorder.WaitFinished(1, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return current->text(kValue) == "0.000"; }, 5000));
    EXPECT_EQ(PaintedCheck(tree, box, kValue), Qt::Unchecked);
}

}  // namespace
}  // namespace calvex::test
