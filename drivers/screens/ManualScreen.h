// TManualScreen: the "I/O control" window that hosts the manual panel of a
// board window; the fixture driver moves the panel into PlaceHolder.
#pragma once

#include <QWidget>

class QLabel;

namespace calvex {

class TManualScreen : public QWidget {
    Q_OBJECT

public:
    explicit TManualScreen(QWidget* owner = nullptr);

    QWidget* PlaceHolder() const { return placeHolder_; }
    QWidget* CaptionPanel() const { return captionPanel_; }
    QLabel* FormCaption() const { return formCaption_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* placeHolder_;
    QWidget* captionPanel_;
    QLabel* formCaption_;
    bool placed_ = false;
};

}  // namespace calvex
