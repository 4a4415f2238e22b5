/*
 * Wraps the platform's window-message registration and named-event lookup in two free functions;
 * the event is handed out by its address.
 */
#include "PeerLibrary.h"

#include "platform/Event.h"
#include "platform/WindowMessage.h"

uint32_t PeerRegisterMessage(const char* name) { return platform::RegisterWindowMessage(name); }

platform::Event* PeerNamedEvent(const char* name) { return &platform::NamedEvent(name); }
