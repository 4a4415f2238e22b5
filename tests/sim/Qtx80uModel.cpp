/*
 * Extends the QTX80 model with two 'm' sub-commands. LengthFits fixes their sizes, and OnMulti
 * answers 'm' 7 with an idle reply after a poll-order check and hands 'm' 8 to OnUsbSwitch,
 * leaving the rest to the base. It registers as "qtx80u" during static initialization.
 */
#include "Qtx80uModel.h"

namespace qtxsim {

Qtx80uModel::Qtx80uModel() : Qtx80Model({{'j', 1}, {'j', 2}, {'j', 3}, {'h', 0}, {'m', 7}, {'i', 0}, {'l', 0}}) {}

bool Qtx80uModel::LengthFits(const Bytes& p) const {
    // n counts one byte past the packet, so an 'm' 7 packet fits at three bytes and an 'm' 8
    // packet at twelve.
    const size_t n = p.size() + 1;
    if (p[0] == 'm' && p.size() > 1 && p[1] == 7) return n == 4;
    if (p[0] == 'm' && p.size() > 1 && p[1] == 8) return n == 13;
    return Qtx80Model::LengthFits(p);
}

std::vector<Bytes> Qtx80uModel::OnMulti(const Bytes& packet) {
    switch (packet[1]) {
    case 7: CheckPollOrder(packet); return {IdleReply(packet, Acknowledge(packet[2]))};
    case 8: return OnUsbSwitch(packet);
    default: return Qtx80Model::OnMulti(packet);
    }
}

namespace {
const bool kRegistered = [] {
    RegisterModel("qtx80u", [] { return std::make_unique<Qtx80uModel>(); });
    return true;
}();
}  // namespace

}  // namespace qtxsim
