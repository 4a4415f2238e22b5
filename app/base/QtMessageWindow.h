// A message window whose posted messages reach a handler on the GUI thread
// through the Qt event loop, in posting order.
#pragma once

#include <QObject>
#include <functional>

#include "platform/WindowMessage.h"

class QtMessageWindow : public QObject, public platform::MessageWindow {
    Q_OBJECT
public:
    using Handler = std::function<void(const platform::WindowMsg&)>;
    // Must be created on the thread that runs the handler (the GUI thread).
    explicit QtMessageWindow(Handler handler, QObject* parent = nullptr);
    ~QtMessageWindow() override;

protected:
    void Enqueue(const platform::WindowMsg& msg) override;
    bool event(QEvent* e) override;

private:
    Handler handler_;
};
