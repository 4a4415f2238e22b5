#include "base/PromptService.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

namespace {

PromptService* current = nullptr;
int unattended = 0;

// The default button answers; without one, the box's first button does.
class DefaultAnswers : public PromptService {
public:
    Answer Show(Icon, const QString&, const QString&, Buttons buttons,
                std::optional<Answer> defaultButton = std::nullopt) override {
        if (defaultButton) return *defaultButton;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

QMessageBox::Icon ToQt(PromptService::Icon icon) {
    switch (icon) {
    case PromptService::Icon::Error: return QMessageBox::Critical;
    case PromptService::Icon::Information: return QMessageBox::Information;
    case PromptService::Icon::Warning: return QMessageBox::Warning;
    case PromptService::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(PromptService::Buttons buttons) {
    switch (buttons) {
    case PromptService::Buttons::Ok: return QMessageBox::Ok;
    case PromptService::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptService::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptService::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQt(PromptService::Answer answer) {
    switch (answer) {
    case PromptService::Answer::Ok: return QMessageBox::Ok;
    case PromptService::Answer::Cancel: return QMessageBox::Cancel;
    case PromptService::Answer::Yes: return QMessageBox::Yes;
    case PromptService::Answer::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// What Escape answers: No or Cancel, Ok where that is the only button.
PromptService::Answer CancelAnswer(PromptService::Buttons buttons) {
    switch (buttons) {
    case PromptService::Buttons::Ok: return PromptService::Answer::Ok;
    case PromptService::Buttons::YesNo: return PromptService::Answer::No;
    case PromptService::Buttons::OkCancel:
    case PromptService::Buttons::YesNoCancel: return PromptService::Answer::Cancel;
    }
    return PromptService::Answer::Cancel;
}

// A box's text takes at most this part of the screen's width: a long name
// or path wraps instead of widening the box past the screen.
constexpr int kTextShareOfScreen = 2;

// A word wider than the text may be (a path, a long name) would be cut at
// the label's edge: it gets invisible break points where its lines end.
QString BreakWideWords(const QString& text, const QFontMetrics& metrics, int width) {
    constexpr QChar kBreak(0x200B);  // zero width space
    QString broken;
    broken.reserve(text.size());
    int line = 0;
    for (const QChar c : text) {
        const int advance = metrics.horizontalAdvance(c);
        if (c.isSpace()) {
            line = 0;
        } else if (line + advance > width) {
            broken += kBreak;
            line = 0;
        }
        if (!c.isSpace()) line += advance;
        broken += c;
    }
    return broken;
}

void FitToScreen(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (label == nullptr || screen == nullptr) return;
    const int width = screen->availableGeometry().width() / kTextShareOfScreen;
    label->setMaximumWidth(width);
    box.setText(BreakWideWords(text, QFontMetrics(label->font()), width));
}

}  // namespace

PromptService::~PromptService() = default;

PromptService& PromptService::Current() {
    static QtPromptService qtService;
    static DefaultAnswers defaultAnswers;
    if (unattended > 0) return defaultAnswers;
    return current ? *current : qtService;
}

UnattendedPrompts::UnattendedPrompts() { ++unattended; }
UnattendedPrompts::~UnattendedPrompts() { --unattended; }

void PromptService::SetCurrent(PromptService* service) { current = service; }

PromptService::Answer QtPromptService::Show(Icon icon, const QString& title, const QString& text, Buttons buttons,
                                            std::optional<Answer> defaultButton) {
    // Shown over the window the person works in, which may go while the
    // box's loop runs (a board window whose engine closes) and take the box
    // along: the box lives on the heap, and a box gone counts as cancelled.
    const QPointer<QMessageBox> box =
        new QMessageBox(ToQt(icon), title, text, ToQt(buttons), QApplication::activeWindow());
    if (defaultButton) box->setDefaultButton(ToQt(*defaultButton));
    FitToScreen(*box, text);
    const int pressed = box->exec();
    if (box.isNull()) return CancelAnswer(buttons);
    delete box.data();
    switch (pressed) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return Answer::Ok;
    }
}
