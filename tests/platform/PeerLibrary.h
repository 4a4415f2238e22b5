/*
 * Declares those two functions; Event is only forward-declared, so callers work with pointers to
 * it.
 */
#pragma once

#include <cstdint>

namespace platform { class Event; }

uint32_t PeerRegisterMessage(const char* name);
platform::Event* PeerNamedEvent(const char* name);
