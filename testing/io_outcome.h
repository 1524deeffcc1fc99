// What one I/O request's completion reported, for tests that queue requests through the kernel's
// I/O manager and look at how they ended.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "ddk/io_manager.h"

namespace suite_testing {

struct IoOutcome {
    std::atomic<int> calls{0};
    std::atomic<NTSTATUS> status{-1};
    std::atomic<ULONG_PTR> information{0};

    IoCompletion Callback() {
        return [this](const IO_STATUS_BLOCK& io) {
            status = io.Status;
            information = io.Information;
            calls++;
        };
    }
    bool Done() const { return calls.load() > 0; }
    // Completions may come from an adapter's thread; they never depend on the clock.
    bool Wait() const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Done() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();
        }
        return Done();
    }
};

}  // namespace suite_testing
