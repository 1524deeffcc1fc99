// The in-process transport: a process's connection whose session runs in the same process, for
// tests (DESIGN: every part of simhost can also run inside a test process). Requests go through
// the same encoder, the same session and the same checks as over the socket; only the socket is
// missing. Answers reach the connection on a delivery thread of the link, as they would on the
// socket link's reader, so a completion never runs inside the caller's own request.
#pragma once

#include <memory>

#include "iowindow/io_window.h"
#include "simclient/connection.h"
#include "simhost/daemon/kernel_endpoint.h"
#include "simhost/daemon/session.h"

namespace simhost {

// A connection of a simulated process with the window `window` (its own, as
// IoWindow::Create makes one per simulated process) to `kernel`. `pid` names it in logs.
// Simulated processes that share `desktop` see each other's windows; `system` answers their
// system-service and control requests (a test's computer).
std::shared_ptr<simclient::Connection> ConnectInProcess(
    KernelEndpoint& kernel, std::shared_ptr<iowindow::IoWindow> window, pid_t pid = 0,
    SessionLimits limits = {}, std::shared_ptr<DesktopService> desktop = nullptr,
    std::shared_ptr<SystemEndpoint> system = nullptr);

}  // namespace simhost
