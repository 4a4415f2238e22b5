// TQtxIo: one resource of a controller board (a supply, an input, an output
// group, a channel...). The owning driver writes the values its replies
// bring and reads them back for the scripts; a board window or the I/O
// tree shows them through a TQtxIoView on its own thread. Values are
// atomics; names are under the object's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/IoStrings.h"
#include "io/IoTree.h"
#include "io/QtxIoView.h"

namespace calvex {

class TQtxDriver;

// One row a class hangs under its node in the tree.
struct TIoTreeRow {
    int kind;
    IoText name;
    std::u16string_view unit;
    bool hidden = false;
};

// The editors a tree cell offers.
enum class TIoEditorKind : int {
    kNone = -1,  // shown as text, not edited
    kServiceButton = 0,
    kCalibrationButton = 1,
    kTerminalButton = 2,
    kCheckBox = 3,
    kText = 4,
    kTrackBar1000 = 5,
    kTrackBar24000 = 6,
    kComboBox = 7,  // a fixed list, no typing
    kProgressBar24000 = 8,
};

struct TIoEditor {
    TIoEditorKind kind = TIoEditorKind::kNone;
    bool editable = false;
    // A button's caption, a text's or the combo's current text.
    std::u16string text;
    std::vector<std::u16string> items;  // combo only
    bool checked = false;               // check box only
};

// What the user did in a cell: a check state, a track-bar position or the
// chosen item (position, -1 for none with its text), or a typed text.
struct TIoEdit {
    bool checked = false;
    int32_t position = -1;
    std::u16string text;
};

class TQtxIo {
public:
    // Called with a change code when the user changes the object's settings.
    using ChangeHandler = void (*)(int32_t code, void* context);

    // `driver` is the owner in tree mode (its inline editors call it).
    TQtxIo(int32_t number, TIoBinding binding, TQtxDriver* driver);
    virtual ~TQtxIo() = default;
    TQtxIo(const TQtxIo&) = delete;
    TQtxIo& operator=(const TQtxIo&) = delete;

    // Empty name: back to the default name; else the alias.
    virtual void SetAlias(std::u16string_view name);
    // Shows the name (when it changed) and the value through the view.
    virtual void Update();
    virtual void SetChangeHandler(ChangeHandler handler, void* context);
    // The settings' side (terminal or editor) reports a change.
    void NotifyChange(int32_t code) const;

    int32_t Number() const { return number_; }
    TIoBinding Binding() const { return binding_; }
    TQtxDriver* Driver() const { return driver_; }
    std::u16string Label() const;
    std::u16string Alias() const;
    // What a caption shows: the alias, else the default name.
    std::u16string DisplayName() const;
    bool AliasChanged() const { return aliasChanged_.load(); }
    // The view is the window's; it must outlive its attachment.
    void AttachView(TQtxIoView* view) { view_ = view; }

    // ---- Tree-bound objects ----
    // Finds or creates the category node under `parent`, adds the object's
    // node (its label, row record (this, 0)) and its rows, and shows itself
    // there from now on. Returns the object's node.
    TIoTreeNode& AttachTree(TIoTreeNode& parent);
    // The editor of a cell of the object's node (row 0) or of one of its
    // rows; `expanded` tells whether the object's node is expanded.
    virtual TIoEditor Editor(TIoColumn column, int row, bool expanded) const { return {}; }
    // Stores what the user chose and sends it to the board through the
    // driver, without waiting. Buttons are the tree's to handle.
    virtual void Edit(TIoColumn column, int row, const TIoEdit& edit) {}

protected:
    virtual void MakeDefaultName();
    virtual std::u16string DefaultLabel() const;
    // The usual default name: the number in the tree, else `controlsFormat`
    // with the number.
    std::u16string NumberedLabel(const char* controlsFormat) const;
    // Writes the value side; the name is already shown.
    virtual void Present(TQtxIoView& view) = 0;
    void SetAliasText(std::u16string alias);
    bool InTree() const { return binding_ == TIoBinding::Tree; }
    // What AttachTree builds: the category text, the rows, the unit of the
    // object's own node, and what a class adds once the rows stand.
    virtual std::u16string CategoryText() const { return {}; }
    virtual std::span<const TIoTreeRow> TreeRows() const { return {}; }
    virtual std::u16string_view NodeUnit() const { return {}; }
    virtual void OnTreeBuilt(TIoTreeNode& node) {}
    TQtxIoView* View() const { return view_; }

private:
    const int32_t number_;
    const TIoBinding binding_;
    TQtxDriver* const driver_;
    mutable std::mutex nameLock_;
    std::u16string label_;
    std::u16string alias_;
    std::atomic<bool> aliasChanged_{false};
    std::atomic<ChangeHandler> handler_{nullptr};
    std::atomic<void*> handlerContext_{nullptr};
    TQtxIoView* view_ = nullptr;
};

// A resource with one integer value.
class TQtxValueIo : public TQtxIo {
public:
    using TQtxIo::TQtxIo;
    virtual int32_t GetValue() const { return value_.load(); }
    virtual void SetValue(int32_t value) { value_.store(value); }

protected:
    void Present(TQtxIoView&) override {}
    std::atomic<int32_t> value_{0};
};

// Base of the read-only values.
class TQtxInput : public TQtxValueIo {
public:
    using TQtxValueIo::TQtxValueIo;
};

// Base of the settable values.
class TQtxOutput : public TQtxValueIo {
public:
    using TQtxValueIo::TQtxValueIo;
};

}  // namespace calvex
