// The client stand-ins of the system's services (SetupAPI, the service manager, the
// zero-configuration library, the OS version and the module search) reach simhost over the
// connection the process's file calls use: its own in a program, the one a test installs with a
// win32::DeviceChannelScope in tests (the in-process transport).
#pragma once

#include <memory>
#include <optional>

#include "simclient/connection.h"

namespace simclient {

// The connection of the current device channel; null when there is none or it is not a
// connection to simhost.
std::shared_ptr<Connection> SystemConnection();

// Asks simhost over the system connection; nothing when it cannot be reached or the link broke.
template <class Request>
std::optional<typename transport::AnswerOf<Request>::Type> AskSystem(const Request& request) {
    std::shared_ptr<Connection> connection = SystemConnection();
    if (!connection) {
        return std::nullopt;
    }
    return connection->AskInSlot(request);
}

}  // namespace simclient
