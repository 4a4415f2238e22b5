/*
 * The settable resources. A digital output group owns its bits, numbered from 1 and stored at
 * element bit - 1. Each bit refers back to the group for its group number and default name, and
 * stores only 0 or 1. The group's Update shows the group and then each bit through its own view.
 * SetBits, GetMask and BitString hold bitsLock_, so a mask is written or read as a whole. Analog
 * outputs show their millivolt value as text and level; PWM and USB objects are controls-only.
 */
#include "io/QtxOutputs.h"

#include "io/IoTexts.h"

namespace calvex {

// ---- TQtxDigitalOutput ----

TQtxDigitalOutput::TQtxDigitalOutput(const TQtxDigitalOutputGroup& group, int32_t bit)
    : TQtxOutput(bit, group.Binding(), group.Driver()), group_(group) {
    // Each concrete constructor calls MakeDefaultName itself, since a virtual call from the base
    // constructor would not reach this class's DefaultLabel.
    MakeDefaultName();
}

int32_t TQtxDigitalOutput::GroupNumber() const { return group_.Number(); }

std::u16string TQtxDigitalOutput::DefaultLabel() const {
    if (InTree()) return DecimalText(Number());
    // Uses the group's current label, so the group's default name must exist before its bits are
    // made.
    return group_.Label() + u"." + DecimalText(Number());
}

// ---- TQtxDigitalOutputGroup ----

TQtxDigitalOutputGroup::TQtxDigitalOutputGroup(int32_t number, int32_t bitCount, TIoBinding binding,
                                               TQtxDriver* driver, bool voltageAdjustable)
    : TQtxIo(number, binding, driver), voltageAdjustable_(voltageAdjustable) {
    // The bits' default names are made from the group's.
    MakeDefaultName();
    // A bitCount of 0 or less makes no bits; SetAll then does nothing and Bit returns null for
    // every number.
    for (int32_t bit = 1; bit <= bitCount; ++bit) bits_.push_back(std::make_unique<TQtxDigitalOutput>(*this, bit));
}

std::u16string TQtxDigitalOutputGroup::DefaultLabel() const {
    return NumberedText(InTree() ? "Group %d" : "DigOut G%d", Number());
}

std::u16string TQtxDigitalOutputGroup::CategoryText() const { return IoStrings().Text16(IoText::kDigitalOutputs); }

void TQtxDigitalOutputGroup::OnTreeBuilt(TIoTreeNode& node) {
    for (auto& bit : bits_) bit->AttachView(&node.AddChild(bit->Label(), TIoRow{bit.get(), 0}).RowsView());
}

void TQtxDigitalOutputGroup::SetAlias(std::u16string_view name) {
    TQtxIo::SetAlias(name);
    // Bit default names come from the group's Label, not its alias, so a non-empty alias leaves
    // them alone. An empty one resets the group first, and the bits then rebuild from its fresh
    // label.
    if (!name.empty()) return;
    for (auto& bit : bits_) bit->SetAlias(u"");
}

TQtxDigitalOutput* TQtxDigitalOutputGroup::Bit(int32_t bit) const {
    // Out-of-range numbers, 0 included, give null; BindBit and SetBitAlias then do nothing.
    if (bit < 1 || bit > BitCount()) return nullptr;
    return bits_[static_cast<size_t>(bit - 1)].get();
}

void TQtxDigitalOutputGroup::BindBit(int32_t bit, TQtxIoView* view) {
    if (TQtxDigitalOutput* b = Bit(bit)) b->AttachView(view);
}

void TQtxDigitalOutputGroup::SetBitAlias(int32_t bit, std::u16string_view name) {
    if (TQtxDigitalOutput* b = Bit(bit)) b->SetAlias(name);
}

bool TQtxDigitalOutputGroup::SetBits(int32_t first, int32_t last, int32_t mask) {
    if (first < 1 || first > last || last > BitCount()) return false;
    std::lock_guard<std::mutex> g(bitsLock_);
    const uint32_t bits = static_cast<uint32_t>(mask);
    for (int32_t bit = first; bit <= last; ++bit) {
        const int32_t shift = bit - first;
        // Example: first 3, last 5, mask 0b101 sets bit 3 to 1, bit 4 to 0 and bit 5 to 1. A shift
        // of 32 or more yields 0 rather than shifting past the word, so bits beyond the 32nd of a
        // range are cleared.
        bits_[static_cast<size_t>(bit - 1)]->SetValue(shift < 32 ? static_cast<int32_t>((bits >> shift) & 1u) : 0);
    }
    return true;
}

void TQtxDigitalOutputGroup::SetAll(int32_t mask) {
    // With no bits, SetBits would refuse anyway (last 0 < first 1).
    if (BitCount() > 0) SetBits(1, BitCount(), mask);
}

int32_t TQtxDigitalOutputGroup::GetMask() const {
    std::lock_guard<std::mutex> g(bitsLock_);
    uint32_t mask = 0;
    // Only the first 32 bits fit the mask; e.g. bits 1 and 3 on gives 5.
    for (size_t i = 0; i < bits_.size() && i < 32; ++i)
        if (bits_[i]->GetValue() != 0) mask |= 1u << i;
    return static_cast<int32_t>(mask);
}

std::u16string TQtxDigitalOutputGroup::BitString() const {
    std::lock_guard<std::mutex> g(bitsLock_);
    std::u16string text;
    // Reverse order puts the highest bit first: of 4 bits with 1 and 3 on, the text is "0101".
    for (auto it = bits_.rbegin(); it != bits_.rend(); ++it) text += (*it)->GetValue() != 0 ? u'1' : u'0';
    return text;
}

void TQtxDigitalOutputGroup::Present(TQtxIoView& view) {
    if (!InTree()) return;
    // A collapsed node shows the bit pattern. An expanded one shows the supply voltage when
    // adjustable, and blanks the cell otherwise. Controls mode shows nothing here.
    if (!view.Expanded()) {
        view.ShowText(0, BitString());
        view.ShowUnit(0, u"");
    } else if (voltageAdjustable_) {
        view.ShowText(0, ThousandthsText(voltageMv_.load()));
        view.ShowUnit(0, u"V");
        view.ShowLevel(0, voltageMv_.load());
    } else {
        view.ShowText(0, u"");
        view.ShowUnit(0, u"");
    }
}

void TQtxDigitalOutputGroup::Update() {
    TQtxIo::Update();
    for (auto& bit : bits_) bit->Update();
}

// ---- TQtxAnalogOutput ----

TQtxAnalogOutput::TQtxAnalogOutput(int32_t number, TIoBinding binding, TQtxDriver* driver)
    : TQtxOutput(number, binding, driver) {
    MakeDefaultName();
}

std::u16string TQtxAnalogOutput::DefaultLabel() const { return NumberedLabel("AnaOut%d"); }

std::u16string TQtxAnalogOutput::CategoryText() const { return IoStrings().Text16(IoText::kAnalogOutputs); }

void TQtxAnalogOutput::Present(TQtxIoView& view) {
    // The same millivolt value feeds both the text and the level.
    const int32_t mv = value_.load();
    view.ShowText(0, ThousandthsText(mv));
    view.ShowLevel(0, mv);
}

// ---- TQtxPwmOutput ----

TQtxPwmOutput::TQtxPwmOutput(int32_t number) : TQtxOutput(number, TIoBinding::Controls, nullptr) {
    // Fixed to controls with no driver, so the name never takes the tree form.
    MakeDefaultName();
}

std::u16string TQtxPwmOutput::DefaultLabel() const { return NumberedText("PWM Channel %d", Number()); }

// ---- TQtxUsb ----

TQtxUsb::TQtxUsb(int32_t number) : TQtxIo(number, TIoBinding::Controls, nullptr) { MakeDefaultName(); }

std::u16string TQtxUsb::DefaultLabel() const { return NumberedText("USB %d", Number()); }

}  // namespace calvex
