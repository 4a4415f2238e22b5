// The language fixture with the recording driver in place of the board's,
// and a recorder of the key-value reports the host receives.
#pragma once

#include <mutex>

#include "RecordingDriver.h"
#include "ScopedSeam.h"
#include "ScriptFixture.h"
#include "base/PacketHandler.h"
#include "host/DriverFactory.h"

namespace calvex::test {

struct KeyValueReport {
    std::string name, value, unit;
    int verdict;
    std::string limit;

    bool operator==(const KeyValueReport&) const = default;
};

inline void PrintTo(const KeyValueReport& r, std::ostream* out) {
    *out << r.name << "=" << r.value << " " << r.unit << " verdict " << r.verdict << " limit '" << r.limit << "'";
}

class CommandFixture : public ScriptFixture {
protected:
    void SetUp() override {
        current_ = this;
        ScriptFixture::SetUp();
        velSetKeyValueFn(handle, OnKeyValue);
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        current_ = nullptr;
    }

    // The recording driver in place of the board's while the fixture lives.
    testsupport::ScopedSeam<DriverMaker> driverSeam_{
        DriverOverride(), [this](int32_t, const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board) {
            auto made = std::make_unique<RecordingDriver>(callbacks, board);
            driver = made.get();
            return made;
        }};

    std::vector<KeyValueReport> KeyValues() {
        std::lock_guard guard(lock_);
        return keyValues_;
    }
    TPacketHandler& Packets() { return *driver->GetSerialFieldHandler(); }
    // The failure explanations (level 1) and argument errors (level 4).
    std::vector<std::string> Explanations() {
        std::vector<std::string> texts = recorder.Texts(1);
        for (const std::string& text : recorder.Texts(4)) texts.push_back(text);
        return texts;
    }
    // Runs `script` and checks the session result, the statement lines and
    // an explanation line unless `explanation` is empty.
    void ExpectRun(const char* script, int result, const std::vector<std::string>& lines, const char* explanation) {
        EXPECT_EQ(result, Run(script)) << script;
        EXPECT_THAT(StatementLines(), ::testing::ElementsAreArray(lines)) << script;
        if (*explanation) {
            EXPECT_THAT(Explanations(), ::testing::Contains(explanation)) << script;
        }
    }

    // From now on the host refuses to store the pairs whose name starts
    // with `prefix` (its key-value callback returns 0); it records them all.
    void HostRefusesKeysStartingWith(std::string prefix) {
        std::lock_guard guard(lock_);
        refusedPrefix_ = std::move(prefix);
    }

    RecordingDriver* driver = nullptr;

private:
    static int OnKeyValue(const char16_t* name, const char16_t* value, const char16_t* unit, int verdict,
                          const char16_t* limit, const char16_t*) {
        std::lock_guard guard(current_->lock_);
        const std::string key = platform::ToUtf8(platform::FromNullable(name));
        current_->keyValues_.push_back({key, platform::ToUtf8(platform::FromNullable(value)),
                                        platform::ToUtf8(platform::FromNullable(unit)), verdict,
                                        platform::ToUtf8(platform::FromNullable(limit))});
        const std::string& refused = current_->refusedPrefix_;
        return !refused.empty() && key.rfind(refused, 0) == 0 ? 0 : 1;
    }

    static inline CommandFixture* current_ = nullptr;
    std::mutex lock_;
    std::vector<KeyValueReport> keyValues_;
    std::string refusedPrefix_;
};

}  // namespace calvex::test
