// Fixtures of the bootloader tests: a recording stand-in for the TCP
// transport that answers every frame at once, and settings that map a
// COM name to a simulator's pseudo-terminal.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SimFrame.h"

namespace boottest {

using Bytes = std::vector<uint8_t>;

// Answers frames the way the test says; installed as the TCP opener while
// it lives, so bootOpen(family, "target", ...) reaches it.
class AnsweringTarget {
public:
    // `answer`: reply payload for a frame's content (without its
    // checksum); empty for no reply, which then reads as a failure.
    AnsweringTarget();
    ~AnsweringTarget();

    void SetAnswer(std::function<Bytes(const Bytes& content)> answer);
    int32_t Open(int family, int address = -1);
    // Raw frames written so far, one per write call.
    std::vector<Bytes> Writes() const;
    // Frame contents (checksum checked and removed) by the simulator's codec.
    std::vector<Bytes> Contents() const;
    void Clear();
    int Opens() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A reply payload of `count` bytes as the frame layer counts them (the
// checksum included): the command code, then zeros.
Bytes ReplyOfCount(uint8_t code, int count);

// Settings roots in a fresh folder; COM names map as the test writes them
// (the last mapping of a name wins).
class PortSettings {
public:
    PortSettings();
    ~PortSettings();
    void MapCom(const std::string& name, const std::string& device);

private:
    std::filesystem::path root_;
};

}  // namespace boottest
