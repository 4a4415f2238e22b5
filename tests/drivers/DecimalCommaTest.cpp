// Numbers written for a reader read back as written on a desktop whose
// locale writes a decimal comma: a script's real sent to an instrument and
// captured back, and the board windows' voltage edits, which are rewritten
// with what went out and read again by the next Set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DecimalCommaLocale.h"
#include "Peers.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "ScriptFixture.h"
#include "SettingsFolder.h"
#include "WindowRigs.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "screens/Qtx50Window.h"
#include "screens/Qtx60Window.h"
#include "screens/Qtx80Window.h"

namespace calvex::test {
namespace {

using ::testing::Contains;

// Before the engine's threads start and after they end.
struct DecimalCommaDesktop {
    testsupport::DecimalCommaLocale locale;
};

class DecimalComma : protected DecimalCommaDesktop, public ScriptFixture {
public:
    // Runs `text` with TCP channel 1 open to the instrument, a loopback
    // echo: the session's result.
    int RunWithInstrument(const std::string& text) {
        return Run("CONFIG_TCP [1] PORT = " + std::to_string(instrument_.Port()) + ", EOL = CRLF;\n" + text);
    }
    std::vector<std::string> Traces() { return recorder.Texts(0); }

protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::DecimalCommaLocale::Active())
            << "localedef could not build de_DE.UTF-8 (the locales package holds its sources)";
        // The C library itself writes the comma: what is under test must not.
        ASSERT_EQ(std::to_string(1.5), "1,500000");
        ScriptFixture::SetUp();
    }

private:
    SettingsFolder settings_;
    EchoServer instrument_;
};

// Types `typed` into the window's edit and clicks Set twice: the second
// Set reads back what the first wrote into the edit.
std::function<void(DecimalComma&)> SetTwice(std::function<std::unique_ptr<WindowRig>()> open, const char* edit,
                                            const char* button, uint8_t letter, size_t at, const char* typed,
                                            int32_t mv, const char* shown) {
    return [=](DecimalComma&) {
        const std::unique_ptr<WindowRig> rig = open();
        rig->TypeKeys(edit, QString::fromLatin1(typed), Qt::Key_Delete);
        for (const char* set : {"first", "second"}) {
            const size_t from = rig->Packets().Count();
            QTest::mouseClick(rig->Find<QAbstractButton>(button), Qt::LeftButton);
            const std::optional<Bytes> sent = rig->Packets().WaitFor(from, Letter(letter));
            ASSERT_TRUE(sent) << set;
            EXPECT_EQ(Word(*sent, at), mv) << set;
            EXPECT_EQ(rig->Find<QLineEdit>(edit)->text(), QString::fromLatin1(shown)) << set;
        }
    };
}

// A script sends a real to an instrument, which echoes it, and captures it
// back into another variable.
void RealToAnInstrumentAndBack(DecimalComma& test) {
    EXPECT_EQ(0, test.RunWithInstrument("VAR #v = 1500;\nVAR #w = 0;\n"
                                        "TRANSMIT_TCP [1] \"V=#v:f#\", LOG = ON;\n"
                                        "RECEIVE_TCP [1] \"V=#w:f#\", TIMEOUT = 5000;\n"
                                        "LOG \"w=#w#\";"));
    EXPECT_THAT(test.Traces(), Contains("TCP TX => V=1.500"));
    EXPECT_THAT(test.Traces(), Contains("w=1500"));
}

std::unique_ptr<WindowRig> Qtx50() {
    return WindowRig::Open<TQtx50Window, TQtx50>(std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0));
}
std::unique_ptr<WindowRig> Qtx60() {
    return WindowRig::Open<TQtx60Window, TQtx60>(std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4));
}
std::unique_ptr<WindowRig> Qtx80() {
    return WindowRig::Open<TQtx80Window, TQtx80>(std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1),
                                                 kQtx80WindowRow);
}

// A reading the window shows, in the form its edits are read in.
void Qtx50ReadingShown(DecimalComma&) {
    const std::unique_ptr<WindowRig> rig = Qtx50();
    EXPECT_TRUE(rig->UpdatedUntil([&] { return rig->Find<QLineEdit>("AnaIn1")->text() == "0.000"; }))
        << rig->Find<QLineEdit>("AnaIn1")->text().toStdString();
}

struct ReaderPath {
    const char* what;
    std::function<void(DecimalComma&)> check;
};

const ReaderPath kPaths[] = {
    {"a script's real to an instrument", RealToAnInstrumentAndBack},
    {"QTX50 supply voltage", SetTwice(Qtx50, "VoltageSupply1", "SetSupply1", 'Q', 1, "12.345", 12345, "12.345")},
    {"QTX50 group voltage", SetTwice(Qtx50, "GroupVoltage1", "GroupVoltageConfig", 'R', 1, "5.5", 5500, "5.500")},
    {"QTX60 supply voltage",
     SetTwice(Qtx60, "SetVoltageSupply1", "SetSupply1Button", 'a', 3, "12.345", 12345, "12.345")},
    {"QTX60 group voltage", SetTwice(Qtx60, "SetGroupVoltage1", "ConfigGroupButton1", 'b', 3, "2.5", 2500, "2.5")},
    {"QTX80 supply voltage",
     SetTwice(Qtx80, "SetVoltageSupply1", "SetSupply1Button", 'a', 3, "12.345", 12345, "12.345")},
    {"QTX80 group voltage", SetTwice(Qtx80, "SetGroupVoltage1", "ConfigGroupButton1", 'b', 3, "2.5", 2500, "2.5")},
    {"QTX50 analog reading", Qtx50ReadingShown},
};

TEST_F(DecimalComma, NumbersWrittenForAReaderUseThePoint) {
    for (const ReaderPath& path : kPaths) {
        SCOPED_TRACE(path.what);
        path.check(*this);
    }
}

}  // namespace
}  // namespace calvex::test
