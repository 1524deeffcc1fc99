#include "win32/wait.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "win32/clock.h"

namespace win32 {

std::mutex& DispatcherMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

thread_local DWORD threadId = 0;
// Each thread blocks on its own condition variable, so a release wakes exactly its waiter.
thread_local std::condition_variable wakeSignal;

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

void Waiter::Release(DWORD waitResult) {
    std::size_t linked = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Duplicates were linked once, at their first position.
        bool first = true;
        for (std::size_t j = 0; j < i; ++j) {
            first = first && objects[j] != objects[i];
        }
        if (first) {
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
    wake->notify_one();
}

DWORD WaitForObjects(std::span<Waitable* const> objects, WaitType type, nanoseconds timeout) {
    if (objects.size() > MAXIMUM_WAIT_OBJECTS + 1) {
        std::fprintf(stderr, "WaitForObjects: %zu objects, at most %u\n", objects.size(),
                     MAXIMUM_WAIT_OBJECTS + 1);
        std::abort();
    }
    Waiter waiter;
    waiter.objects = objects;
    waiter.type = type;
    waiter.threadId = CurrentThreadId();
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
        bool first = true;
        for (std::size_t j = 0; j < i; ++j) {
            first = first && objects[j] != objects[i];
        }
        if (first) {
            WaitBlock& block = waiter.blocks[linked++];
            block.waiter = &waiter;
            objects[i]->Link(block);
        }
    }
    if (waiter.participant != nullptr) {
        waiter.participant->clock->MarkIdle(*waiter.participant);
    }
    clock.Block(waiter, deadline, lock);
    return waiter.result;
}

}  // namespace win32
