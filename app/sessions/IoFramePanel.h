// TIoFramePanel: the run screen's I/O panel, handed to the engine as the
// owner of the board's controls. It says "No tester(s) connected" until a
// board driver places its controls in it, and again when they go.
#pragma once

#include <QWidget>

class QLabel;

class TIoFramePanel : public QWidget {
    Q_OBJECT
public:
    TIoFramePanel(const QString& caption, QWidget* parent = nullptr);

    QLabel* Caption() const { return caption_; }
    // Whether a driver's controls sit in the panel (the fixture's I/O tree).
    bool HoldsControls() const;

signals:
    void controlsChanged();

protected:
    void childEvent(QChildEvent* event) override;

private:
    QLabel* caption_ = nullptr;
};
