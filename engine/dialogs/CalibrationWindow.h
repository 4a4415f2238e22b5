// The CALIBRATE dialog as a Qt window: the caption, the live reading in a
// box that is green inside the limits and red outside, a track bar between
// the limits, an indicator of whether the adjustment moves towards the
// limits, and OK / Cancel. The reading and the done flag are atomics the
// worker polls; the sampler asks for the reading at hand without waiting.
// An input that gives no value shows "no value", and OK cannot accept it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>

#include "interpreter/ScriptDialogs.h"

class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace calvex {

struct TCalibrationShared {
    std::mutex lock;
    TAnswerSink sink;
    TInputSampler sampler;
    TCalibrationSetup setup;
    std::atomic<int32_t> value{0};
    std::atomic<bool> done{false};
    std::atomic<int32_t> state{kCalibrationCancelled};
};

class TCalibrationForm final : public QDialog {
public:
    static constexpr int kSampleMs = 100;

    explicit TCalibrationForm(std::shared_ptr<TCalibrationShared> shared);

    void Open();
    // The sample timer's slot; tests call it in place of waiting.
    void OnSample();

protected:
    void reject() override {}
    void hideEvent(QHideEvent* event) override;

private:
    void Close(int32_t state, int32_t answer);
    QString Text(int32_t value) const;
    void ShowReading(int32_t value);
    void ShowNoValue();

    std::shared_ptr<TCalibrationShared> shared_;
    TCalibrationSetup setup_;
    int32_t previous_ = 0;
    bool hasValue_ = true;
    QLabel* message_;
    QLabel* minLabel_;
    QLabel* maxLabel_;
    QFrame* valueBox_;
    QLabel* valueLabel_;
    QSlider* indicator_;
    QFrame* direction_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QTimer* timer_;
};

class TCalibrationWindow final : public TCalibration {
public:
    TCalibrationWindow();
    ~TCalibrationWindow() override;

    void Setup(TAnswerSink answer, TInputSampler sampler, const TCalibrationSetup& setup) override;
    void Show() override;
    void Hide() override;
    int32_t Value() const override { return shared_->value.load(); }
    void SetValue(int32_t value) override { shared_->value.store(value); }
    bool Done() const override { return shared_->done.load(); }
    int32_t State() const override { return shared_->state.load(); }

    TCalibrationForm* Form() const;

private:
    std::shared_ptr<TCalibrationShared> shared_;
    mutable std::mutex formLock_;
    QPointer<TCalibrationForm> form_;
};

}  // namespace calvex
