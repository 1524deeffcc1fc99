/*
 * Builds events inside a KEVENT's raw bytes and waits on them through win32::WaitForObjects.
 * KeInitializeEvent must come first, since the other calls treat those bytes as a live
 * KernelEvent. Setting, resetting and reading the state take the dispatcher lock.
 */
#include "ddk/ke_event.h"

#include <chrono>
#include <new>

#include "ddk/ke_bug.h"
#include "ddk/ke_status.h"
#include "win32/clock.h"
#include "win32/wait.h"

namespace {

class KernelEvent final : public win32::Waitable {
  public:
    explicit KernelEvent(EVENT_TYPE type, bool signalled) : type(type), state(signalled ? 1 : 0) {}

    bool IsSignalledFor(const win32::Waiter&) override { return state != 0; }
    // A synchronization event is consumed by the wait it satisfies; a notification event stays
    // signalled until it is reset.
    void Acquire(const win32::Waiter&) override {
        if (type == SynchronizationEvent) {
            state = 0;
        }
    }

    const EVENT_TYPE type;
    LONG state;  // guarded by the dispatcher lock
};

// The event is constructed in place, so it must fit the 48 bytes of KEVENT.
static_assert(sizeof(KernelEvent) <= sizeof(KEVENT::object));
static_assert(alignof(KernelEvent) <= alignof(KEVENT));

KernelEvent& ObjectOf(PVOID event) {
    return *std::launder(reinterpret_cast<KernelEvent*>(static_cast<PKEVENT>(event)->object));
}

}  // namespace

void KeInitializeEvent(PKEVENT event, EVENT_TYPE type, BOOLEAN state) {
    new (event->object) KernelEvent(type, state != FALSE);
}

LONG KeSetEvent(PKEVENT event, KPRIORITY, BOOLEAN) {
    KernelEvent& object = ObjectOf(event);
    auto lock = win32::LockDispatcher();
    LONG previous = object.state;
    object.state = 1;
    object.Signal();
    return previous;
}

LONG KeResetEvent(PKEVENT event) {
    KernelEvent& object = ObjectOf(event);
    auto lock = win32::LockDispatcher();
    LONG previous = object.state;
    object.state = 0;
    return previous;
}

void KeClearEvent(PKEVENT event) {
    KeResetEvent(event);
}

LONG KeReadStateEvent(PKEVENT event) {
    KernelEvent& object = ObjectOf(event);
    auto lock = win32::LockDispatcher();
    return object.state;
}

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN,
                               PLARGE_INTEGER timeout) {
    using std::chrono::nanoseconds;
    nanoseconds relative = win32::kNoTimeout;
    if (timeout != nullptr) {
        LONGLONG units = timeout->QuadPart;
        if (units > 0) {
            // With the clock at 1000 and a deadline of 1500 this gives -500, so a wait of 50,000
            // ns; a deadline already past becomes 0, a mere test.
            units = win32::SystemTimeNow() - units;  // absolute: how far ahead, as a negative
            units = units > 0 ? 0 : units;
        }
        relative = nanoseconds(-units * 100);
    }
    // Decided from the timeout alone, so a nonzero one at DISPATCH_LEVEL stops the process even if
    // the event is already signalled.
    if (relative != nanoseconds::zero() && KeGetCurrentIrql() >= DISPATCH_LEVEL) {
        KeBugCheckMessage("KeWaitForSingleObject would block at DISPATCH_LEVEL");
    }
    win32::Waitable* waitable = &ObjectOf(object);
    DWORD result = win32::WaitForObjects({&waitable, 1}, win32::WaitType::Any, relative);
    return result == WAIT_OBJECT_0 ? STATUS_SUCCESS : STATUS_TIMEOUT;
}
