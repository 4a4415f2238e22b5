// The three operator dialogs a script shows (ASK, CALIBRATE, SHOW_MESSAGE).
// The worker fills their settings before it posts the request; showing runs
// on the host's GUI thread, hiding may be asked from any thread. The engine
// core knows them only through these interfaces; the windows are made by
// the dialog factory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Reading.h"

namespace calvex {

// The answers a dialog gives: the executer's answer events 1 to 3; the
// interpreter's wait also tells an abort.
enum TDialogAnswer : int32_t { kAnswerAborted = 0, kAnswerOkYes = 1, kAnswerNoCancel = 2, kAnswerTimedOut = 3 };

// Sets the answer event (GUI thread).
using TAnswerSink = std::function<void(int32_t answer)>;
// The reading at hand of a digital (0) or analog (1) input: it never waits
// for the board, so the GUI never blocks; a board without a recent sample
// gives no value.
using TInputSampler = std::function<TReading(int32_t inputKind, int32_t channel)>;

enum TAskKind : int32_t { kAskOk = 0, kAskYesNo = 1, kAskInput = 2 };

struct TAskSetup {
    int32_t kind = kAskOk;
    std::u16string message;
    std::u16string picture;  // a path, empty for none
    int32_t timeoutMs = 0;   // 0 or less: no count-down
};

enum TCalibrationInput : int32_t { kCalibrateDigital = 0, kCalibrateAnalog = 1, kCalibrateGiven = 2 };
enum TCalibrationState : int32_t { kCalibrationOpen = 0, kCalibrationOk = 1, kCalibrationCancelled = 2 };

struct TCalibrationSetup {
    std::u16string name;
    int32_t inputKind = kCalibrateDigital;
    int32_t channel = 0;
    int32_t lowLimit = 0;
    int32_t highLimit = 0;
    std::u16string unit;  // a blank and the unit, or empty
    int32_t decimals = 0;
};

class TAskDialog {
public:
    virtual ~TAskDialog() = default;
    virtual void Setup(TAnswerSink answer, const TAskSetup& setup) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual int32_t Result() const = 0;  // 1 OK/Yes, 0 No, -1 time-out
    // The text typed into the input, owned by the dialog and copied under
    // its lock before the answer event is set.
    virtual std::u16string Answer() const = 0;
};

class TCalibration {
public:
    virtual ~TCalibration() = default;
    virtual void Setup(TAnswerSink answer, TInputSampler sampler, const TCalibrationSetup& setup) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The reading shown (an input's, or the one the statement gave).
    virtual int32_t Value() const = 0;
    virtual void SetValue(int32_t value) = 0;
    // Set once the dialog was closed in any way.
    virtual bool Done() const = 0;
    virtual int32_t State() const = 0;  // a TCalibrationState
};

class TMsgBox {
public:
    virtual ~TMsgBox() = default;
    virtual void Setup(const std::u16string& text, const std::u16string& picture) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Set by a run's reset: the next show places the box anew.
    virtual void SetResetMark() = 0;
};

struct TScriptDialogs {
    std::unique_ptr<TCalibration> calibration;
    std::unique_ptr<TAskDialog> ask;
    std::unique_ptr<TMsgBox> message;
};

// Makes the dialogs of a new interpreter; without one the dialog
// statements find no dialog and post nothing.
using ScriptDialogFactory = std::function<TScriptDialogs()>;

}  // namespace calvex
