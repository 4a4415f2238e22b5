// A board window's box whose board is closed while the box's own loop runs
// (the engine closed under it): the box ends unanswered, nothing is sent,
// the code the box returns to reads nothing of the gone board (a refused
// edit keeps what was typed instead of showing what the board holds), and
// the window goes only once the loop has returned. Beside each, the same
// box answered by its button, the window and its board staying.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "MessageBoxAnswerer.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80Model.h"
#include "WindowRigs.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "screens/Qtx50Window.h"
#include "screens/Qtx60Window.h"
#include "screens/Qtx80Window.h"

namespace calvex::test {
namespace {

struct BoxCase {
    const char* name;
    std::function<std::unique_ptr<WindowRig>()> open;
    // What a person does that opens the box.
    std::function<void(WindowRig&)> act;
    QString text;
    QMessageBox::StandardButton answer;
    const char* anyWidget;              // a widget of the window, to find the window by
    const char* refusedEdit = nullptr;  // the edit whose text was refused
};

std::unique_ptr<WindowRig> OpenQtx80() {
    return WindowRig::Open<TQtx80Window, TQtx80>(std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1),
                                                 kQtx80WindowRow);
}

const QString kTyped = QStringLiteral("abc");

std::unique_ptr<WindowRig> OpenQtx60() {
    return WindowRig::Open<TQtx60Window, TQtx60>(std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4));
}

std::unique_ptr<WindowRig> OpenQtx50() {
    return WindowRig::Open<TQtx50Window, TQtx50>(std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0));
}

// Letters typed into a volts edit and its Set clicked: the refusal box.
std::function<void(WindowRig&)> TypeLettersAndSet(const char* edit, const char* button) {
    return [edit, button](WindowRig& rig) {
        rig.TypeKeys(edit, kTyped, Qt::Key_Delete);
        QTest::mouseClick(rig.Find<QAbstractButton>(button), Qt::LeftButton);
    };
}

const QString kNotVolts = QStringLiteral("\"abc\" is not a number of volts. Nothing was sent.");

TEST(BoxOnClose, ABoardClosedWhileItsWindowsBoxIsOpenEndsTheBoxAndTheWindowAfterIt) {
    const BoxCase cases[] = {
        {"QTX80 supply refusal", OpenQtx80, TypeLettersAndSet("SetVoltageSupply1", "SetSupply1Button"), kNotVolts,
         QMessageBox::Ok, "SetVoltageSupply1", "SetVoltageSupply1"},
        {"QTX80 group refusal", OpenQtx80, TypeLettersAndSet("SetGroupVoltage1", "ConfigGroupButton1"), kNotVolts,
         QMessageBox::Ok, "SetGroupVoltage1", "SetGroupVoltage1"},
        {"QTX60 supply refusal", OpenQtx60, TypeLettersAndSet("SetVoltageSupply1", "SetSupply1Button"), kNotVolts,
         QMessageBox::Ok, "SetVoltageSupply1", "SetVoltageSupply1"},
        {"QTX60 group refusal", OpenQtx60, TypeLettersAndSet("SetGroupVoltage1", "ConfigGroupButton1"), kNotVolts,
         QMessageBox::Ok, "SetGroupVoltage1", "SetGroupVoltage1"},
        {"QTX50 supply refusal", OpenQtx50, TypeLettersAndSet("VoltageSupply1", "SetSupply1"), kNotVolts,
         QMessageBox::Ok, "VoltageSupply1", "VoltageSupply1"},
        {"QTX50 group refusal", OpenQtx50, TypeLettersAndSet("GroupVoltage1", "GroupVoltageConfig"), kNotVolts,
         QMessageBox::Ok, "GroupVoltage1", "GroupVoltage1"},
        {"QTX80 calibration question", OpenQtx80,
         [](WindowRig& rig) {
             rig.Find<QTabWidget>("ControlPage")->setCurrentIndex(1);
             QTest::mouseClick(rig.Find<QCheckBox>("SupplyCalibration"), Qt::LeftButton);
         },
         QStringLiteral("WARNING:\nAre you sure to enter calibration mode?\n"
                        "Doing so may result in permanently incorrect measurement values."),
         QMessageBox::No, "SupplyCalibration"},
    };
    for (const BoxCase& c : cases) {
        for (const bool closeUnderTheBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closeUnderTheBox ? ": board closed under the box" : ": answered"));
            std::unique_ptr<WindowRig> rig = c.open();
            QPointer<QWidget> window = rig->Find<QWidget>(c.anyWidget)->window();
            QPointer<QLineEdit> refused = c.refusedEdit ? rig->Find<QLineEdit>(c.refusedEdit) : nullptr;
            window->show();
            MessageBoxAnswerer boxes;
            if (closeUnderTheBox)
                boxes.Answer({{c.answer, [&rig] { rig.reset(); }}});
            else
                boxes.Answer({{c.answer}});
            c.act(*rig);
            EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.text});
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box is left open";
            if (refused) {
                EXPECT_EQ(refused->text() == kTyped, closeUnderTheBox)
                    << "an answered refusal shows what the board holds; a gone board is not read";
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(window.isNull(), closeUnderTheBox) << "the window goes with its board, after the box";
            rig.reset();
        }
    }
}

}  // namespace
}  // namespace calvex::test
