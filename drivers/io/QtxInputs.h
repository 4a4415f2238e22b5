// The read-only resources: a card's status block, digital and analog
// inputs, counters.
#pragma once

#include "io/QtxIo.h"

namespace calvex {

// Status block of a fixture card (tree only). Its label is the card's name.
class TQtxStatus : public TQtxInput {
public:
    enum Row { kSerialNumber = 1, kFirmwareVersion, kBoardSupply, kTemperature, kBoardDetection, kCommStatus };

    TQtxStatus(TQtxDriver* driver, std::u16string_view label);
    void SetValue(int32_t value) override { value_.store(value != 0 ? 1 : 0); }
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    // "Service settings %d" with the serial number.
    std::u16string ServiceCaption() const;

    std::atomic<int32_t> serialNumber{0};
    std::atomic<int32_t> boardSupplyMv{0};
    std::atomic<int32_t> temperature{0};
    std::atomic<bool> boardDetected{false};
    std::atomic<int32_t> firmwareVersion{0};   // major in bits 8-15, minor in 0-7
    std::atomic<int32_t> commStatus{0};
    std::atomic<int32_t> sequenceGaps{0};
    std::atomic<bool> serviceAllowed{false};
    std::atomic<int32_t> reserved{0};          // stored from the card's status reply, not shown

protected:
    std::u16string DefaultLabel() const override { return fixedLabel_; }
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override;
    std::span<const TIoTreeRow> TreeRows() const override;
    // The status node starts collapsed: it shows the serial number alone.
    void OnTreeBuilt(TIoTreeNode& node) override { node.SetExpanded(false); }

private:
    const std::u16string fixedLabel_;
};

// A board that reports its inputs in one word binds each input to its bit
// (ReadFrom, before any thread reads it): the word is then the one place
// the input's state is held, and SetValue no longer reaches it.
class TQtxDigitalInput : public TQtxInput {
public:
    TQtxDigitalInput(int32_t number, TIoBinding binding = TIoBinding::Controls, TQtxDriver* driver = nullptr);
    void ReadFrom(const std::atomic<uint32_t>& word, int bit);
    int32_t GetValue() const override;
    void SetValue(int32_t value) override { value_.store(value != 0 ? 1 : 0); }
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override;

private:
    const std::atomic<uint32_t>* word_ = nullptr;
    int bit_ = 0;
};

class TQtxAnalogInput : public TQtxInput {
public:
    TQtxAnalogInput(int32_t number, TIoBinding binding = TIoBinding::Controls, TQtxDriver* driver = nullptr);
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override;
    std::u16string_view NodeUnit() const override { return u"V"; }
};

// A counter input (controls only): a count, a frequency in Hz or a pulse
// width in microseconds, by its mode.
class TQtxCounter : public TQtxInput {
public:
    enum Mode : int32_t { kCount = 0, kFrequency = 1, kPulseWidth = 2 };
    enum Row { kModeLabel = 1, kEdgeLabel, kCountControl };

    TQtxCounter(int32_t number, int32_t mode, int32_t edge);

    std::atomic<int32_t> mode;
    std::atomic<int32_t> edge;   // 1 positive, any other negative

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
};

}  // namespace calvex
