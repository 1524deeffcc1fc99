// The message queue of one user-interface thread. Internal to the window and message calls.
//
// All of a queue's state is guarded by the dispatcher lock, because a queue is a Waitable of the
// one waiting mechanism: its IsSignalledFor runs under that lock. Only the owning thread waits on
// its queue; what counts as "something to do" is the filter of the owner's current wait.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "win32/messages.h"
#include "win32/wait.h"

namespace win32 {

// A message sent from another thread, waiting for the receiver to run it. The sender waits on
// it; it is signalled when the result is in (or the receiver has gone).
class SentMessage final : public Waitable {
  public:
    SentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool callerUnicode)
        : window(window),
          message(message),
          wParam(wParam),
          lParam(lParam),
          callerUnicode(callerUnicode) {}

    bool IsSignalledFor(const Waiter&) override { return done; }

    const HWND window;
    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
    const bool callerUnicode;  // sent with a W call
    // Guarded by the dispatcher lock.
    bool done = false;
    bool delivered = false;  // false when the receiver went away before running it
    LRESULT result = 0;
};

struct QueueTimer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC procedure;
    std::chrono::nanoseconds due;
    ULONGLONG order;  // among timers due at the same time, the one set (or re-armed) first
};

// What the owner is waiting for: a window filter, a message range, and QS_* kinds.
struct QueueFilter {
    HWND window = nullptr;
    UINT min = 0;
    UINT max = 0;
    UINT kinds = QS_ALLINPUT;
};

class MessageQueue final : public Waitable {
  public:
    explicit MessageQueue(DWORD threadId) : threadId(threadId) {}

    bool IsSignalledFor(const Waiter& waiter) override;

    // Everything below: dispatcher lock held.
    // QS_* kinds of what the queue holds that `filter` lets through (timers only when due).
    UINT Status(const QueueFilter& filter) const;
    // Takes (or copies, with remove false) the next message `filter` lets through, in
    // retrieval order. Timers and paint come from the queue's own state.
    std::optional<MSG> Retrieve(const QueueFilter& filter, bool remove);
    // When the earliest timer `filter` lets through falls due; nothing if there is none.
    std::optional<std::chrono::nanoseconds> NextTimerDue(const QueueFilter& filter) const;
    // Drops what belongs to a window that is being destroyed.
    void ForgetWindow(HWND window);

    const DWORD threadId;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<QueueTimer> timers;
    std::vector<HWND> invalid;  // windows waiting for WM_PAINT, in the order they were invalidated
    bool quit = false;
    int quitCode = 0;
    bool dead = false;  // the owning thread ended
    QueueFilter waitFilter;
    ULONGLONG nextTimerOrder = 0;
    UINT_PTR nextThreadTimerId = 1;
    MSG last{};  // the last message retrieved, for GetMessageTime and GetMessagePos
};

inline constexpr std::size_t kPostedMessageLimit = 10000;

// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> CurrentQueue();
// The queue of a thread, or null if it has none (or ended). Dispatcher lock held.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId);

// Runs the messages other threads sent to the calling thread, oldest first. Returns whether it
// ran any.
bool RunIncomingSends(MessageQueue& queue);

// Whether the calling thread is running a message another thread sent it.
bool InIncomingSend();

// Whether `message` passes a window filter and a number range.
bool PassesFilter(const QueueFilter& filter, HWND window, UINT message);

// The current clock's time.
std::chrono::nanoseconds ClockNow();

}  // namespace win32
