// Waiting on the real clock, for the tests whose other side is another process (a daemon, a
// program under test): there is no manual clock to advance there.
#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

// Polls `done` every `period` until it holds or `limit` of real time has passed; true when it
// held. The limit only keeps a broken build from hanging the run, so it is generous.
template <class Done>
bool Eventually(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds period = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(period);
    }
    return true;
}

}  // namespace testing_support
