// The link of a process to the daemon: a Unix socket, set up with the Hello handshake (the
// process's pid, the protocol version and its I/O window's memfd), then read by one thread that
// hands each frame to the connection.
#pragma once

#include <memory>
#include <string>

#include "iowindow/io_window.h"
#include "simclient/link.h"

namespace simclient {

struct SocketLinkResult {
    std::unique_ptr<Link> link;
    std::string error;      // why there is none
    bool noAnswer = false;  // nobody listens at the path (as opposed to a refusal)
};

// Connects to `socketPath` and says Hello, passing `window` (null: a process without one, as
// `simhost stop` is). Waits at most `timeoutMs` for simhost's answer.
SocketLinkResult ConnectSocketLink(const std::string& socketPath, iowindow::IoWindow* window,
                                   int timeoutMs = 10000);

}  // namespace simclient
