// The settable resources: digital output groups and their bits, analog
// outputs, PWM outputs and USB port switches.
#pragma once

#include <memory>
#include <vector>

#include "io/QtxIo.h"

namespace calvex {

class TQtxDigitalOutputGroup;

// One bit of a group; its number counts from 1 within the group.
class TQtxDigitalOutput : public TQtxOutput {
public:
    TQtxDigitalOutput(const TQtxDigitalOutputGroup& group, int32_t bit);
    void SetValue(int32_t value) override { value_.store(value != 0 ? 1 : 0); }
    int32_t GroupNumber() const;
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    void Edit(TIoColumn column, int row, const TIoEdit& edit) override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override { view.ShowChecked(0, value_.load() != 0); }

private:
    const TQtxDigitalOutputGroup& group_;
};

// A group of output bits with its supply voltage. Bit n is element n - 1.
class TQtxDigitalOutputGroup : public TQtxIo {
public:
    TQtxDigitalOutputGroup(int32_t number, int32_t bitCount, TIoBinding binding = TIoBinding::Controls,
                           TQtxDriver* driver = nullptr, bool voltageAdjustable = false);

    // Empty: default name for the group and every bit; else the group's alias.
    void SetAlias(std::u16string_view name) override;
    // The bit's view (a check box or a tree node).
    void BindBit(int32_t bit, TQtxIoView* view);
    void SetBitAlias(int32_t bit, std::u16string_view name);
    // Bits first..last take successive mask bits, least significant first;
    // false, and nothing changes, outside 1 <= first <= last <= BitCount.
    bool SetBits(int32_t first, int32_t last, int32_t mask);
    void SetAll(int32_t mask);
    // Bit n of the result is the value of bit n + 1.
    int32_t GetMask() const;
    void SetVoltage(int32_t mv) { voltageMv_.store(mv); }
    int32_t GetVoltage() const { return voltageMv_.load(); }
    int32_t BitCount() const { return static_cast<int32_t>(bits_.size()); }
    bool VoltageAdjustable() const { return voltageAdjustable_; }
    // Highest bit first, one '0' or '1' per bit.
    std::u16string BitString() const;
    TQtxDigitalOutput* Bit(int32_t bit) const;
    // Shows the group, then every bit.
    void Update() override;
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    void Edit(TIoColumn column, int row, const TIoEdit& edit) override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override;
    // A node per bit under the group's node.
    void OnTreeBuilt(TIoTreeNode& node) override;

private:
    const bool voltageAdjustable_;
    std::atomic<int32_t> voltageMv_{0};
    // Multi-bit writes and reads see whole masks.
    mutable std::mutex bitsLock_;
    std::vector<std::unique_ptr<TQtxDigitalOutput>> bits_;
};

class TQtxAnalogOutput : public TQtxOutput {
public:
    TQtxAnalogOutput(int32_t number, TIoBinding binding = TIoBinding::Controls, TQtxDriver* driver = nullptr);
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    void Edit(TIoColumn column, int row, const TIoEdit& edit) override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override;
    std::u16string_view NodeUnit() const override { return u"V"; }
};

// Stores its settings only; the board window shows them itself.
class TQtxPwmOutput : public TQtxOutput {
public:
    explicit TQtxPwmOutput(int32_t number);
    void SetFrequency(int32_t hz) { frequency_.store(hz); }
    void SetDuty(int32_t percent) { duty_.store(percent); }
    void SetEnabled(bool on) { enabled_.store(on); }
    int32_t Frequency() const { return frequency_.load(); }
    int32_t Duty() const { return duty_.load(); }
    bool Enabled() const { return enabled_.load(); }

protected:
    std::u16string DefaultLabel() const override;

private:
    std::atomic<int32_t> frequency_{0};
    std::atomic<int32_t> duty_{0};
    std::atomic<bool> enabled_{false};
};

// A USB port switch (controls only).
class TQtxUsb : public TQtxIo {
public:
    explicit TQtxUsb(int32_t number);
    std::atomic<bool> on{false};

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override { view.ShowChecked(0, on.load()); }
};

}  // namespace calvex
