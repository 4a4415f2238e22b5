#include "base/PromptService.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace {

PromptService* current = nullptr;
int unattended = 0;
WithdrawableQuestion* innermostQuestion = nullptr;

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

// A box's text takes at most this part of the screen's width and height: a
// long name or path is shortened in its middle instead of growing the box
// past the screen, and the buttons and the frame keep the rest.
constexpr int kTextShareOfScreen = 2;
// Each shortening of a paragraph too tall keeps this part of it.
constexpr int kKeptQuarters = 3;
constexpr qsizetype kShortestCut = 8;
const QString kElision(QChar(0x2026));  // horizontal ellipsis

// A word wider than the text may be (a path, a long name) is shortened in
// its middle to that width: the label's own word wrap then keeps every word
// whole on a line, and the text holds no invisible characters.
QString ShortenWideWords(const QString& text, const QFontMetrics& metrics, int width) {
    QString shortened;
    shortened.reserve(text.size());
    QString word;
    const auto endWord = [&] {
        shortened += metrics.horizontalAdvance(word) > width ? metrics.elidedText(word, Qt::ElideMiddle, width) : word;
        word.clear();
    };
    for (const QChar c : text) {
        if (!c.isSpace()) {
            word += c;
            continue;
        }
        endWord();
        shortened += c;
    }
    endWord();
    return shortened;
}

int WrappedHeight(const QString& text, const QFontMetrics& metrics, int width) {
    return metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, text).height();
}

// The text less its middle, `kept` characters of it left; a pair of
// surrogates stays whole or goes.
QString CutMiddle(const QString& text, qsizetype kept) {
    qsizetype head = kept / 2;
    qsizetype tail = kept - head;
    if (head > 0 && text.at(head - 1).isHighSurrogate()) --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate()) --tail;
    return text.left(head) + kElision + text.right(tail);
}

// Many short words (a path of many folders with blanks) wrap to more lines
// than the screen holds: the longest paragraph loses its middle until the
// text fits `height`.
QString ShortenTallText(const QString& text, const QFontMetrics& metrics, int width, int height) {
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    while (WrappedHeight(paragraphs.join(QLatin1Char('\n')), metrics, width) > height) {
        const auto longest = std::max_element(paragraphs.begin(), paragraphs.end(),
                                              [](const QString& a, const QString& b) { return a.size() < b.size(); });
        if (longest->size() <= kShortestCut) break;
        *longest = CutMiddle(*longest, longest->size() * kKeptQuarters / 4);
    }
    return paragraphs.join(QLatin1Char('\n'));
}

void FitToScreen(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (label == nullptr || screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const int width = area.width() / kTextShareOfScreen;
    const QFontMetrics metrics(label->font());
    label->setMaximumWidth(width);
    box.setText(
        ShortenTallText(ShortenWideWords(text, metrics, width), metrics, width, area.height() / kTextShareOfScreen));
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

WithdrawableQuestion::WithdrawableQuestion() : outer_(innermostQuestion) { innermostQuestion = this; }
WithdrawableQuestion::~WithdrawableQuestion() { innermostQuestion = outer_; }

void WithdrawableQuestion::Hold(QDialog* box) {
    if (innermostQuestion == nullptr || innermostQuestion->held_) return;
    innermostQuestion->held_ = true;
    innermostQuestion->box_ = box;
}

void WithdrawableQuestion::Withdraw() {
    if (box_.isNull() || !box_->isVisible()) return;
    withdrawn_ = true;
    box_->reject();
}

PromptService::Answer QtPromptService::Show(Icon icon, const QString& title, const QString& text, Buttons buttons,
                                            std::optional<Answer> defaultButton) {
    // Shown over the window the person works in, which may go while the
    // box's loop runs (a board window whose engine closes) and take the box
    // along: the box lives on the heap, and a box gone counts as cancelled.
    const QPointer<QMessageBox> box =
        new QMessageBox(ToQt(icon), title, text, ToQt(buttons), QApplication::activeWindow());
    if (defaultButton) box->setDefaultButton(ToQt(*defaultButton));
    FitToScreen(*box, text);
    WithdrawableQuestion::Hold(box);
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
