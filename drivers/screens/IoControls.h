// The controls of a board window as views of the board's I/O objects: each
// shows what its object's Update hands it. They never act on the board;
// the window connects their user signals to the core.
#pragma once

#include <QString>

#include "io/QtxIoView.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

namespace calvex {

QString ToQString(std::u16string_view text);

// A check box (digital input, output bit, USB port); its caption is the name.
class TCheckView : public TQtxIoView {
public:
    explicit TCheckView(QAbstractButton* box) : box_(box) {}
    void ShowName(std::u16string_view name) override;
    void ShowText(int, std::u16string_view) override {}
    void ShowChecked(int row, bool checked) override;
    void ShowLevel(int, int32_t) override {}
    void ShowUnit(int, std::u16string_view) override {}
    void ShowVisible(int, bool) override {}

private:
    QAbstractButton* box_;
};

// A read-only value with its caption (analog input).
class TValueView : public TQtxIoView {
public:
    TValueView(QLabel* caption, QLineEdit* value) : caption_(caption), value_(value) {}
    void ShowName(std::u16string_view name) override;
    void ShowText(int row, std::u16string_view text) override;
    void ShowChecked(int, bool) override {}
    void ShowLevel(int, int32_t) override {}
    void ShowUnit(int, std::u16string_view) override {}
    void ShowVisible(int, bool) override {}

private:
    QLabel* caption_;
    QLineEdit* value_;
};

// A track bar with its caption and value label (analog output). Moving the
// bar from here sends nothing.
class TTrackView : public TQtxIoView {
public:
    TTrackView(QLabel* caption, QSlider* bar, QLabel* value) : caption_(caption), bar_(bar), value_(value) {}
    void ShowName(std::u16string_view name) override;
    void ShowText(int row, std::u16string_view text) override;
    void ShowChecked(int, bool) override {}
    void ShowLevel(int row, int32_t level) override;
    void ShowUnit(int, std::u16string_view) override {}
    void ShowVisible(int, bool) override {}

private:
    QLabel* caption_;
    QSlider* bar_;
    QLabel* value_;
};

// A counter: value edit, unit label, mode and edge labels, reset button
// (enabled only while the counter counts).
class TCounterView : public TQtxIoView {
public:
    struct Controls {
        QLabel* caption;
        QLineEdit* value;
        QLabel* unit;
        QLabel* mode;
        QLabel* edge;
        QWidget* reset;
    };
    explicit TCounterView(const Controls& controls) : c_(controls) {}
    void ShowName(std::u16string_view name) override;
    void ShowText(int row, std::u16string_view text) override;
    void ShowChecked(int, bool) override {}
    void ShowLevel(int, int32_t) override {}
    void ShowUnit(int row, std::u16string_view unit) override;
    void ShowVisible(int row, bool visible) override;

private:
    Controls c_;
};

}  // namespace calvex
