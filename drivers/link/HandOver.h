// How a wait whose deadline passed asks the link's owner to hand over what
// the receive thread has not handed over yet (a host that stalled past the
// deadline wakes before its receive thread): the owner hands packets over
// until `done` holds or the link holds nothing more, within its own bound.
#pragma once

#include <functional>

namespace calvex {

using THandOver = std::function<void(const std::function<bool()>& done)>;

}  // namespace calvex
