// Moves a borderless window while the left button drags one of its
// caption widgets; the board windows, the script dialogs and the program's
// progress dialog are dragged so.
#pragma once

#include <QObject>
#include <QPoint>
#include <initializer_list>

class QWidget;

namespace calvex {

class TCaptionDrag : public QObject {
    Q_OBJECT

public:
    // Owned by `window`; watches each of `handles`.
    TCaptionDrag(QWidget* window, std::initializer_list<QWidget*> handles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool dragging_ = false;
    QPoint last_;
};

}  // namespace calvex
