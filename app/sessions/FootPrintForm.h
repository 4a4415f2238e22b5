// The borderless, always-on-top window "Footprints": the connector of each
// of the fixture's three test heads as pictures of its pins. A click on a
// pin names its signal, highlights it and narrows the script editor's
// command list to the commands acting on it; a double click, or the help
// icon, opens the hardware manual at the pin's topic.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

#include "sessions/FootPrintPins.h"

class IHelpProvider;
class QLabel;
class QTabBar;
class QToolButton;
class TfrScriptEditor;
class TPinPicture;
class QWidget;

class TFootPrint : public QDialog {
    Q_OBJECT
public:
    // `editor` and `help` may be null (nothing is filtered, no help opens);
    // the pictures are read from `pictureDir`, named "%02d_dis.png" (not
    // selected) and "%02d.png" (selected) by pin number.
    TFootPrint(QWidget* owner, TfrScriptEditor* editor, IHelpProvider* help, const QString& pictureDir);
    // The program's picture folder: "Img" beside the program.
    static QString ProgramPictureDir();

    void ResetHead(int tab);
    // `tag`: the pin number, 0 for the head's background.
    void PinClick(int tag);
    void PinDblClick();
    void TabControlChange(int tab);
    void HelpIconClick();

    int SelectedPin() const { return selected_; }
    int HelpContext() const { return helpContext_; }
    int CurrentHead() const { return head_; }
    // The picture of a head's pin by number; null for no such pin.
    QLabel* Pin(int head, int tag) const;
    // The head's background, under its pins.
    QWidget* Background(int head) const;

    QTabBar* TabControl = nullptr;
    std::array<QWidget*, kTestHeadCount> Type{};
    QLabel* PinName = nullptr;
    QToolButton* HelpIcon = nullptr;
    QToolButton* CloseBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildHead(int head, QWidget* parent);
    void ShowPicture(int tag, bool selected);
    void SelectHeadCategory();

    TfrScriptEditor* editor_;
    IHelpProvider* help_;
    QString pictureDir_;
    int head_ = 0;
    // Index of the selected pin of the current head; -1 when none.
    int selected_ = -1;
    int helpContext_ = 0;
    // Per head: the pins in pin order, and the background under them.
    std::array<std::vector<TPinPicture*>, kTestHeadCount> pins_;
    std::array<QWidget*, kTestHeadCount> backgrounds_{};
};
