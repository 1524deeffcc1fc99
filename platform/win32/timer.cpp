// Window and thread timers, kept in the owning thread's queue and due on the one clock.
#include <algorithm>

#include "win32/errors.h"
#include "win32/message_queue.h"
#include "win32/messages.h"
#include "win32/window_table.h"

using win32::DispatcherLock;
using win32::MessageQueue;

namespace {

// The queue that keeps the timers of `window` (the calling thread's for none); null with the
// last error set when the window is not there or belongs to another thread.
std::shared_ptr<MessageQueue> TimerQueue(HWND window) {
    if (window == nullptr) {
        return win32::CurrentQueue();
    }
    const std::shared_ptr<win32::Window> record = win32::ReferenceWindow(window);
    if (!record) {
        return nullptr;
    }
    if (record->threadId != win32::CurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return record->queue;
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    const std::shared_ptr<MessageQueue> queue = TimerQueue(window);
    if (!queue) {
        return 0;
    }
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    DispatcherLock lock = win32::LockDispatcher();
    auto& timers = queue->timers;
    auto existing = std::find_if(timers.begin(), timers.end(), [&](const auto& timer) {
        return timer.window == window && timer.id == id;
    });
    if (window == nullptr && existing == timers.end()) {
        // A thread timer gets a fresh id unless `id` names one of the thread's timers.
        do {
            id = queue->nextThreadTimerId++;
        } while (id == 0 || std::any_of(timers.begin(), timers.end(), [&](const auto& timer) {
                     return timer.window == nullptr && timer.id == id;
                 }));
    }
    if (existing == timers.end()) {
        timers.push_back(win32::QueueTimer{window, id, 0, nullptr, {}, 0});
        existing = timers.end() - 1;
    }
    existing->elapse = elapse;
    existing->procedure = procedure;
    existing->due = win32::ClockNow() + std::chrono::milliseconds(elapse);
    existing->order = queue->nextTimerOrder++;
    // The owner may be waiting with a deadline for an earlier timer; a new one can only be set
    // by the owner itself, so no wake-up is needed here.
    return window == nullptr || id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    const std::shared_ptr<MessageQueue> queue = TimerQueue(window);
    if (!queue) {
        return FALSE;
    }
    DispatcherLock lock = win32::LockDispatcher();
    const auto removed = std::erase_if(
        queue->timers, [&](const auto& timer) { return timer.window == window && timer.id == id; });
    if (removed == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
