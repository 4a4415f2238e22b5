// The SHOW_MESSAGE box as a Qt window: a borderless panel with the text
// and an optional picture that stays up while the script runs on, where
// the operator dragged it, until HIDE_MESSAGE, the next message or an
// abort. It does not take the focus from the program.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <mutex>

#include "interpreter/ScriptDialogs.h"

class QLabel;

namespace calvex {

struct TMsgBoxShared {
    std::mutex lock;
    std::u16string text;
    std::u16string picture;
    bool reload = false;  // the picture's file changed
    bool place = true;    // the next show places the box anew
};

class TMsgBoxForm final : public QDialog {
public:
    explicit TMsgBoxForm(std::shared_ptr<TMsgBoxShared> shared);

    void Open();

protected:
    void reject() override {}

private:
    std::shared_ptr<TMsgBoxShared> shared_;
    QLabel* text_;
    QLabel* picture_;
};

class TMsgBoxWindow final : public TMsgBox {
public:
    TMsgBoxWindow();
    ~TMsgBoxWindow() override;

    void Setup(const std::u16string& text, const std::u16string& picture) override;
    void Show() override;
    void Hide() override;
    void SetResetMark() override;

    TMsgBoxForm* Form() const;

private:
    std::shared_ptr<TMsgBoxShared> shared_;
    mutable std::mutex formLock_;
    QPointer<TMsgBoxForm> form_;
};

}  // namespace calvex
