// Runs the screen tests offscreen inside one QApplication.
#include <gtest/gtest.h>

#include <QApplication>

#ifdef ORDWIN_TSAN_QT_QUEUE
#include "TsanQtQueue.h"

// Takes the hand-over of the posted-event queue before each delivery.
class TestApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        TsanQueueTaken();
        return QApplication::notify(receiver, event);
    }
};
#else
using TestApplication = QApplication;
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
