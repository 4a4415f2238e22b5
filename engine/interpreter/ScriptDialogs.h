// The three operator dialogs a script shows (ASK, CALIBRATE, SHOW_MESSAGE).
// The worker fills their settings before it posts the request; showing and
// hiding run on the host's GUI thread. The engine core knows them only
// through these interfaces; the windows are made by the dialog factory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace calvex {

class TTestExecuter;
class TTesterHardware;
class TVariable;

struct TAskSetup {
    int32_t kind = 0;  // 0 OK, 1 YES/NO, 2 INPUT
    std::u16string message;
    std::u16string picture;
    TVariable* answerTarget = nullptr;  // receives the input text
    int32_t timeoutMs = 0;
};

struct TCalibrationSetup {
    std::u16string name;
    int32_t inputKind = 0;  // 0 digital input, 1 analog input, 2 value set by the statement
    int32_t channel = 0;
    int32_t lowLimit = 0;
    int32_t highLimit = 0;
    std::u16string unit;
    int32_t decimals = 0;
};

class TAskDialog {
public:
    virtual ~TAskDialog() = default;
    virtual void Setup(TTestExecuter& executer, const TAskSetup& setup) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual int32_t Result() const = 0;  // 1 OK/Yes, 0 No, -1 time-out
};

class TCalibration {
public:
    virtual ~TCalibration() = default;
    virtual void Setup(TTestExecuter& executer, TTesterHardware& hardware, const TCalibrationSetup& setup) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual int32_t Value() const = 0;
    virtual void SetValue(int32_t value) = 0;
    virtual bool Done() const = 0;
    virtual int32_t State() const = 0;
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
