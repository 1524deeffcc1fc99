// Small helpers for the threaded tests: run a lambda on a thread of ours, and read the clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "win32/clock.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace win32::testing {

// Runs `body` on a CreateThread thread (a participant when a manual clock is current).
template <class F>
HANDLE StartThread(F body, DWORD flags = 0, DWORD* threadId = nullptr) {
    auto* heap = new std::function<DWORD()>([body = std::move(body)]() mutable -> DWORD {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            body();
            return 0;
        } else {
            return body();
        }
    });
    return CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            std::unique_ptr<std::function<DWORD()>> run(
                static_cast<std::function<DWORD()>*>(parameter));
            return (*run)();
        },
        heap, flags, threadId);
}

// Waits for the thread to end and closes its handle.
inline void Join(HANDLE thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// Runs `work` on a thread of the manual clock while this thread moves the clock `step` at a time
// until the work has ended: for work that waits on the clock itself (a thread it stops, a
// restart's second).
template <class F>
void RunWhileClockMoves(ManualClock& clock, F work, std::chrono::nanoseconds step) {
    HANDLE thread = StartThread(std::move(work));
    if (thread == nullptr) {
        return;
    }
    while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        clock.Advance(step);
    }
    CloseHandle(thread);
}

inline long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(CurrentClock().Now()).count();
}

// What happened and when (clock ms), written from several threads.
class Timeline {
  public:
    void Add(std::string what) {
        std::lock_guard lock(mutex);
        entries.emplace_back(std::move(what), NowMs());
    }
    std::vector<std::pair<std::string, long long>> Entries() {
        std::lock_guard lock(mutex);
        return entries;
    }

  private:
    std::mutex mutex;
    std::vector<std::pair<std::string, long long>> entries;
};

}  // namespace win32::testing
