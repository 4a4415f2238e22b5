// Dialogs that answer as the test says, in place of the Qt windows: each
// ASK takes the next planned answer, each CALIBRATE the next planned
// close; what the statements handed them is recorded.
#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "Recorder.h"
#include "interpreter/ScriptDialogs.h"

namespace calvex::test {

// answer 0: the dialog never answers (the run's abort ends the wait).
struct PlannedAsk {
    int32_t answer;
    // Returned by ScriptedAsk::Result once this plan's show has answered; until then Result gives
    // -1.
    int32_t result;
    std::u16string text;
};

// ANALOG: the answer and the reading; VAR: closed with `state` once the
// statement has fed `closeAfter` values (0: it stays open).
struct PlannedCalibration {
    int32_t answer;
    int32_t value;
    // Applied only when SetValue reaches closeAfter; Show picks its own state from the answer
    // instead.
    int32_t state = kCalibrationOk;
    size_t closeAfter = 0;
};

// The text and picture a message box was set up with, recorded each time it is shown.
struct ShownMessage {
    std::u16string text, picture;
};

// Queues of plans shared by every dialog the factory builds, taken in order whichever instance
// asks, with lock_ guarding both queues.
class DialogScript {
public:
    void PlanAsk(PlannedAsk answer) {
        std::lock_guard guard(lock_);
        asks_.push_back(std::move(answer));
    }
    void PlanCalibration(PlannedCalibration close) {
        std::lock_guard guard(lock_);
        calibrations_.push_back(close);
    }
    ScriptDialogFactory Factory();

    testsupport::Recorder<TAskSetup> askSetups;
    testsupport::Recorder<TCalibrationSetup> calibrationSetups;
    // What an input's dialog read through its sampler when it was shown.
    testsupport::Recorder<TReading> samples;
    testsupport::Recorder<int32_t> fedValues;
    testsupport::Recorder<ShownMessage> messages;
    testsupport::Recorder<int> hides;

    PlannedAsk NextAsk() {
        std::lock_guard guard(lock_);
        // An empty queue gives answer 0, so an ASK with no plan left stays unanswered.
        if (asks_.empty()) return {0, 0, u""};
        PlannedAsk next = asks_.front();
        asks_.pop_front();
        return next;
    }
    PlannedCalibration NextCalibration() {
        std::lock_guard guard(lock_);
        // With no plan left, answer 0 and closeAfter 0 follow: Show sends no answer and SetValue
        // never closes the dialog.
        if (calibrations_.empty()) return {0, 0};
        PlannedCalibration next = calibrations_.front();
        calibrations_.pop_front();
        return next;
    }

private:
    std::mutex lock_;
    std::deque<PlannedAsk> asks_;
    std::deque<PlannedCalibration> calibrations_;
};

class ScriptedAsk final : public TAskDialog {
public:
    explicit ScriptedAsk(DialogScript& script) : script_(script) {}
    void Setup(TAnswerSink answer, const TAskSetup& setup) override {
        std::lock_guard guard(lock_);
        sink_ = std::move(answer);
        script_.askSetups.Add(setup);
    }
    void Show() override {
        const PlannedAsk planned = script_.NextAsk();
        // Leaves result_ and text_ at their earlier values, so Result stays -1 if no show has
        // answered.
        if (planned.answer == 0) return;
        TAnswerSink sink;
        {
            std::lock_guard guard(lock_);
            result_ = planned.result;
            text_ = planned.text;
            // The sink is copied under the lock and called after releasing it, so a sink that
            // calls Result or Answer on this dialog does not block on the non-recursive lock_.
            sink = sink_;
        }
        sink(planned.answer);
    }
    void Hide() override {}
    int32_t Result() const override {
        std::lock_guard guard(lock_);
        return result_;
    }
    std::u16string Answer() const override {
        std::lock_guard guard(lock_);
        return text_;
    }

private:
    DialogScript& script_;
    mutable std::mutex lock_;
    TAnswerSink sink_;
    int32_t result_ = -1;
    std::u16string text_;
};

class ScriptedCalibration final : public TCalibration {
public:
    explicit ScriptedCalibration(DialogScript& script) : script_(script) {}
    void Setup(TAnswerSink answer, TInputSampler sampler, const TCalibrationSetup& setup) override {
        std::lock_guard guard(lock_);
        sink_ = std::move(answer);
        sampler_ = std::move(sampler);
        kind_ = setup.inputKind;
        channel_ = setup.channel;
        // Taken here, before the request goes out: the statement may feed
        // values before the show has run.
        planned_ = script_.NextCalibration();
        fed_ = 0;
        done_ = false;
        state_ = kCalibrationOpen;
        script_.calibrationSetups.Add(setup);
    }
    void Show() override {
        std::unique_lock guard(lock_);
        // A given-value calibration neither samples nor answers here; only SetValue reaching
        // closeAfter or a Hide ends it.
        if (kind_ == kCalibrateGiven) return;
        // Shown on the host's thread, as a window samples when it opens.
        if (sampler_) script_.samples.Add(sampler_(kind_, channel_));
        value_ = planned_.value;
        // Only kAnswerOkYes counts as OK; any other answer, 0 included, sets the state to
        // cancelled, though 0 sends nothing to the sink.
        state_ = planned_.answer == kAnswerOkYes ? kCalibrationOk : kCalibrationCancelled;
        TAnswerSink sink = sink_;
        // Released before the sink runs for the same reason as in ScriptedAsk: the answer may call
        // back into Value or State.
        guard.unlock();
        if (planned_.answer != 0) sink(planned_.answer);
    }
    void Hide() override {
        std::lock_guard guard(lock_);
        done_ = true;
    }
    int32_t Value() const override {
        std::lock_guard guard(lock_);
        return value_;
    }
    void SetValue(int32_t value) override {
        std::lock_guard guard(lock_);
        value_ = value;
        script_.fedValues.Add(value);
        // With closeAfter 3, the third fed value sets the planned state and done_; with closeAfter
        // 0, feeding never closes the dialog.
        if (planned_.closeAfter != 0 && ++fed_ >= planned_.closeAfter) {
            state_ = planned_.state;
            done_ = true;
        }
    }
    bool Done() const override {
        std::lock_guard guard(lock_);
        return done_;
    }
    int32_t State() const override {
        std::lock_guard guard(lock_);
        return state_;
    }

private:
    DialogScript& script_;
    mutable std::mutex lock_;
    TAnswerSink sink_;
    TInputSampler sampler_;
    int32_t channel_ = 0;
    int32_t kind_ = 0;
    PlannedCalibration planned_{0, 0};
    size_t fed_ = 0;
    int32_t value_ = 0;
    bool done_ = false;
    int32_t state_ = kCalibrationOpen;
};

class ScriptedMessageBox final : public TMsgBox {
public:
    explicit ScriptedMessageBox(DialogScript& script) : script_(script) {}
    void Setup(const std::u16string& text, const std::u16string& picture) override {
        std::lock_guard guard(lock_);
        shown_ = {text, picture};
    }
    void Show() override {
        std::lock_guard guard(lock_);
        script_.messages.Add(shown_);
    }
    // Each Hide adds one entry, whether or not Show ran, so the recorder counts hides.
    void Hide() override { script_.hides.Add(1); }
    void SetResetMark() override {}

private:
    DialogScript& script_;
    std::mutex lock_;
    ShownMessage shown_;
};

inline ScriptDialogFactory DialogScript::Factory() {
    // Each call builds a fresh set of dialogs holding a reference to this script, so the
    // DialogScript must outlive every set it makes.
    return [this] {
        TScriptDialogs dialogs;
        dialogs.ask = std::make_unique<ScriptedAsk>(*this);
        dialogs.calibration = std::make_unique<ScriptedCalibration>(*this);
        dialogs.message = std::make_unique<ScriptedMessageBox>(*this);
        return dialogs;
    };
}

}  // namespace calvex::test
