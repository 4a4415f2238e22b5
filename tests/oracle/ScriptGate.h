// Holds a script at a statement until the test lets it go on: the script
// reads a line on a TCP channel of its own with no time limit, and the test
// sends that line once what the script must find has happened.
#pragma once

#include <string>

#include "StreamPeers.h"

namespace calvex::test {

class ScriptGate {
public:
    std::string Config() const {
        return "CONFIG_TCP [2] HOST = \"127.0.0.1\", PORT = " + std::to_string(peer_.Port()) + ", EOL = CRLF;";
    }
    // The statement the script waits in (a TIMEOUT of 0 waits without limit).
    static std::string Hold() { return "RECEIVE_TCP [2] \"*\", TIMEOUT = 0;"; }
    void Open() { peer_.Send("GO\r\n"); }

private:
    TcpStreamPeer peer_;
};

}  // namespace calvex::test
