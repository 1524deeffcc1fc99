/*
 * Implements spin locks as one atomic word, free or held, with no owner recorded, so a thread that
 * takes a lock it already holds spins forever. The plain acquire and release also move the IRQL;
 * the DpcLevel pair leaves it alone.
 */
#include "ddk/ke_spinlock.h"

#include <atomic>
#include <thread>

#include "ddk/ke_bug.h"

namespace {

constexpr ULONG_PTR kFree = 0;
constexpr ULONG_PTR kHeld = 1;
// A holder never blocks, so the wait is short; yielding after a few rounds keeps an
// over-subscribed test machine (or ThreadSanitizer) from burning a core per contender.
constexpr int kSpinsBeforeYield = 64;

void Lock(PKSPIN_LOCK spinLock) {
    std::atomic_ref<ULONG_PTR> word(*spinLock);
    int spins = 0;
    for (;;) {
        ULONG_PTR expected = kFree;
        // Acquire order pairs with the release in Unlock, so the last holder's writes are visible
        // here. The weak form may fail on a free word; the outer loop then tries again.
        if (word.compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
            return;
        }
        while (word.load(std::memory_order_relaxed) != kFree) {
            if (++spins >= kSpinsBeforeYield) {
                std::this_thread::yield();
            }
        }
    }
}

void Unlock(PKSPIN_LOCK spinLock) {
    std::atomic_ref<ULONG_PTR> word(*spinLock);
    if (word.exchange(kFree, std::memory_order_release) != kHeld) {
        KeBugCheckMessage("spin lock released that was not held");
    }
}

}  // namespace

void KeInitializeSpinLock(PKSPIN_LOCK spinLock) {
    std::atomic_ref<ULONG_PTR>(*spinLock).store(kFree, std::memory_order_relaxed);
}

void KeAcquireSpinLock(PKSPIN_LOCK spinLock, PKIRQL oldIrql) {
    // Raised before locking, and lowered only after unlocking, so this pair does not hold the lock
    // below DISPATCH_LEVEL.
    KeRaiseIrql(DISPATCH_LEVEL, oldIrql);
    Lock(spinLock);
}

void KeReleaseSpinLock(PKSPIN_LOCK spinLock, KIRQL newIrql) {
    Unlock(spinLock);
    KeLowerIrql(newIrql);
}

void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock) {
    if (KeGetCurrentIrql() < DISPATCH_LEVEL) {
        KeBugCheckMessage("KeAcquireSpinLockAtDpcLevel below DISPATCH_LEVEL");
    }
    Lock(spinLock);
}

void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK spinLock) {
    Unlock(spinLock);
}
