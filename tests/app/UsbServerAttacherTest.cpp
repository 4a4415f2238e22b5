// The program's device server bindings: the connect job runs on a progress
// dialog that is never shown, and change reports arrive through the event
// loop; without the library nothing is attached and one notice is given.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <sstream>

#include "RecordingPromptService.h"
#include "controllers/UsbServerAttacher.h"
#include "platform/DynamicLibrary.h"

namespace {

class UsbServerAttacherTest : public ::testing::Test {
protected:
    UsbServerAttacherTest() { Control<void()>("FakeUsbServerReset")(); }

    template <typename Fn>
    Fn* Control(const char* name) {
        return reinterpret_cast<Fn*>(controls_.Symbol(name));
    }

    std::vector<std::string> Log() {
        std::istringstream text(Control<const char*()>("FakeUsbServerLog")());
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    platform::DynamicLibrary controls_{FAKE_USBSERVER_PATH};
    RecordingPromptService prompts;
    QWidget owner;
};

TEST_F(UsbServerAttacherTest, AttachesThroughTheLibraryAndHearsItsChanges) {
    Control<void(const char*, uint32_t, const char*, uint32_t, int, int)>("FakeUsbServerAdd")(
        "Bench-1", 0x0A000005, "10.0.0.5", 0x42, 0, 0b0110);
    TUsbServerAttacher attacher(FAKE_USBSERVER_PATH, &owner);
    std::unique_ptr<IUsbServerBinding> binding = attacher.Attach(QStringLiteral("Bench-1"));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->IpAddressText(), u"10.0.0.5");
    const std::vector<std::string> attached{"open 0 0 0 0 0 1 0 0 0", "search", "walk",
                                            "attach 0x0A000005 0x00000042 0 000", "attach 0x0A000005 0x00000042 3 000"};
    EXPECT_EQ(Log(), attached);

    Control<void()>("FakeUsbServerReportChange")();
    EXPECT_EQ(Log().size(), attached.size());
    QCoreApplication::processEvents();
    EXPECT_EQ(Log().size(), attached.size() + 3);
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST_F(UsbServerAttacherTest, WithoutTheLibraryNothingIsAttachedAndTheUserIsToldOnce) {
    TUsbServerAttacher attacher("/nonexistent/libusbserver.so", &owner);
    EXPECT_EQ(attacher.Attach(QStringLiteral("Bench-1")), nullptr);
    EXPECT_EQ(attacher.Attach(QStringLiteral("Bench-2")), nullptr);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_TRUE(prompts.prompts[0].text.startsWith(QStringLiteral("USB device server support is not available")));
}

TEST_F(UsbServerAttacherTest, ALibraryWithAFunctionMissingIsUnavailable) {
    TUsbServerAttacher attacher(FAKE_USBSERVER_INCOMPLETE_PATH, &owner);
    EXPECT_EQ(attacher.Attach(QStringLiteral("Bench-1")), nullptr);
    EXPECT_EQ(prompts.prompts.size(), 1u);
    EXPECT_TRUE(Log().empty());
}

}  // namespace
