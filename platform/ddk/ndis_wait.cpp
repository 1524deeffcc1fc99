#include <array>

#include "ddk/ke_bug.h"
#include "ddk/ke_irql.h"
#include "ddk/ndis_blocks.h"

namespace ndis_detail {

namespace {

void WaitFor(win32::Waitable* object) {
    // Binds, unbinds, events and removals wait for protocols and adapters; from a handler at
    // DISPATCH_LEVEL that wait could never end (and Windows would not allow it).
    if (KeGetCurrentIrql() >= DISPATCH_LEVEL) {
        KeBugCheckMessage("NDIS asked to wait at DISPATCH_LEVEL");
    }
    std::array<win32::Waitable* const, 1> objects{object};
    win32::WaitForObjects(objects, win32::WaitType::Any, win32::kNoTimeout);
}

}  // namespace

void OneShot::Set() {
    auto lock = win32::LockDispatcher();
    set = true;
    Signal();
}

void OneShot::Wait() {
    WaitFor(this);
}

void PnpLock::Lock() {
    WaitFor(this);
}

void PnpLock::Unlock() {
    auto lock = win32::LockDispatcher();
    held = false;
    Signal();
}

void ZeroCount::Wait() {
    WaitFor(this);
}

void ZeroCount::Notify() {
    auto lock = win32::LockDispatcher();
    Signal();
}

}  // namespace ndis_detail
