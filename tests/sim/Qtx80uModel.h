// The simulated QTX80U: a QTX80 with two USB ports switched by 'm' 8
// (answered by 'o'), the 'm' 7 poll after 'h' (answered by 'o': the driver
// reads no 'm' 7 reply), and the expansion board's identity ('m' 3) that
// the test queues.
#pragma once

#include "Qtx80Model.h"

namespace qtxsim {

class Qtx80uModel : public Qtx80Model {
public:
    Qtx80uModel();

protected:
    bool LengthFits(const Bytes& packet) const override;
    std::vector<Bytes> OnMulti(const Bytes& packet) override;
};

}  // namespace qtxsim
