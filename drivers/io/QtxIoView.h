// Where an I/O object shows itself: the controls of a board window or a
// node of the I/O tree with its rows. Row 0 is the object itself; each
// class names its further rows. The window side implements this on the GUI
// thread; the objects call it only from their Update.
#pragma once

#include <cstdint>
#include <string_view>

namespace calvex {

// How an object is presented; it decides default names and what Update shows.
enum class TIoBinding { Controls, Tree };

class TQtxIoView {
public:
    virtual ~TQtxIoView() = default;
    // Controls: the caption (alias, else default name). Tree: the alias cell.
    virtual void ShowName(std::u16string_view name) = 0;
    // The value text of a row (edit text, label, value cell).
    virtual void ShowText(int row, std::u16string_view text) = 0;
    virtual void ShowChecked(int row, bool checked) = 0;
    // Track-bar or progress-bar position, or the tree's setting cell.
    virtual void ShowLevel(int row, int32_t level) = 0;
    // Unit label or unit cell; an empty unit hides a unit label.
    virtual void ShowUnit(int row, std::u16string_view unit) = 0;
    virtual void ShowVisible(int row, bool visible) = 0;
    // Tree only: whether the object's node is expanded.
    virtual bool Expanded() const { return false; }
};

}  // namespace calvex
