#include "win32/wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

#include "win32/clock.h"

namespace win32 {

std::mutex& DispatcherMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

thread_local DWORD threadId = 0;
thread_local WakeSignal wakeSignal;

long Futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value,
           const timespec* until) {
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word),
                   operation | FUTEX_PRIVATE_FLAG, value, until, nullptr, FUTEX_BITSET_MATCH_ANY);
}

DWORD NextThreadId() {
    // Multiples of four, as the system hands them out; never 0.
    static std::atomic<DWORD> next{0x100};
    return next.fetch_add(4, std::memory_order_relaxed);
}

nanoseconds DeadlineAfter(const Clock& clock, nanoseconds timeout) {
    if (timeout == kNoTimeout) {
        return kNoTimeout;
    }
    const nanoseconds now = clock.Now();
    return timeout >= kNoTimeout - now ? kNoTimeout - nanoseconds(1) : now + timeout;
}

}  // namespace

void WakeSignal::Post() {
    posted.store(1, std::memory_order_release);
    // The woken thread may already have seen the post and gone on (even ended): a wake-up at a
    // stale address only causes a spurious wake-up somewhere, which every wait tolerates.
    Futex(posted, FUTEX_WAKE, 1, nullptr);
}

// A hand-over between two threads is usually answered within microseconds: looking a little
// before sleeping in the kernel saves both sides a system call and the wake-up latency.
bool WakeSignal::SpinForPost() {
    for (int i = 0; i < 64; ++i) {
        if (posted.load(std::memory_order_relaxed) != 0) {
            return true;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (int i = 0; i < 8; ++i) {
        std::this_thread::yield();
        if (posted.load(std::memory_order_relaxed) != 0) {
            return true;
        }
    }
    return false;
}

void WakeSignal::Wait() {
    SpinForPost();
    while (posted.exchange(0, std::memory_order_acquire) == 0) {
        Futex(posted, FUTEX_WAIT_BITSET, 0, nullptr);
    }
}

bool WakeSignal::WaitUntil(std::chrono::steady_clock::time_point until, bool spin) {
    // The steady clock is CLOCK_MONOTONIC, the clock of an absolute FUTEX_WAIT_BITSET.
    const auto sinceEpoch = until.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const timespec absolute{static_cast<time_t>(seconds.count()),
                            static_cast<long>((sinceEpoch - seconds).count())};
    if (spin) {
        SpinForPost();
    }
    while (posted.exchange(0, std::memory_order_acquire) == 0) {
        if (Futex(posted, FUTEX_WAIT_BITSET, 0, &absolute) != 0 && errno == ETIMEDOUT) {
            return posted.exchange(0, std::memory_order_acquire) != 0;
        }
    }
    return true;
}

DWORD CurrentThreadId() {
    if (threadId == 0) {
        threadId = NextThreadId();
    }
    return threadId;
}

DWORD AllocateThreadId() {
    return NextThreadId();
}

void AdoptThreadId(DWORD id) {
    threadId = id;
}

void Waitable::Link(WaitBlock& block) {
    block.prev = tail;
    block.next = nullptr;
    (tail ? tail->next : head) = &block;
    tail = &block;
}

void Waitable::Unlink(WaitBlock& block) {
    (block.prev ? block.prev->next : head) = block.next;
    (block.next ? block.next->prev : tail) = block.prev;
    block.prev = block.next = nullptr;
}

void Waitable::Signal() {
    // A released waiter unlinks only its own blocks, and it has at most one block per object,
    // so the next block stays valid.
    for (WaitBlock* block = head; block != nullptr;) {
        WaitBlock* next = block->next;
        Waiter& waiter = *block->waiter;
        if (const std::optional<DWORD> result = waiter.TryAcquire()) {
            waiter.Release(*result);
        }
        block = next;
    }
}

std::optional<DWORD> Waiter::TryAcquire() {
    if (type == WaitType::All) {
        for (Waitable* object : objects) {
            if (!object->IsSignalledFor(*this)) {
                return std::nullopt;
            }
        }
        for (Waitable* object : objects) {
            object->Acquire(*this);
        }
        return WAIT_OBJECT_0;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignalledFor(*this)) {
            objects[i]->Acquire(*this);
            return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        }
    }
    return std::nullopt;
}

namespace {

// An object given twice in one wait is linked once, at its first position.
bool FirstOccurrence(std::span<Waitable* const> objects, std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
        if (objects[j] == objects[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Waiter::Release(DWORD waitResult) {
    Finish(waitResult);
    wake->Post();
}

void Waiter::Finish(DWORD waitResult) {
    std::size_t linked = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Duplicates were linked once, at their first position.
        if (FirstOccurrence(objects, i)) {
            objects[i]->Unlink(blocks[linked++]);
        }
    }
    if (timerClock != nullptr) {
        timerClock->CancelTimer(*this);
    }
    if (participant != nullptr) {
        participant->clock->MarkRunning(*participant);
    }
    done = true;
    result = waitResult;
}

DWORD WaitForObjects(std::span<Waitable* const> objects, WaitType type, nanoseconds timeout,
                     const void* context) {
    if (objects.size() > MAXIMUM_WAIT_OBJECTS + 1) {
        std::fprintf(stderr, "WaitForObjects: %zu objects, at most %u\n", objects.size(),
                     MAXIMUM_WAIT_OBJECTS + 1);
        std::abort();
    }
    Waiter waiter;
    waiter.objects = objects;
    waiter.type = type;
    waiter.threadId = CurrentThreadId();
    waiter.context = context;
    waiter.participant = CurrentParticipant();
    waiter.wake = &wakeSignal;

    Clock& clock = CurrentClock();
    DispatcherLock lock = LockDispatcher();
    if (!objects.empty()) {
        if (const std::optional<DWORD> result = waiter.TryAcquire()) {
            return *result;
        }
    }
    const nanoseconds deadline = DeadlineAfter(clock, timeout);
    if (deadline != kNoTimeout && deadline <= clock.Now()) {
        return WAIT_TIMEOUT;
    }

    std::size_t linked = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (FirstOccurrence(objects, i)) {
            WaitBlock& block = waiter.blocks[linked++];
            block.waiter = &waiter;
            objects[i]->Link(block);
        }
    }
    if (waiter.participant != nullptr) {
        waiter.participant->clock->MarkIdle(*waiter.participant);
    }
    clock.Block(waiter, deadline, lock);
    if (waiter.participant != nullptr && waiter.participant->idleScopes > 0) {
        // A platform wait inside an IdleScope: back to idle for the rest of the scope.
        if (!lock.owns_lock()) {
            lock.lock();
        }
        waiter.participant->clock->MarkIdle(*waiter.participant);
    }
    return waiter.result;
}

}  // namespace win32
