// Moves a borderless window while its caption is dragged with the left
// button.
#pragma once

#include <QObject>
#include <QPoint>
#include <initializer_list>

class QWidget;

class TCaptionDrag : public QObject {
public:
    // Watches each handle; the drag moves `window`. Owned by `window`.
    TCaptionDrag(QWidget* window, std::initializer_list<QWidget*> handles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool dragging_ = false;
    QPoint origin_;
};
