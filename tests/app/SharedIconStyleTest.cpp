// The program's style hands out one icon per standard picture, beneath an
// application style sheet as well as without one, and goes in once
// however often it is asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>
#include <memory>

#include "widgets/SharedIconStyle.h"

namespace {

qint64 YesIcon(const QStyle& style) { return style.standardIcon(QStyle::SP_DialogYesButton).cacheKey(); }

// Beside it: the base style makes a new icon each time it is asked.
TEST(SharedIconStyle, TheBaseStyleMakesANewIconEachTime) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    EXPECT_NE(YesIcon(*fusion), YesIcon(*fusion));
}

TEST(SharedIconStyle, OneIconPerPictureBeneathAStyleSheetOrWithout) {
    for (const QString sheet : {QString(), QStringLiteral("QLabel { color: black; }")}) {
        qApp->setStyleSheet(sheet);
        UseSharedStandardIcons();
        UseSharedStandardIcons();
        EXPECT_EQ(qApp->styleSheet(), sheet) << "the sheet stays the application's";
        EXPECT_EQ(YesIcon(*QApplication::style()), YesIcon(*QApplication::style())) << sheet.toStdString();
        qApp->setStyleSheet(QString());
        const auto* shared = qobject_cast<TSharedIconStyle*>(QApplication::style());
        ASSERT_NE(shared, nullptr) << "without the sheet the shared icons are the application's style";
        // Once, and never around a sheet's style, which goes with its sheet.
        EXPECT_EQ(qobject_cast<TSharedIconStyle*>(shared->baseStyle()), nullptr) << "put in once";
        EXPECT_FALSE(shared->baseStyle()->inherits("QStyleSheetStyle")) << "put around the sheet's style";
    }
}

}  // namespace
