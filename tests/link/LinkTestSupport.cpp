/*
 * Implements the link tests' shared helpers: the collector's packet callback, an error-box
 * recorder installed as the service for its lifetime, a check of a shown open failure, and a count
 * of open descriptors.
 */
#include "LinkTestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>

namespace linktest {

void PacketCollector::OnPacket(void* self, const uint8_t* bytes, int count) {
    static_cast<PacketCollector*>(self)->packets_.Add(Bytes(bytes, bytes + count));
}

// The previous service is kept and restored on destruction, so nested recorders unwind in reverse
// order.
RecordingErrorBoxes::RecordingErrorBoxes() : previous_(calvex::SetErrorBoxService(this)) {}
RecordingErrorBoxes::~RecordingErrorBoxes() { calvex::SetErrorBoxService(previous_); }

void RecordingErrorBoxes::ShowErrorBox(int code, const std::string& text) {
    // Boxes can be shown from a link's reader thread, so both adding and copying lock.
    std::lock_guard<std::mutex> g(lock_);
    boxes_.push_back({code, text});
}

std::vector<RecordingErrorBoxes::Box> RecordingErrorBoxes::Boxes() {
    std::lock_guard<std::mutex> g(lock_);
    return boxes_;
}

void ExpectOpenFailureShown(const calvex::TCom& link, RecordingErrorBoxes& boxes, int code, const std::string& text) {
    EXPECT_EQ(link.Kind(), calvex::TCom::KindClosed);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].code, code);
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(link.LastError(), text);
}

int OpenFdCount() {
    int n = 0;
    // The count includes the descriptor opendir itself holds, so only counts taken the same way
    // are comparable.
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

}  // namespace linktest
