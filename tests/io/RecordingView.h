// A view that keeps the last thing shown per row, for the Update tests.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "io/QtxIoView.h"

namespace calvex::test {

// Keeps only the last thing shown for each row: every map is keyed by row number, so a second
// ShowText(2, …) replaces the first.
struct RecordingView : TQtxIoView {
    void ShowName(std::u16string_view n) override {
        name = std::u16string(n);
        // Counts every call, so a test can tell a single showing of the name from a repeated one.
        ++namesShown;
    }
    void ShowText(int row, std::u16string_view t) override { text[row] = std::u16string(t); }
    void ShowChecked(int row, bool c) override { checked[row] = c; }
    void ShowLevel(int row, int32_t l) override { level[row] = l; }
    void ShowUnit(int row, std::u16string_view u) override { unit[row] = std::u16string(u); }
    void ShowVisible(int row, bool v) override { visible[row] = v; }
    bool Expanded() const override { return expanded; }

    // Starts collapsed; a test sets this to decide what Expanded() reports.
    bool expanded = false;
    std::optional<std::u16string> name;
    int namesShown = 0;
    std::map<int, std::u16string> text, unit;
    std::map<int, bool> checked, visible;
    std::map<int, int32_t> level;
};

}  // namespace calvex::test
