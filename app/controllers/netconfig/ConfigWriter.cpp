/*
 * Drives a WriteSequence with the controller's replies: Start copies the settings and sends the
 * Name step, OnReply feeds each acknowledgement to the sequence and sends what it asks for, and a
 * missing reply or a failed send ends the sequence so Running turns false.
 */
#include "controllers/netconfig/ConfigWriter.h"

#include <variant>

#include "controllers/netconfig/ConfigReply.h"

ConfigWriter::Outcome ConfigWriter::Start(const NetworkSettings& settings) {
    settings_ = settings;
    sequence_.Start();
    return SendStep();
}

ConfigWriter::Outcome ConfigWriter::OnReply(std::span<const uint8_t> payload) {
    if (!Running()) return Outcome::Ignored;
    const ConfigReplyKind reply = ParseConfigReply(payload);
    // An empty or short payload counts as a time-out and ends the write.
    if (std::holds_alternative<NoReply>(reply)) {
        sequence_.Stop();
        return Outcome::NoReply;
    }
    const auto* ack = std::get_if<Acknowledgement>(&reply);
    if (!ack) return Outcome::Ignored;
    switch (sequence_.OnAcknowledgement(ack->taken)) {
    case WriteSequence::Next::Send: return SendStep();
    case WriteSequence::Next::Done: return Outcome::Done;
    case WriteSequence::Next::GiveUp: return Outcome::Refused;
    case WriteSequence::Next::Ignore: break;
    }
    return Outcome::Ignored;
}

ConfigWriter::Outcome ConfigWriter::SendStep() {
    if (send_(WriteRequest(sequence_.Step(), settings_))) return Outcome::Sent;
    sequence_.Stop();
    return Outcome::SendFailed;
}
