// TfrStatusLeds: the strip of status lights on the run screen: the verdict
// light with its text, and a "Placed" and a "Connected" light for each of
// the three test heads. Setters compare with what is shown and redraw only
// what changed, because status records arrive many times a second.
#pragma once

#include <QFrame>
#include <QPixmap>
#include <array>

#include "sessions/model/StatusLights.h"

class QLabel;

class TfrStatusLeds : public QFrame, public IStatusLights {
    Q_OBJECT
public:
    explicit TfrStatusLeds(QWidget* parent = nullptr);

    void SetConnected(int head1, int head2, int head3) override;
    void SetPlaced(int head1, int head2, int head3) override;
    void SetVerdict(int verdict, bool visible) override;
    void FrameResize();

    // Lights drawn since construction (each light counts once).
    int Redraws() const { return redraws_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Picture { kRed, kGreen, kGrey, kBlue, kPictures };

    QLabel* AddLight(QWidget* panel, const QString& name, const QString& hint);
    void SetHeads(HeadLights& stored, const HeadLights& lights, const std::array<QLabel*, kTestHeads>& images);
    void Draw(QLabel* image, Picture picture);
    static Picture LightPicture(int state);

    QWidget* VerdictPanel = nullptr;
    QLabel* VerdictLed = nullptr;
    QLabel* VerdictText = nullptr;
    QWidget* UutPanel = nullptr;
    QLabel* PlacedLabel = nullptr;
    std::array<QLabel*, kTestHeads> PresentLed{};
    QWidget* ComPanel = nullptr;
    QLabel* ConnLabel = nullptr;
    std::array<QLabel*, kTestHeads> ComLed{};

    HeadLights connected_{};
    HeadLights placed_{};
    int verdict_ = 0;
    bool verdictVisible_ = false;
    std::array<QPixmap, kPictures> pictures_;
    int redraws_ = 0;
};
