// The one waiting mechanism of the platform. Every blocking call of the stand-ins (Sleep, event
// and thread waits, critical sections under contention, and the message queues and kernel
// dispatcher objects built later) blocks here, because a thread blocked here is how the manual
// clock learns that the thread is idle.
//
// A Waitable is anything a thread can wait for. Its state lives behind the one dispatcher lock;
// a waiter is released by whoever makes its condition true (SetEvent, a thread ending, the clock
// reaching the waiter's deadline), and that releasing thread takes what the waiter waited for on
// its behalf (an auto-reset event is reset, a lock is owned) and counts it as running at once.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "win32/types.h"

namespace win32 {

class Waitable;
class ManualClock;
struct Participant;

// The one lock behind every Waitable's state, every waiter list and the manual clock's
// accounting. One lock makes wait-all atomic and keeps "signalled" and "idle" consistent.
std::mutex& DispatcherMutex();
using DispatcherLock = std::unique_lock<std::mutex>;
inline DispatcherLock LockDispatcher() {
    return DispatcherLock(DispatcherMutex());
}

enum class WaitType { Any, All };

// A relative time-out for WaitForObjects; kNoTimeout waits without limit.
inline constexpr std::chrono::nanoseconds kNoTimeout = std::chrono::nanoseconds::max();

struct Waiter;

// Wakes one blocked thread. The releasing thread posts it with the dispatcher lock held; the
// woken thread goes on without taking that lock again, so a hand-over costs one wake-up and no
// second trip through the lock. One per thread; a post that finds nobody waiting is kept.
class WakeSignal {
  public:
    void Post();
    void Wait();
    // False when `until` (on the monotonic clock) came first. `spin` false goes to sleep at once:
    // a plain sleep waits for no object, so nobody will post it before the time is up.
    bool WaitUntil(std::chrono::steady_clock::time_point until, bool spin = true);

  private:
    bool SpinForPost();

    std::atomic<std::uint32_t> posted{0};
};

// Links one waiter into one object's list of waiters.
// Left uninitialised until linked: a wait fills only the blocks it uses.
struct WaitBlock {
    Waiter* waiter;
    WaitBlock* prev;
    WaitBlock* next;
};

// One blocked call, on the waiting thread's stack. Everything in it is guarded by the dispatcher
// lock.
struct Waiter {
    std::span<Waitable* const> objects;
    WaitType type = WaitType::Any;
    DWORD threadId = 0;
    // What the waiter asks of objects whose signal depends on the waiter (a message queue's
    // filter); null for most waits.
    const void* context = nullptr;
    Participant* participant = nullptr;  // null for a thread the manual clock does not follow
    WakeSignal* wake = nullptr;
    std::array<WaitBlock, MAXIMUM_WAIT_OBJECTS + 1> blocks;  // one per distinct object
    bool done = false;
    DWORD result = WAIT_TIMEOUT;
    // The manual clock's entry for this waiter's deadline, when it has one.
    ManualClock* timerClock = nullptr;
    std::multimap<std::pair<std::chrono::nanoseconds, ULONGLONG>, Waiter*>::iterator timer;

    // Ends the wait with `waitResult`: unlinks the waiter from its objects and its deadline,
    // counts it as running (on the caller's behalf) and wakes its thread. Dispatcher lock held.
    void Release(DWORD waitResult);
    // Release without the wake-up, for the waiting thread itself when its time-out came.
    void Finish(DWORD waitResult);
    // If the waiter's condition holds now, takes what it waits for and returns the wait's
    // result; nothing otherwise. Dispatcher lock held.
    std::optional<DWORD> TryAcquire();
};

// Something a thread can wait for: an event, a thread, a lock's gate, a message queue, a kernel
// dispatcher object. All hooks run with the dispatcher lock held and must not block.
class Waitable {
  public:
    Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;
    virtual ~Waitable() = default;

    // Whether `waiter` may be released by this object now. May depend on the waiter (its
    // thread, or a filter a queue keeps per waiter).
    virtual bool IsSignalledFor(const Waiter& waiter) = 0;
    // What a released waiter takes away: an auto-reset event resets, a lock is owned. Called
    // once per object of a satisfied wait, after IsSignalledFor held for all of them.
    virtual void Acquire(const Waiter& /*waiter*/) {}

    // Call with the dispatcher lock held after the object's state became signalled: releases
    // the waiters (in the order they started waiting) that can be released now.
    void Signal();

  private:
    friend struct Waiter;
    friend DWORD WaitForObjects(std::span<Waitable* const>, WaitType, std::chrono::nanoseconds,
                                const void*);
    void Link(WaitBlock& block);
    void Unlink(WaitBlock& block);

    WaitBlock* head = nullptr;
    WaitBlock* tail = nullptr;
};

// Waits for any or all of `objects` (at most MAXIMUM_WAIT_OBJECTS + 1; none for a plain sleep)
// for at most `timeout` of the current clock. Returns WAIT_OBJECT_0 + index (the lowest
// signalled index for WaitType::Any, 0 for WaitType::All) or WAIT_TIMEOUT; the numbers equal
// the kernel's STATUS_WAIT_0 and STATUS_TIMEOUT. The caller keeps the objects alive throughout.
// Takes the dispatcher lock itself. `context` is handed to the objects as Waiter::context.
DWORD WaitForObjects(std::span<Waitable* const> objects, WaitType type,
                     std::chrono::nanoseconds timeout, const void* context = nullptr);

// This thread's number, as GetCurrentThreadId returns it (never 0).
DWORD CurrentThreadId();
// A fresh thread number for a thread about to be made, and its adoption by that thread.
DWORD AllocateThreadId();
void AdoptThreadId(DWORD id);

}  // namespace win32
