// A load of Ravlanu in the test process, against a whole simulated computer there: the library's
// code calls the Win32 functions exactly as the shared library does, and the test looks at the
// computer directly. Its one-second wait runs on the manual clock.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "in_process_computer.h"
#include "ravlanu.h"

class UninstallTest : public InProcessComputer {
  protected:
    void Load() { RavlanuLoad(); }

    // Runs `call` on a thread of its own until it ends, moving the clock a millisecond at a time
    // once the call waits on it; returns the time the call took on the clock.
    std::chrono::nanoseconds RunOnClock(const std::function<void()>& call) {
        std::atomic<bool> done{false};
        const auto start = clock->Now();
        std::thread worker([&] {
            call();
            done = true;
        });
        while (!done) {
            if (clock->PendingTimeouts() == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            clock->Advance(std::chrono::milliseconds(1));
        }
        worker.join();
        return clock->Now() - start;
    }

    std::optional<DWORD> ServiceState(const std::string& name) {
        return services->Services().StateOf(name);
    }
};
