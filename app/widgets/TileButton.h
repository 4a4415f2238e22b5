// One tile of the main window's tile menu: a coloured square with a large
// caption and a centred subtitle. Its tag selects what clicking it does.
#pragma once

#include <QColor>
#include <QPushButton>

class QLabel;

class TTileButton : public QPushButton {
    Q_OBJECT
public:
    TTileButton(int tag, const QString& caption, const QString& subtitle, QColor colour, QWidget* parent = nullptr);

    static constexpr QSize kMinimumSize{176, 106};
    static constexpr QSize kPreferredSize{250, 150};
    static constexpr QSize kMaximumSize{480, 320};

    QSize sizeHint() const override;
    int Tag() const { return tag_; }
    QString Caption() const;
    QString Subtitle() const;

private:
    int tag_;
    QLabel* caption_;
    QLabel* subtitle_;
};

// Colours of the design are given as Windows colour values (0x00BBGGRR).
QColor ColourFromBgr(int bgr);
