/*
 * Supplies the time and the blocking behind the platform's waits, either from the real monotonic
 * clock or from a manual clock that moves only when told to. ClockScope installs a clock, and
 * CurrentClock falls back to the real one when none is installed. The manual clock counts which of
 * its participant threads are running; Advance waits until none is, releases the earliest due
 * waiter and repeats up to the target time. Timers and participants are guarded by the dispatcher
 * lock, the installed clock by scopeMutex.
 */
#include "win32/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace win32 {

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr LONGLONG kUnixEpochAsSystemTime = 116444736000000000LL;

// Null on a thread that no manual clock follows. The pointer does not own its target, which must
// outlive its use here.
thread_local Participant* currentParticipant = nullptr;

// The real clock lives for the whole process, so a thread still running at exit can read it.
RealClock& TheRealClock() {
    static RealClock* const clock = new RealClock;
    return *clock;
}

// Mirrors installedClock so that CurrentClock needs no mutex. It owns nothing: the shared_ptr
// below and the scopes keep the clock alive, so a scope must outlast the threads using its clock.
std::atomic<Clock*> current{nullptr};
std::mutex scopeMutex;
std::shared_ptr<Clock> installedClock;  // guarded by scopeMutex

void AbortWithMessage(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

// Wall time is read just once, here. Later times are these start values plus monotonic time
// elapsed, so changing the computer's date afterwards does not move them.
RealClock::RealClock()
    : start(std::chrono::steady_clock::now()),
      // The monotonic clock counts from boot, which is what GetTickCount counts from.
      startTickCount(static_cast<ULONGLONG>(
          std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count())),
      startSystemTime(kUnixEpochAsSystemTime +
                      std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                              .count() /
                          100) {}

nanoseconds RealClock::Now() const {
    return std::chrono::steady_clock::now() - start;
}

void RealClock::Block(Waiter& waiter, nanoseconds deadline, DispatcherLock& lock) {
    // Given up before sleeping, because whoever releases the waiter needs this lock. It is held
    // again on return only if the wait timed out.
    lock.unlock();
    // Deadlines count from `start`, and adding a huge one to it would overflow. Anything at or
    // beyond this headroom is treated as no time-out at all.
    const nanoseconds headroom = nanoseconds::max() - start.time_since_epoch();
    if (deadline == kNoTimeout || deadline >= headroom) {
        waiter.wake->Wait();
        return;
    }
    if (waiter.wake->WaitUntil(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline),
            !waiter.objects.empty())) {
        return;
    }
    // Another thread may release the waiter between the time-out and this lock, so `done` is
    // trusted only once the lock is held.
    lock.lock();
    if (waiter.done) {
        // Released while the time-out came: take the post it made, so the next wait does not
        // see it.
        waiter.wake->Wait();
    } else {
        waiter.Finish(WAIT_TIMEOUT);
    }
}

ManualClock::ManualClock(Options options) : options(options), watchdogHandler(AbortWithMessage) {}

ManualClock::~ManualClock() {
    // Participants keep their clock alive, so only a thread that is no participant can still be
    // here: it would sleep forever on a clock nobody can advance any more.
    if (!timers.empty()) {
        AbortWithMessage("manual clock destroyed while " + std::to_string(timers.size()) +
                         " thread(s) still wait on its time-outs");
    }
}

nanoseconds ManualClock::Now() const {
    // Pairs with the release stores in Advance, so the time can be read without the dispatcher
    // lock.
    return nanoseconds(now.load(std::memory_order_acquire));
}

void ManualClock::Block(Waiter& waiter, nanoseconds deadline, DispatcherLock& lock) {
    if (deadline != kNoTimeout) {
        waiter.timerClock = this;
        // Registered while the lock is still held, so Advance cannot miss it. The sequence number
        // breaks ties: of two waits with the same deadline, numbered 7 and 8, number 7 comes
        // first.
        waiter.timer = timers.emplace(std::pair(deadline, nextTimerSequence++), &waiter);
    }
    lock.unlock();
    // No real time limit is needed, since a time-out also arrives as a wake-up, from Advance.
    waiter.wake->Wait();
}

// Call it with the dispatcher lock held and only while the waiter has a timer, because the stored
// iterator is erased unchecked.
void ManualClock::CancelTimer(Waiter& waiter) {
    timers.erase(waiter.timer);
    waiter.timerClock = nullptr;
}

void ManualClock::Join(Participant& participant) {
    participants.push_back(&participant);
    participant.running = true;
    ++running;
}

void ManualClock::Leave(Participant& participant) {
    // A thread that leaves while running must first be taken off the count, or WaitUntilIdle would
    // wait for it until the watchdog ran out.
    if (participant.running) {
        MarkIdle(participant);
    }
    std::erase(participants, &participant);
}

// Both are idempotent, so a platform wait inside an IdleScope cannot count a thread twice.
void ManualClock::MarkIdle(Participant& participant) {
    if (!participant.running) {
        return;
    }
    participant.running = false;
    if (--running == 0) {
        idle.notify_all();
    }
}

void ManualClock::MarkRunning(Participant& participant) {
    if (participant.running) {
        return;
    }
    participant.running = true;
    ++running;
}

bool ManualClock::WaitUntilIdle(DispatcherLock& lock) {
    // The watchdog runs on real time, as manual time stands still while a participant is stuck.
    const auto giveUp = std::chrono::steady_clock::now() + watchdog;
    if (idle.wait_until(lock, giveUp, [this] { return running == 0; })) {
        return true;
    }
    std::string ids;
    for (const Participant* participant : participants) {
        if (participant->running) {
            char id[16];
            // The longest piece, ", 0xFFFFFFFF", is 12 characters plus the terminator, so 16 bytes
            // are enough.
            std::snprintf(id, sizeof id, "%s0x%X", ids.empty() ? "" : ", ", participant->threadId);
            ids += id;
        }
    }
    const std::string message =
        "manual clock watchdog: " + std::to_string(running) + " of " +
        std::to_string(participants.size()) + " participant thread(s) still running after " +
        std::to_string(watchdog.count()) + " ms of real time (thread " + ids +
        "); a busy loop, or a blocking call outside the platform's waits (wrap it in IdleScope)";
    // Copied and called without the lock, so the handler may itself use methods of this clock that
    // lock. The default handler aborts; false is returned only after one that comes back.
    WatchdogHandler handler = watchdogHandler;
    lock.unlock();
    handler(message);
    lock.lock();
    return false;
}

bool ManualClock::Advance(nanoseconds duration) {
    DispatcherLock lock = LockDispatcher();
    // A participant counts as running, so its own Advance would be waiting for itself to go idle.
    if (currentParticipant != nullptr && currentParticipant->clock.get() == this) {
        WatchdogHandler handler = watchdogHandler;
        lock.unlock();
        handler(
            "manual clock: Advance called from a participant thread; only a thread the "
            "clock does not follow may move it");
        return false;
    }
    const nanoseconds target = Now() + std::max(duration, nanoseconds(0));  // never backwards
    // From 100 ms, Advance(50 ms) aims at 150. A sleeper due at 120 wakes with the clock at 120;
    // if it then sleeps 20 ms more, it wakes again at 140 within the same call.
    for (;;) {
        if (!WaitUntilIdle(lock)) {
            return false;
        }
        // One waiter at a time, each run to idle before the next: sleepers with equal
        // deadlines then run in the order they started waiting, the same way every run.
        if (!timers.empty() && timers.begin()->first.first <= target) {
            const auto first = timers.begin();
            // Set before the release, so the woken thread reads its own deadline as the time. The
            // max covers deadlines already past: one of 80 at time 100 fires at 100.
            now.store(std::max(Now(), first->first.first).count(), std::memory_order_release);
            // The loop counts on Release taking this entry out of `timers`; otherwise the same one
            // would be picked again.
            first->second->Release(WAIT_TIMEOUT);
            continue;
        }
        now.store(target.count(), std::memory_order_release);
        return true;
    }
}

bool ManualClock::RunUntilIdle() {
    DispatcherLock lock = LockDispatcher();
    return WaitUntilIdle(lock);
}

void ManualClock::SetWatchdog(std::chrono::milliseconds realTime) {
    DispatcherLock lock = LockDispatcher();
    watchdog = realTime;
}

void ManualClock::SetWatchdogHandler(WatchdogHandler handler) {
    DispatcherLock lock = LockDispatcher();
    // An empty handler brings back the aborting default.
    watchdogHandler = handler ? std::move(handler) : WatchdogHandler(AbortWithMessage);
}

std::size_t ManualClock::ParticipantCount() const {
    DispatcherLock lock = LockDispatcher();
    return participants.size();
}

std::size_t ManualClock::RunningCount() const {
    DispatcherLock lock = LockDispatcher();
    return running;
}

std::size_t ManualClock::PendingTimeouts() const {
    DispatcherLock lock = LockDispatcher();
    return timers.size();
}

Clock& CurrentClock() {
    Clock* clock = current.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : TheRealClock();
}

std::shared_ptr<ManualClock> CurrentManualClock() {
    std::lock_guard lock(scopeMutex);
    return std::dynamic_pointer_cast<ManualClock>(installedClock);
}

// Scopes may nest but must end in reverse order, because each destructor puts back the clock its
// constructor found.
ClockScope::ClockScope(std::shared_ptr<Clock> clock) : installed(std::move(clock)) {
    std::lock_guard lock(scopeMutex);
    previous = installedClock;
    installedClock = installed;
    current.store(installed.get(), std::memory_order_release);
}

ClockScope::~ClockScope() {
    std::lock_guard lock(scopeMutex);
    installedClock = previous;
    current.store(previous.get(), std::memory_order_release);
}

ManualClockScope::ManualClockScope(ManualClock::Options options)
    : manual(std::make_shared<ManualClock>(options)), scope(manual) {}

ParticipantScope::ParticipantScope() {
    previous = currentParticipant;
    if (previous != nullptr) {
        return;  // already followed (a thread of CreateThread); counting it twice would stall
    }
    // Without a manual clock participant.clock stays empty, which tells the destructor that there
    // is nothing to undo.
    std::shared_ptr<ManualClock> manual = CurrentManualClock();
    if (!manual) {
        return;
    }
    participant.clock = std::move(manual);
    participant.threadId = CurrentThreadId();
    DispatcherLock lock = LockDispatcher();
    participant.clock->Join(participant);
    currentParticipant = &participant;
}

ParticipantScope::~ParticipantScope() {
    if (!participant.clock) {
        return;
    }
    {
        DispatcherLock lock = LockDispatcher();
        participant.clock->Leave(participant);
    }
    currentParticipant = previous;
}

IdleScope::IdleScope() : participant(currentParticipant) {
    if (participant != nullptr) {
        DispatcherLock lock = LockDispatcher();
        // With two nested scopes the count goes 1, 2, 1, 0, and only the outermost one's end marks
        // the thread as running again.
        ++participant->idleScopes;
        participant->clock->MarkIdle(*participant);
    }
}

IdleScope::~IdleScope() {
    if (participant != nullptr) {
        DispatcherLock lock = LockDispatcher();
        if (--participant->idleScopes == 0) {
            participant->clock->MarkRunning(*participant);
        }
    }
}

Participant* CurrentParticipant() {
    return currentParticipant;
}

void SetCurrentParticipant(Participant* participant) {
    currentParticipant = participant;
}

ULONGLONG TickCountNow() {
    const Clock& clock = CurrentClock();
    // Whole milliseconds only: a start of 5000 and 2,500,000 ns elapsed give 5002.
    return clock.StartTickCount() + static_cast<ULONGLONG>(clock.Now().count() / 1'000'000);
}

LONGLONG PerformanceCounterNow() {
    const Clock& clock = CurrentClock();
    // Both parts are brought to 100-ns units: a start of 3 ms and 2,500 ns elapsed give 30,000 +
    // 25 = 30,025.
    return static_cast<LONGLONG>(clock.StartTickCount()) * 10'000 + clock.Now().count() / 100;
}

LONGLONG SystemTimeNow() {
    const Clock& clock = CurrentClock();
    return clock.StartSystemTime() + clock.Now().count() / 100;
}

}  // namespace win32

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; intervals should be
    // taken by unsigned subtraction.
    return static_cast<DWORD>(win32::TickCountNow());
}

ULONGLONG GetTickCount64() {
    return win32::TickCountNow();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        return FALSE;
    }
    count->QuadPart = win32::PerformanceCounterNow();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = win32::kPerformanceFrequency;
    return TRUE;
}
