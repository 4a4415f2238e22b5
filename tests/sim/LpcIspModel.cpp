/*
 * Simulates the boot loader of an LPC-style device that talks over a serial line. OnPins moves the
 * device between Off, the boot loader and Running. In the boot loader, OnUartData splits the
 * incoming bytes into lines, and Line sends each one through a state machine: sync, crystal, then
 * commands. The W command switches it into uuencoded data lines, with checksums, until the
 * requested RAM is filled. Every reply is queued by Reply under lock_ with a due time, and the
 * Output thread sends it through the sender in 64-byte chunks.
 */
#include "LpcIspModel.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace qtxsim {

namespace {

// W and C take absolute addresses, but ram_ is indexed by the offset from this base.
constexpr uint32_t kRamBase = 0x40000200;
constexpr uint32_t kRamSize = 0x2000;
// After this many data lines, the next line is read as a checksum even if bytes are still
// outstanding.
constexpr int kLinesPerChecksum = 20;
// Reply splits a line longer than this into several chunks. For example, a 100-byte line goes out
// as 64 bytes and then 36, with the same due time.
constexpr size_t kMaxOutput = 64;
// Compared as text, so "U 045006" passes Number but still fails to unlock.
const char* const kUnlockCode = "45006";
// K replies with the minor value first, then the major.
const char* const kVersionMinor = "13";
const char* const kVersionMajor = "2";

// Answers of the boot loader's commands.
const char* const kSuccess = "0";
const char* const kInvalidCommand = "1";
// Sent by E and C when a sector they touch has not been prepared by P.
const char* const kNotPrepared = "9";
const char* const kInvalidParameter = "19";
// Sent by E, W and C when no U with the right code has succeeded since boot-loader entry.
const char* const kLocked = "25";

// Splits on whitespace, so runs of spaces and tabs count as one separator and leading spaces are
// dropped.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Accepts only plain decimal digits. An empty string, "-1", "+5" and "0x10" all return false and
// leave *value untouched.
bool Number(const std::string& text, uint32_t* value) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// One uuencoded character: six bits, with the space and the backquote both 0.
uint32_t Six(char c) { return static_cast<uint32_t>(c - ' ') & 0x3F; }

}  // namespace

// Sector starts are running sums of the sizes. For example, sizes {4096, 4096, 8192} give starts
// {0, 4096, 8192} and 16384 flash bytes, all 0xFF. The output thread is started last, so it never
// sees half-built members.
LpcIspModel::LpcIspModel(uint32_t partId, std::vector<uint32_t> sectorSizes, Sender sender)
    : sender_(std::move(sender)), sectorSizes_(std::move(sectorSizes)), ram_(kRamSize, 0), partId_(partId) {
    uint32_t start = 0;
    for (uint32_t size : sectorSizes_) {
        sectorStarts_.push_back(start);
        start += size;
    }
    flash_.assign(start, 0xFF);
    prepared_.assign(sectorSizes_.size(), false);
    outputThread_ = std::thread([this] { Output(); });
}

// stop_ is set under lock_ so that Output, which checks it under the same lock, cannot miss the
// wakeup. Queued replies that are not yet due are dropped.
LpcIspModel::~LpcIspModel() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    outputThread_.join();
}

// Due times in out_ never decrease (see Reply), so only the front needs checking. Every wait loops
// back to recheck stop_ and the queue.
void LpcIspModel::Output() {
    std::unique_lock<std::mutex> g(lock_);
    while (!stop_) {
        if (out_.empty()) {
            wake_.wait(g);
            continue;
        }
        if (std::chrono::steady_clock::now() < out_.front().due) {
            wake_.wait_until(g, out_.front().due);
            continue;
        }
        Bytes bytes = std::move(out_.front().bytes);
        out_.pop_front();
        // The lock is released around sender_, so the sender may call back into the model and new
        // replies can be queued meanwhile.
        g.unlock();
        sender_(bytes);
        g.lock();
    }
}

// Must be called with lock_ held. While silent, replies are discarded rather than delayed.
void LpcIspModel::Reply(const std::string& text, int extraDelayMs) {
    if (silent_) return;
    const std::string line = text + "\r\n";
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_ + extraDelayMs);
    // Clamping to the last queued due time keeps the queue in order. A short reply queued after a
    // long-delayed one therefore cannot overtake it.
    if (!out_.empty()) due = std::max(due, out_.back().due);
    for (size_t at = 0; at < line.size(); at += kMaxOutput) {
        const std::string chunk = line.substr(at, kMaxOutput);
        out_.push_back({due, Bytes(chunk.begin(), chunk.end())});
    }
    wake_.notify_all();
}

// Only a high-to-low change of reset counts as a release. Changing boot-select while reset stays
// low just records the pin.
void LpcIspModel::OnPins(bool reset, bool bootSelect) {
    std::lock_guard<std::mutex> g(lock_);
    const bool released = resetPin_ && !reset;
    resetPin_ = reset;
    bootPin_ = bootSelect;
    if (reset) {
        state_ = State::Off;
        return;
    }
    if (!released) return;
    ++resets_;
    // Wakes WaitForResets, which waits on resets_.
    pinsChanged_.notify_all();
    // Bytes that arrived before the release do not join the first line after it.
    partial_.clear();
    if (bootSelect) {
        ++bootEntries_;
        state_ = State::AwaitQuestion;
        echo_ = true;
        unlocked_ = false;
        // Flash content survives a reset. Only the echo, unlock and prepare states start over.
        std::fill(prepared_.begin(), prepared_.end(), false);
    } else {
        state_ = State::Running;
    }
}

// A line ends only at '\n'. One trailing '\r' and any leading '\r's are removed, so "\r?\r\n"
// becomes "?". A lone "\r\n" yields nothing.
void LpcIspModel::OnUartData(const Bytes& data) {
    std::lock_guard<std::mutex> g(lock_);
    for (uint8_t b : data) {
        if (b != '\n') {
            partial_.push_back(static_cast<char>(b));
            continue;
        }
        std::string line;
        line.swap(partial_);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The board's UART may add a line end of its own: empty lines mean nothing.
        line.erase(0, line.find_first_not_of('\r'));
        if (!line.empty()) Line(line);
    }
}

// AwaitQuestion ignores anything but an exact "?". AwaitSyncWord and AwaitCrystal echo every line
// but advance only on "Synchronized" or a decimal number.
void LpcIspModel::Line(const std::string& line) {
    switch (state_) {
    case State::Off:
    case State::Running: return;
    case State::AwaitQuestion:
        if (line == "?") {
            Reply(shortSync_ ? "Synchron" : "Synchronized");
            state_ = State::AwaitSyncWord;
        }
        return;
    case State::AwaitSyncWord:
        Reply(line);
        if (line == "Synchronized") {
            Reply("OK");
            state_ = State::AwaitCrystal;
        }
        return;
    case State::AwaitCrystal: {
        uint32_t khz;
        crystals_.push_back(line);
        Reply(line);
        if (Number(line, &khz)) {
            Reply("OK");
            state_ = State::Commands;
        }
        return;
    }
    case State::Commands:
        // Only lines in the Commands state are recorded here. Sync, crystal and data lines are
        // not.
        lines_.push_back(line);
        // The echo uses echo_ as it was before the command, so "A 0" is still echoed itself.
        if (echo_) Reply(line);
        Command(line);
        return;
    case State::Data:
        if (awaitingChecksum_)
            Checksum(line);
        else
            DataLine(line);
        return;
    }
}

// Returns -1 for an address past the last sector.
int LpcIspModel::SectorOf(uint32_t address) const {
    for (size_t s = 0; s < sectorStarts_.size(); ++s)
        if (address >= sectorStarts_[s] && address < sectorStarts_[s] + sectorSizes_[s]) return static_cast<int>(s);
    return -1;
}

// Parameters are checked before the command letter, so a bad parameter gives kInvalidParameter
// even for an unknown letter. A known letter with the wrong parameter count falls through to
// kInvalidCommand, except P and E, which fail sectorRange.
void LpcIspModel::Command(const std::string& line) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return;
    std::vector<uint32_t> n;
    for (size_t i = 1; i < w.size(); ++i) {
        uint32_t v;
        if (!Number(w[i], &v)) return Reply(kInvalidParameter);
        n.push_back(v);
    }
    const std::string& c = w[0];
    // With 3 sectors, "0 2" passes, while "2 1" and "2 3" fail.
    const auto sectorRange = [&] { return n.size() == 2 && n[0] <= n[1] && n[1] < sectorSizes_.size(); };
    if (c == "A" && n.size() == 1) {
        echo_ = n[0] != 0;
        return Reply(kSuccess);
    }
    if (c == "K" && n.empty()) {
        Reply(kSuccess);
        Reply(kVersionMinor);
        return Reply(kVersionMajor);
    }
    if (c == "J" && n.empty()) {
        Reply(kSuccess);
        return Reply(std::to_string(partId_));
    }
    if (c == "U" && n.size() == 1) {
        // A failed attempt also locks the device again.
        unlocked_ = w[1] == kUnlockCode;
        return Reply(unlocked_ ? kSuccess : kInvalidParameter);
    }
    if (c == "P") {
        if (!sectorRange()) return Reply(kInvalidParameter);
        for (uint32_t s = n[0]; s <= n[1]; ++s) prepared_[s] = true;
        return Reply(kSuccess);
    }
    if (c == "E") {
        if (!sectorRange()) return Reply(kInvalidParameter);
        if (!unlocked_) return Reply(kLocked);
        // Stops at the first unprepared sector. Sectors before it stay erased and unprepared.
        for (uint32_t s = n[0]; s <= n[1]; ++s) {
            if (!prepared_[s]) return Reply(kNotPrepared);
            std::fill_n(flash_.begin() + sectorStarts_[s], sectorSizes_[s], uint8_t{0xFF});
            prepared_[s] = false;
        }
        return Reply(kSuccess);
    }
    if (c == "W" && n.size() == 2) {
        if (!unlocked_) return Reply(kLocked);
        // The byte count must be a multiple of 4 and fit inside the RAM window, so a count of 6
        // fails and 8 passes.
        if (n[0] < kRamBase || n[0] + n[1] > kRamBase + kRamSize || n[1] % 4 != 0) return Reply(kInvalidParameter);
        ramAddress_ = n[0] - kRamBase;
        ramRemaining_ = n[1];
        ramOffset_ = 0;
        linesSinceChecksum_ = 0;
        lineSum_ = 0;
        awaitingChecksum_ = false;
        pendingBytes_.clear();
        state_ = State::Data;
        return Reply(kSuccess);
    }
    if (c == "C" && n.size() == 3) {
        const uint32_t flash = n[0], ram = n[1], count = n[2];
        if (!unlocked_) return Reply(kLocked);
        const int sector = SectorOf(flash);
        if (sector < 0 || ram < kRamBase || ram + count > kRamBase + kRamSize || flash + count > flash_.size())
            return Reply(kInvalidParameter);
        if (!prepared_[sector]) return Reply(kNotPrepared);
        std::copy_n(ram_.begin() + (ram - kRamBase), count, flash_.begin() + flash);
        // Flips are applied to flash as it is written. A flip added after a copy does not change
        // flash already written.
        for (const auto& [address, mask] : flips_)
            if (address >= flash && address < flash + count) flash_[address] ^= mask;
        prepared_[sector] = false;
        return Reply(kSuccess, copyDelayMs_);
    }
    Reply(kInvalidCommand);
}

void LpcIspModel::DataLine(const std::string& line) {
    // The first character gives the byte count. Each group of 4 characters decodes to 3 bytes, and
    // a short line is padded with zeros to that count.
    const uint32_t length = Six(line[0]);
    std::vector<uint8_t> bytes;
    for (size_t at = 1; at + 4 <= line.size() && bytes.size() < length; at += 4) {
        const uint32_t group =
            Six(line[at]) << 18 | Six(line[at + 1]) << 12 | Six(line[at + 2]) << 6 | Six(line[at + 3]);
        for (int shift = 16; shift >= 0 && bytes.size() < length; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(group >> shift));
    }
    bytes.resize(length, 0);
    for (uint8_t b : bytes) lineSum_ += b;
    pendingBytes_.insert(pendingBytes_.end(), bytes.begin(), bytes.end());
    ++linesSinceChecksum_;
    if (linesSinceChecksum_ == kLinesPerChecksum || pendingBytes_.size() >= ramRemaining_) awaitingChecksum_ = true;
}

void LpcIspModel::Checksum(const std::string& line) {
    ++checksums_;
    uint32_t sum;
    // checksums_ counts every checksum line since construction, across transfers and resets, so
    // resendAt_ names one exchange over the model's whole life.
    const bool good = Number(line, &sum) && sum == lineSum_ && checksums_ != resendAt_;
    if (good) {
        // Extra bytes from the padding of the last line are dropped. In the 512-byte example, only
        // 512 of the 540 decoded bytes reach RAM.
        const size_t count = std::min<size_t>(pendingBytes_.size(), ramRemaining_);
        std::copy_n(pendingBytes_.begin(), count, ram_.begin() + ramAddress_ + ramOffset_);
        ramOffset_ += static_cast<uint32_t>(count);
        ramRemaining_ -= static_cast<uint32_t>(count);
    }
    // On RESEND the block's bytes are discarded, so the sender must repeat all lines since the
    // last checksum.
    pendingBytes_.clear();
    lineSum_ = 0;
    linesSinceChecksum_ = 0;
    awaitingChecksum_ = false;
    Reply(good ? "OK" : "RESEND");
    if (ramRemaining_ == 0) state_ = State::Commands;
}

void LpcIspModel::SetSilent(bool silent) {
    std::lock_guard<std::mutex> g(lock_);
    silent_ = silent;
}

void LpcIspModel::SetPartId(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    partId_ = id;
}

void LpcIspModel::DelayReplies(int ms) {
    std::lock_guard<std::mutex> g(lock_);
    delayMs_ = ms;
}

void LpcIspModel::DelayCopy(int ms) {
    std::lock_guard<std::mutex> g(lock_);
    copyDelayMs_ = ms;
}

void LpcIspModel::ShortenSync(bool shorten) {
    std::lock_guard<std::mutex> g(lock_);
    shortSync_ = shorten;
}

void LpcIspModel::ResendChecksum(int which) {
    std::lock_guard<std::mutex> g(lock_);
    resendAt_ = which;
}

void LpcIspModel::FlipCell(uint32_t address, uint8_t mask) {
    std::lock_guard<std::mutex> g(lock_);
    flips_.emplace_back(address, mask);
}

uint8_t LpcIspModel::Flash(uint32_t address) const {
    std::lock_guard<std::mutex> g(lock_);
    // Addresses past the end read as 0xFF, the same as erased flash.
    return address < flash_.size() ? flash_[address] : 0xFF;
}

bool LpcIspModel::InBootLoader() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_ != State::Off && state_ != State::Running;
}

int LpcIspModel::Resets() const {
    std::lock_guard<std::mutex> g(lock_);
    return resets_;
}

bool LpcIspModel::WaitForResets(int count, int ms) const {
    std::unique_lock<std::mutex> g(lock_);
    // Returns false if the count is not reached within ms.
    return pinsChanged_.wait_for(g, std::chrono::milliseconds(ms), [&] { return resets_ >= count; });
}

int LpcIspModel::BootEntries() const {
    std::lock_guard<std::mutex> g(lock_);
    return bootEntries_;
}

bool LpcIspModel::Running() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_ == State::Running;
}

std::vector<std::string> LpcIspModel::Lines() const {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
}

std::vector<std::string> LpcIspModel::Crystals() const {
    std::lock_guard<std::mutex> g(lock_);
    return crystals_;
}

int LpcIspModel::ChecksumExchanges() const {
    std::lock_guard<std::mutex> g(lock_);
    return checksums_;
}

}  // namespace qtxsim
