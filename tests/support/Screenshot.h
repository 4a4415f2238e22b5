// Pictures of the screens for the documentation. Tests write them into the
// build tree, <build>/screenshots (beside the bin folder of the test
// programs), never into the checkout: scripts/refresh-screenshots.sh runs
// the tests labelled "screenshots" and copies their pictures to
// docs/screenshots.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

inline QString ScreenshotFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
}

}  // namespace testsupport

// Shows `widget`, lets it lay itself out and writes its picture as `name`
// (a file name such as "pcb-manager.png") into the screenshot folder.
inline void SaveScreenshot(QWidget& widget, const char* name) {
    widget.show();
    QCoreApplication::processEvents();
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull()) << name;
    const QString folder = testsupport::ScreenshotFolder();
    ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + QString::fromLatin1(name))) << name;
}
