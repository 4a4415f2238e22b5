#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

#include "Screenshot.h"

namespace {

// A test run leaves the checkout as it was: pictures go to the build tree.
TEST(Screenshot, IsWrittenIntoTheBuildTreeNotTheCheckout) {
    const char* name = "screenshot-of-the-screenshot-test.png";
    const QString written = testsupport::ScreenshotFolder() + QStringLiteral("/") + QString::fromLatin1(name);
    const QString documented = QStringLiteral(ORDWIN_SOURCE_DIR "/docs/screenshots/") + QString::fromLatin1(name);
    QFile::remove(written);
    QLabel label(QStringLiteral("Picture"));
    label.resize(120, 40);
    SaveScreenshot(label, name);
    EXPECT_EQ(QImage(written).size(), QSize(120, 40) * label.devicePixelRatio());
    const QString buildTree = QDir(QStringLiteral(ORDWIN_BINARY_DIR)).canonicalPath() + QStringLiteral("/");
    EXPECT_TRUE(QFileInfo(written).canonicalFilePath().startsWith(buildTree)) << written.toStdString();
    EXPECT_FALSE(QFile::exists(documented));
    QFile::remove(written);  // not a picture of the documentation
    QFile::remove(documented);
}

}  // namespace
