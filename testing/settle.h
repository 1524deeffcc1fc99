// Running a program under test on the manual clock while its requests to the simulated computer
// take real time (the computer answers on its own threads).
#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

// Runs what is due on `clock` until `done` holds or `limit` of real time has passed, then once
// more, so whatever the last answer set off has run too.
template <class Clock, class Done>
void Settle(Clock& clock, Done&& done, std::chrono::nanoseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        clock.RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    clock.RunUntilIdle();
}

}  // namespace testing_support
