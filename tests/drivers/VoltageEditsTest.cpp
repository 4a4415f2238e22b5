// The supply and group voltage edits of every board window, typed into as
// a person types and sent with a click on their Set: a decimal comma reads
// as the point; any other text that is not a number is refused with a
// message, nothing goes to the board, and the edit shows again what the
// board holds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MessageBoxAnswerer.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80uModel.h"
#include "WindowRigs.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80u/Qtx80u.h"
#include "screens/Qtx50Window.h"
#include "screens/Qtx60Window.h"
#include "screens/Qtx80Window.h"

namespace calvex::test {
namespace {

// Typed in this order into each edit: a value accepted first, so that a
// refused text shows what the board holds rather than the window's first
// text.
constexpr std::array<const char*, 5> kTyped = {"12,5", "abc", "", "1,5,0", " 2,25 "};
constexpr size_t kCases = kTyped.size();

using Sent = std::array<std::optional<int32_t>, kCases>;
constexpr Sent kVolts = {12500, kRefusedField, kRefusedField, kRefusedField, 2250};
// A current limit is held to the supply's 3 A.
constexpr Sent kAmperes = {3000, kRefusedField, kRefusedField, kRefusedField, 2250};

struct EditRow {
    const char* edit;
    const char* units;  // as the refusal names them
    const char* button;
    uint8_t letter;
    size_t at;  // the 16-bit field's first byte in the packet
    Sent sent;
    std::array<const char*, kCases> shown;
};

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<WindowRig>()> open;
    std::vector<EditRow> rows;
};

// As short as the value allows, or with three decimals (QTX50).
constexpr std::array<const char*, kCases> kShort = {"12.5", "12.5", "12.5", "12.5", "2.25"};
constexpr std::array<const char*, kCases> kThreeDecimals = {"12.500", "12.500", "12.500", "12.500", "2.250"};
// An edit that keeps what was typed when it is sent.
constexpr std::array<const char*, kCases> kKept = {"12,5", "12.5", "12.5", "12.5", " 2,25 "};
// A current limit shows what the supply took.
constexpr std::array<const char*, kCases> kLimitTaken = {"3", "3", "3", "3", "2.25"};

// The QTX80 family's supply 1 and group 1, with its packets' layout.
std::vector<EditRow> FamilyRows(size_t supplyMv, size_t supplyMa, size_t groupMv, bool rewritesVoltage) {
    return {{"SetVoltageSupply1", "volts", "SetSupply1Button", 'a', supplyMv, kVolts, rewritesVoltage ? kShort : kKept},
            {"SetCurrentSupply1", "amperes", "SetSupply1Button", 'a', supplyMa, kAmperes, kLimitTaken},
            {"SetGroupVoltage1", "volts", "ConfigGroupButton1", 'b', groupMv, kVolts, kShort}};
}

const WindowCase kWindows[] = {
    {"QTX80",
     [] {
         return WindowRig::Open<TQtx80Window, TQtx80>(std::make_unique<PtyRig<TQtx80, qtxsim::Qtx80Model>>(1),
                                                      kQtx80WindowRow);
     },
     FamilyRows(3, 5, 3, true)},
    {"QTX80U",
     [] {
         return WindowRig::Open<TQtx80Window, TQtx80u>(std::make_unique<PtyRig<TQtx80u, qtxsim::Qtx80uModel>>(7),
                                                       kQtx80uWindowRow);
     },
     FamilyRows(3, 5, 3, false)},
    {"QTX80E", [] { return WindowRig::Open<TQtx80Window, TQtx80e>(std::make_unique<TcpRig>(), kQtx80eWindowRow); },
     FamilyRows(4, 6, 4, false)},
    {"QTX60",
     [] { return WindowRig::Open<TQtx60Window, TQtx60>(std::make_unique<PtyRig<TQtx60, qtxsim::Qtx60Model>>(4)); },
     {{"SetVoltageSupply1", "volts", "SetSupply1Button", 'a', 3, kVolts, kShort},
      {"SetCurrentSupply1", "amperes", "SetSupply1Button", 'a', 5, kAmperes, kLimitTaken},
      {"SetGroupVoltage1", "volts", "ConfigGroupButton1", 'b', 3, kVolts, kShort}}},
    {"QTX50",
     [] {
         return WindowRig::Open<TQtx50Window, TQtx50>(
             std::make_unique<PtyRig<TQtx50, qtxsim::Qtx50Model>>(80, false, 0));
     },
     {{"VoltageSupply1", "volts", "SetSupply1", 'Q', 1, kVolts, kThreeDecimals},
      {"GroupVoltage1", "volts", "GroupVoltageConfig", 'R', 1, kVolts, kThreeDecimals}}},
};

void CheckRow(const WindowRig& rig, const std::string& window, const EditRow& row) {
    const WindowHands::Match packet = Letter(row.letter);
    for (size_t i = 0; i < kCases; ++i) {
        const std::string what = window + " " + row.edit + " \"" + kTyped[i] + "\"";
        const size_t from = rig.Packets().Count();
        rig.TypeKeys(row.edit, QString::fromLatin1(kTyped[i]), Qt::Key_Delete);
        MessageBoxAnswerer answer({QMessageBox::Ok});
        QTest::mouseClick(rig.Find<QAbstractButton>(row.button), Qt::LeftButton);
        if (row.sent[i]) {
            EXPECT_TRUE(answer.Texts().empty()) << what;
            const std::optional<Bytes> sent = rig.Packets().WaitFor(from, packet);
            ASSERT_TRUE(sent) << what;
            EXPECT_EQ(Word(*sent, row.at), *row.sent[i]) << what;
        } else {
            ASSERT_EQ(answer.Texts().size(), 1u) << what;
            EXPECT_EQ(answer.Texts().front(), QStringLiteral("\"%1\" is not a number of %2. Nothing was sent.")
                                                  .arg(QString::fromLatin1(kTyped[i]), QString::fromLatin1(row.units)))
                << what;
            ASSERT_TRUE(rig.Packets().WaitForCount(
                from, [](const Bytes&) { return true; }, kPollsAfterAClick))
                << what;
            EXPECT_TRUE(rig.Packets().Since(from, packet).empty()) << what;
        }
        EXPECT_EQ(rig.Find<QLineEdit>(row.edit)->text(), QString::fromLatin1(row.shown[i])) << what;
    }
}

TEST(VoltageEdits, ADecimalCommaIsThePointAndAnyOtherTextIsRefusedAndSendsNothing) {
    for (const WindowCase& c : kWindows) {
        const std::unique_ptr<WindowRig> rig = c.open();
        for (const EditRow& row : c.rows) CheckRow(*rig, c.name, row);
    }
}

}  // namespace
}  // namespace calvex::test
