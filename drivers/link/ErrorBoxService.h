// Modal error boxes of the drivers. The host implements the service and
// shows the box on its GUI thread (returning when the user closed it);
// tests install a recording fake. Without a service nothing is shown.
#pragma once

#include <string>

#include "link/LinkStrings.h"

namespace calvex {

class ErrorBoxService {
public:
    virtual ~ErrorBoxService() = default;
    // Caption: `code` in decimal; `text`: the message (UTF-8).
    virtual void ShowErrorBox(int code, const std::string& text) = 0;
};

// Installs the process's service (nullptr: none); returns the previous one.
ErrorBoxService* SetErrorBoxService(ErrorBoxService* service);

// Shows `text`, or the link's text of `code` when `text` is empty; the box
// carries `code`'s number.
void ShowErrorBox(LinkText code, const std::string& text);

// Inside a catch block: shows the exception that ends the thread `thread`
// (a box without a message number).
void ShowEndingException(const std::string& thread);

}  // namespace calvex
