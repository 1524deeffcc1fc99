// The one clock. Sleep, GetTickCount, wait time-outs, and later window timers, the kernel side's
// timers and performance counter all read the process-wide current clock: the real clock in
// programs, a manual clock in tests. The manual clock moves only when the test advances it, and
// only while every thread that follows it (a participant) is blocked in a platform wait, so a
// test that advances 200 ms sees exactly what 200 ms of running would have done.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"
#include "win32/wait.h"

namespace win32 {

using std::chrono::nanoseconds;

// 100-ns intervals since 1601-01-01 (the system time's unit and epoch) of 2005-06-01 00:00 UTC,
// the manual clock's default wall time: fixed, so tests that show dates see the same every run.
inline constexpr LONGLONG kDefaultManualSystemTime = 127622304000000000LL;
// The performance counter counts 100-ns units, so its frequency is 10 MHz.
inline constexpr LONGLONG kPerformanceFrequency = 10'000'000;

class Clock {
  public:
    virtual ~Clock() = default;
    // Time since this clock started.
    virtual nanoseconds Now() const = 0;
    // GetTickCount's value (ms) when the clock started.
    virtual ULONGLONG StartTickCount() const = 0;
    // The system time (100 ns since 1601) when the clock started.
    virtual LONGLONG StartSystemTime() const = 0;

    // Blocks `waiter`'s thread until the waiter is released or its deadline on this clock
    // (kNoTimeout: none) has come; in the latter case ends the wait with WAIT_TIMEOUT. Called
    // with the dispatcher lock held through `lock`; may return with it released.
    virtual void Block(Waiter& waiter, nanoseconds deadline, DispatcherLock& lock) = 0;
};

// Real time from the monotonic clock; waits use real time-outs and no accounting.
class RealClock final : public Clock {
  public:
    RealClock();
    nanoseconds Now() const override;
    ULONGLONG StartTickCount() const override { return startTickCount; }
    LONGLONG StartSystemTime() const override { return startSystemTime; }
    void Block(Waiter& waiter, nanoseconds deadline, DispatcherLock& lock) override;

  private:
    std::chrono::steady_clock::time_point start;
    ULONGLONG startTickCount;
    LONGLONG startSystemTime;
};

// A thread the manual clock follows. Guarded by the dispatcher lock.
struct Participant {
    std::shared_ptr<ManualClock> clock;
    DWORD threadId = 0;
    bool running = false;
    int idleScopes = 0;  // IdleScopes the thread is inside
};

struct ManualClockOptions {
    ULONGLONG startTickCount = 0;  // GetTickCount at the start; near 2^32 to test the wrap
    LONGLONG startSystemTime = kDefaultManualSystemTime;
};

class ManualClock final : public Clock, public std::enable_shared_from_this<ManualClock> {
  public:
    using Options = ManualClockOptions;
    using WatchdogHandler = std::function<void(const std::string& message)>;

    explicit ManualClock(Options options = {});
    ~ManualClock() override;

    nanoseconds Now() const override;
    ULONGLONG StartTickCount() const override { return options.startTickCount; }
    LONGLONG StartSystemTime() const override { return options.startSystemTime; }
    void Block(Waiter& waiter, nanoseconds deadline, DispatcherLock& lock) override;

    // Moves time forward by `duration`, one pending deadline at a time, letting every
    // participant run until it is idle again before each step and at the end. Returns false
    // (after calling the watchdog handler) if a participant stayed running for the watchdog's
    // real time; time then stays where it was.
    bool Advance(nanoseconds duration);
    // Waits until every participant is idle; time does not move. False as for Advance.
    bool RunUntilIdle();

    // Real time a participant may run before the watchdog reports it (10 s by default).
    void SetWatchdog(std::chrono::milliseconds realTime);
    // Called with the failure message; by default the message is printed and the process aborts,
    // since a test that goes on after a stuck participant shows only confusing failures.
    void SetWatchdogHandler(WatchdogHandler handler);

    std::size_t ParticipantCount() const;
    std::size_t RunningCount() const;
    // Waits with a deadline on this clock, of participants and others.
    std::size_t PendingTimeouts() const;

    // Accounting, with the dispatcher lock held. Join counts the participant as running.
    void Join(Participant& participant);
    void Leave(Participant& participant);
    void MarkIdle(Participant& participant);
    void MarkRunning(Participant& participant);
    void CancelTimer(Waiter& waiter);

  private:
    bool WaitUntilIdle(DispatcherLock& lock);

    Options options;
    std::atomic<std::int64_t> now{0};  // ns; written under the dispatcher lock
    std::vector<Participant*> participants;
    std::size_t running = 0;
    std::condition_variable idle;
    std::multimap<std::pair<nanoseconds, ULONGLONG>, Waiter*> timers;
    ULONGLONG nextTimerSequence = 0;
    std::chrono::milliseconds watchdog{10'000};
    WatchdogHandler watchdogHandler;
};

// The process-wide current clock. Never null: the real clock unless a scope installed another.
Clock& CurrentClock();
// The current clock when it is a manual clock (kept alive by the caller), otherwise null.
std::shared_ptr<ManualClock> CurrentManualClock();

// Installs `clock` as the current clock for the scope's life and then restores the previous
// one. Scopes nest; end them in reverse order, after the threads that wait on the clock ended.
class ClockScope {
  public:
    explicit ClockScope(std::shared_ptr<Clock> clock);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

  private:
    std::shared_ptr<Clock> installed;
    std::shared_ptr<Clock> previous;
};

// A test's manual clock: makes one, installs it, and gives access to it.
class ManualClockScope {
  public:
    explicit ManualClockScope(ManualClock::Options options = {});
    ManualClock& clock() { return *manual; }
    ManualClock* operator->() { return manual.get(); }

  private:
    std::shared_ptr<ManualClock> manual;
    ClockScope scope;
};

// Makes the calling thread a participant of the current manual clock for the scope's life (a
// thread not made by CreateThread, for example one of simhost's). Nothing on the real clock.
class ParticipantScope {
  public:
    ParticipantScope();
    ~ParticipantScope();
    ParticipantScope(const ParticipantScope&) = delete;
    ParticipantScope& operator=(const ParticipantScope&) = delete;

  private:
    Participant participant;
    Participant* previous = nullptr;
};

// Marks the calling participant idle while it blocks outside the platform (a socket read, a
// pipe). The clock may move meanwhile; the thread counts as running again when the scope ends.
class IdleScope {
  public:
    IdleScope();
    ~IdleScope();
    IdleScope(const IdleScope&) = delete;
    IdleScope& operator=(const IdleScope&) = delete;

  private:
    Participant* participant;
};

// The calling thread's participant record, or null. Set by CreateThread's threads and scopes.
Participant* CurrentParticipant();
void SetCurrentParticipant(Participant* participant);

// Readings derived from the current clock.
ULONGLONG TickCountNow();          // ms, 64-bit
LONGLONG PerformanceCounterNow();  // in 1 / kPerformanceFrequency s
LONGLONG SystemTimeNow();          // 100 ns since 1601, UTC

}  // namespace win32

// Milliseconds since the system started; wraps to 0 after 2^32 ms (about 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
