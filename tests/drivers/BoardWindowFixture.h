// What the board window tests share: hands on a window (its controls by
// name, typing and clicking, the packets an action puts on the wire, screen
// updates until something holds), and a driver on its simulated board over
// a pseudo-terminal with its window attached.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "MessageBoxAnswerer.h"
#include "Qtx80Fixture.h"
#include "SimBoard.h"
#include "SimEntry.h"
#include "UsbOverPty.h"
#include "screens/BoardWindow.h"

namespace calvex::test {

// A 16-bit field of a packet, low byte first.
inline int32_t Word(const Bytes& p, size_t at) { return p[at] | p[at + 1] << 8; }
// A 32-bit field of a packet, low byte first.
inline int64_t Long(const Bytes& p, size_t at) {
    return static_cast<int64_t>(static_cast<uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16) |
                                static_cast<uint32_t>(p[at + 3]) << 24);
}

// Which packets a check looks at, and the field it reads of one.
using Match = std::function<bool(const Bytes&)>;
using Field = std::function<int64_t(const Bytes&)>;
inline Field ByteAt(size_t at) {
    return [at](const Bytes& p) { return int64_t{p[at]}; };
}
inline Field WordAt(size_t at) {
    return [at](const Bytes& p) { return Word(p, at); };
}
inline Field LongAt(size_t at) {
    return [at](const Bytes& p) { return Long(p, at); };
}
// The packets `first` takes whose byte `at` is `value`.
inline Match With(Match first, size_t at, uint8_t value) {
    return [=](const Bytes& p) { return first(p) && p.size() > at && p[at] == value; };
}

// What a person types into each edit of a field table; each row adds a last
// case, a value just inside its edit's range.
inline constexpr std::array<const char*, 7> kTypedIntoFields = {"", "abc", "-5", "1e9", "2147483648", "256", "65536"};
inline constexpr size_t kFieldCases = kTypedIntoFields.size() + 1;

// A typed text the window refuses with a message: nothing is sent.
inline constexpr std::optional<int32_t> kRefusedField;
// Enough of a board's polling to know that a packet a click would have
// queued has gone out.
inline constexpr size_t kPollsAfterAClick = 6;

// An edit that feeds a packet field, with what each typed case sends and
// what the edit shows afterwards.
struct FieldEdit {
    const char* edit;
    const char* button;
    uint8_t letter;
    size_t at;  // the field's first byte in the packet
    bool word;  // 16 bits, else one byte
    const char* inside;
    std::array<std::optional<int32_t>, kFieldCases> sent;
    std::array<const char*, kFieldCases> shown;
};

class WindowHands {
public:
    using Match = test::Match;

    // The window the hands work on and the wire its board receives on.
    void Hold(TBoardWindow* window, const Wire* wire) {
        held_ = window;
        wire_ = wire;
    }
    template <class T = QWidget>
    T* Find(const char* name) const {
        T* found = held_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Type(const char* edit, const QString& text) const { Find<QLineEdit>(edit)->setText(text); }
    // As a person types: the window shown and active, the edit's page in
    // front, the edit focused, its text selected and replaced by key
    // presses to the focused widget, then `end` (Enter, say).
    void TypeKeys(const char* edit, const QString& text, Qt::Key end) const {
        QLineEdit* target = Find<QLineEdit>(edit);
        held_->show();
        for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
            if (const int page = held_->Pages()->indexOf(w); page >= 0) held_->Pages()->setCurrentIndex(page);
        }
        held_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(held_)) << edit;
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target) << edit;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), end);
    }
    void Click(const char* button) const { Find<QAbstractButton>(button)->click(); }
    // The next packet from now on that `match` accepts.
    std::optional<Bytes> After(const std::function<void()>& action, const Match& match, int ms = 2000) const {
        const size_t from = wire_->Count();
        action();
        return wire_->WaitFor(from, match, ms);
    }
    // Types each case into the row's edit and clicks its button: the field
    // of the packet that went out, or the refusal and no packet, and the
    // edit's text afterwards.
    void CheckFieldEdit(const FieldEdit& f, const Match& packet) const {
        for (size_t i = 0; i < kFieldCases; ++i) {
            const QString typed = QString::fromLatin1(i < kTypedIntoFields.size() ? kTypedIntoFields[i] : f.inside);
            const std::string what = std::string(f.edit) + " \"" + typed.toStdString() + "\"";
            const size_t from = wire_->Count();
            TypeKeys(f.edit, typed, Qt::Key_Delete);
            MessageBoxAnswerer answer({QMessageBox::Ok});
            QTest::mouseClick(Find<QAbstractButton>(f.button), Qt::LeftButton);
            EXPECT_EQ(answer.Texts().size(), f.sent[i] ? 0u : 1u) << what;
            if (f.sent[i]) {
                const auto sent = wire_->WaitFor(from, packet);
                ASSERT_TRUE(sent) << what;
                EXPECT_EQ(f.word ? Word(*sent, f.at) : (*sent)[f.at], *f.sent[i]) << what;
            } else {
                ASSERT_TRUE(wire_->WaitForCount(
                    from, [](const Bytes&) { return true; }, kPollsAfterAClick))
                    << what;
                EXPECT_TRUE(wire_->Since(from, packet).empty()) << what;
            }
            EXPECT_EQ(Find<QLineEdit>(f.edit)->text(), QString::fromLatin1(f.shown[i])) << what;
        }
    }
    // Waits until `done` holds after screen updates.
    bool UpdatedUntil(const std::function<bool()>& done) const {
        return QTest::qWaitFor(
            [&] {
                held_->UpdateScreen();
                return done();
            },
            3000);
    }

private:
    TBoardWindow* held_ = nullptr;
    const Wire* wire_ = nullptr;
};

// `Driver` on a simulated `Model` (checksum mode as the model's link
// wants it), reached through the pseudo-terminal as its USB device or COM
// port, with a `Window` attached; the wire records what the board receives.
template <class Model, class Driver, class Window>
class SimBoardWindowTest : public ::testing::Test, public WindowHands {
protected:
    SimBoardWindowTest(bool checksumMode, int32_t boardType, int32_t connectionKind = 0)
        : boardType_(boardType),
          connectionKind_(connectionKind),
          model(new Model),
          board(std::unique_ptr<qtxsim::SimModel>(model), checksumMode) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    }
    void SetUp() override {
        const std::string path = board.OpenPty();
        ASSERT_FALSE(path.empty());
        entry = testsupport::PtyEntry(path, boardType_, connectionKind_);
        driver = std::make_unique<Driver>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
        std::unique_ptr<Window> made = MakeWindow();
        window = made.get();
        driver->AttachWindow(std::move(made));
        Hold(window, &wire);
    }
    void TearDown() override {
        if (driver) driver->Abort(false);
        driver.reset();
    }
    virtual std::unique_ptr<Window> MakeWindow() {
        if constexpr (std::is_constructible_v<Window, Driver&>) {
            return std::make_unique<Window>(*driver);
        } else {
            return nullptr;
        }
    }

    const int32_t boardType_;
    const int32_t connectionKind_;
    UsbOverPty usb;
    Wire wire;
    Model* model;  // owned by the board
    qtxsim::SimBoard board;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<Driver> driver;
    Window* window = nullptr;
};

}  // namespace calvex::test
