/*
 * Implements the access box. While locked, the button compares the typed text with the machine's
 * secret setting for the box's code key; once unlocked, the same button parses the digits as an
 * unsigned 32-bit value and hands it to the write callback. The constructor ends with Lock(), so
 * every box starts locked, and MissingCodeText tells the user where the code was looked for when
 * none is configured.
 */
#include "screens/AccessBox.h"

#include <charconv>
#include <filesystem>
#include <limits>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "platform/Settings.h"
#include "screens/WindowParts.h"

namespace calvex {
namespace {

const QColor kLockedColour(0xA4, 0xA0, 0xA0);
// The edit's length bound while locked, so a code of any practical length can be typed; 32767 is
// QLineEdit's own default maximum.
constexpr int kNoLimit = 32767;
const QString kCodeRequired = QStringLiteral("A password is required");

}  // namespace

TAccessBox::TAccessBox(const Shape& shape, Write write, QWidget* parent)
    : QGroupBox(shape.title, parent),
      shape_(shape),
      write_(std::move(write)),
      notice_(new QLabel(kCodeRequired, this)),
      edit_(new QLineEdit(this)),
      button_(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(shape.panelName);
    notice_->setObjectName(shape.labelName);
    notice_->setWordWrap(true);
    edit_->setObjectName(shape.editName);
    button_->setObjectName(shape.buttonName);
    // Digits only, typed or pasted.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    // A code typed while locked shows as '*', whatever the style's own mark.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(int{u'*'}));
    // Auto-fill lets the grey Window colour that Lock() sets paint the panel's background.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(notice_);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &TAccessBox::ButtonClick);
    // Return in the edit acts as the button, so the code or the value can be entered from the
    // keyboard.
    connect(edit_, &QLineEdit::returnPressed, this, &TAccessBox::ButtonClick);
    Lock();
}

void TAccessBox::Lock() {
    unlocked_ = false;
    notice_->setText(kCodeRequired);
    notice_->show();
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kLockedColour);
    setPalette(grey);
    button_->setText(QStringLiteral("OK"));
    edit_->clear();
    // Lock lifts the unlocked length limit, since the code may be longer than the value's digits.
    edit_->setMaxLength(kNoLimit);
    edit_->setEchoMode(shape_.maskedWhileLocked ? QLineEdit::Password : QLineEdit::Normal);
}

void TAccessBox::ButtonClick() {
    const std::string text = edit_->text().toStdString();
    // An empty edit does nothing in either state, and no message is shown.
    if (text.empty()) return;
    if (!unlocked_) {
        const std::string code = platform::Settings::Instance().Secret(shape_.codeKey);
        // A machine without the code configured never unlocks, and says why.
        if (code.empty()) {
            notice_->setText(MissingCodeText());
            return;
        }
        // A wrong code is ignored silently: the box stays locked and the typed text stays in the
        // edit.
        if (text != code) return;
        unlocked_ = true;
        notice_->hide();
        setPalette(QPalette());
        button_->setText(QStringLiteral("Write"));
        edit_->clear();
        edit_->setEchoMode(QLineEdit::Normal);
        // With unlockedLength 0 the edit keeps the kNoLimit length that Lock set.
        if (shape_.unlockedLength > 0) edit_->setMaxLength(shape_.unlockedLength);
        return;
    }
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    // The validator lets only digits through, so the failure left here is a result out of range,
    // for example 4294967296.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A number beyond the 32-bit field is refused, never written as another.
    if (error != std::errc() || stop != end) {
        ShowRefusal(this, QStringLiteral("%1 cannot be written: the board takes 0 to %2. Nothing was sent.")
                              .arg(edit_->text())
                              .arg(std::numeric_limits<uint32_t>::max()));
        return;
    }
    // The box stays unlocked after a write, so more values can be written until Lock() is called.
    write_(value);
}

// Where the codes are looked for, and whether the file or only the code is
// missing.
QString TAccessBox::MissingCodeText() const {
    const std::string file =
        platform::Settings::Instance().FileOf(platform::SettingsScope::Machine, platform::kKeysPath);
    const QString where = QString::fromStdString(file);
    // If the settings file exists, the message instead names the key it lacks.
    if (!std::filesystem::exists(std::filesystem::path(file)))
        return QStringLiteral("The access codes file is missing: %1").arg(where);
    return QStringLiteral("%1 holds no %2").arg(where, QString::fromLatin1(shape_.codeKey));
}

}  // namespace calvex
