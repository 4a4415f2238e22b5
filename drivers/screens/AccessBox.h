// A factory value behind an access code: the "A password is required"
// label, a digits-only edit and a button that reads "OK" while locked and
// "Write" once the code was typed. The code comes from the machine's key
// settings (never a literal); typed text is not kept or logged.
#pragma once

#include <QGroupBox>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace calvex {

// The names of the access codes in the key settings.
inline constexpr char kSerialNumberCodeKey[] = "SerialNumberAccessCode";
inline constexpr char kVrefCodeKey[] = "VrefAccessCode";

class TAccessBox : public QGroupBox {
    Q_OBJECT

public:
    struct Shape {
        QString title;
        QString panelName;
        QString labelName;
        QString editName;
        QString buttonName;
        const char* codeKey;
        int unlockedLength;      // the digits the value takes; 0: no limit
        bool maskedWhileLocked;  // the code is typed as '*'
    };
    using Write = std::function<void(uint32_t value)>;

    TAccessBox(const Shape& shape, Write write, QWidget* parent = nullptr);

    // Locked again: label shown, panel grey, "OK", edit emptied.
    void Lock();
    bool Unlocked() const { return unlocked_; }
    QLineEdit* Edit() const { return edit_; }
    QPushButton* Button() const { return button_; }
    QLabel* Notice() const { return notice_; }

private:
    void ButtonClick();
    QString MissingCodeText() const;

    const Shape shape_;
    const Write write_;
    QLabel* notice_;
    QLineEdit* edit_;
    QPushButton* button_;
    bool unlocked_ = false;
};

}  // namespace calvex
