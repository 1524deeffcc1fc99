// What the daemon's and the transport's tests ask of the test driver through a connection, when
// the same steps serve tests in process and over the daemon's socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "sim_test_driver.h"
#include "simclient/connection.h"

namespace simtest {

// Pends a request on `file` whose completion holds `connection`, and lets go of the caller's
// reference: once the request ends, the connection ends on the thread that delivers the
// completion. `completed` is set by the completion. False when the request did not pend.
inline bool PendHoldingTheConnection(std::shared_ptr<simclient::Connection> connection,
                                     std::uint32_t file, std::atomic<bool>& completed) {
    simclient::Connection& asking = *connection;
    const NTSTATUS returned = asking.DeviceControl(
        file, IOCTL_SIMTEST_PEND, nullptr, 0, nullptr, 0,
        [keep = std::move(connection), &completed](NTSTATUS, ULONG) { completed = true; });
    return returned == STATUS_PENDING;
}

// Ends every request pending in the driver, asked through `connection`'s `file`.
inline NTSTATUS ReleasePending(simclient::Connection& connection, std::uint32_t file) {
    ULONG release = 1;
    NTSTATUS released = STATUS_PENDING;
    connection.DeviceControl(file, IOCTL_SIMTEST_RELEASE, &release, sizeof(release), nullptr, 0,
                             [&](NTSTATUS status, ULONG) { released = status; });
    return released;
}

}  // namespace simtest
