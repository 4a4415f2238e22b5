// Pictures of the screens for the documentation, kept in the source tree:
// a picture is rewritten only when the widget looks different, so a test
// run leaves the checkout clean.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

#include <gtest/gtest.h>

inline void SaveScreenshot(QWidget& widget, const char* name) {
    widget.show();
    QCoreApplication::processEvents();
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull());
    const QString file = QStringLiteral(ORDWIN_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    const QImage image = shot.toImage().convertToFormat(QImage::Format_ARGB32);
    if (QImage(file).convertToFormat(QImage::Format_ARGB32) == image) return;
    std::filesystem::create_directories(ORDWIN_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(file));
}

// A picture that shows the time of a run (a session's log) differs on every
// run: it is written when it is missing or when ORDWIN_UPDATE_SCREENSHOTS
// is set.
inline void SaveRunScreenshot(QWidget& widget, const char* name) {
    const QString file = QStringLiteral(ORDWIN_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    if (QFileInfo::exists(file) && qEnvironmentVariableIsEmpty("ORDWIN_UPDATE_SCREENSHOTS")) {
        widget.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(widget.grab().isNull());
        return;
    }
    SaveScreenshot(widget, name);
}
