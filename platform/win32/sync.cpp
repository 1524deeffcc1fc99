#include "win32/sync.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "win32/errors.h"

namespace win32 {

bool EventObject::Set() {
    DispatcherLock lock = LockDispatcher();
    const bool previous = signalled;
    signalled = true;
    Signal();
    return previous;
}

bool EventObject::Reset() {
    DispatcherLock lock = LockDispatcher();
    const bool previous = signalled;
    signalled = false;
    return previous;
}

void EventObject::Pulse() {
    DispatcherLock lock = LockDispatcher();
    signalled = true;
    Signal();
    signalled = false;
}

bool EventObject::IsSet() const {
    DispatcherLock lock = LockDispatcher();
    return signalled;
}

void EventObject::Acquire(const Waiter&) {
    if (!manualReset) {
        signalled = false;
    }
}

namespace {

// A contended critical section's waiters block here. The gate is open to a waiter when the
// section is free, and opening it makes that waiter the owner in the same step, so a fast-path
// thread that takes the section in between simply leaves the waiter blocked until its Leave.
class LockGate final : public Waitable {
  public:
    explicit LockGate(CRITICAL_SECTION* section) : section(section) {}

    bool IsSignalledFor(const Waiter& waiter) override {
        DWORD expected = 0;
        return std::atomic_ref(section->OwningThread)
            .compare_exchange_strong(expected, waiter.threadId);
    }

  private:
    CRITICAL_SECTION* section;
};

LockGate* GateOf(CRITICAL_SECTION* section) {
    std::atomic_ref<void*> gate(section->LockGate);
    void* existing = gate.load(std::memory_order_acquire);
    if (existing != nullptr) {
        return static_cast<LockGate*>(existing);
    }
    // Made on first contention, so a section that is never contended costs no allocation and a
    // zero-filled section works too.
    auto* made = new LockGate(section);
    if (gate.compare_exchange_strong(existing, made, std::memory_order_acq_rel)) {
        return made;
    }
    delete made;
    return static_cast<LockGate*>(existing);
}

HANDLE CreateEventNamed(bool manualReset, bool initialState, const std::u16string& name) {
    static std::mutex namesMutex;
    static auto* names = new std::map<std::u16string, std::weak_ptr<EventObject>>;
    std::shared_ptr<EventObject> event;
    bool existed = false;
    if (name.empty()) {
        event = std::make_shared<EventObject>(manualReset, initialState);
    } else {
        std::lock_guard lock(namesMutex);
        std::erase_if(*names, [](const auto& entry) { return entry.second.expired(); });
        std::weak_ptr<EventObject>& slot = (*names)[name];
        event = slot.lock();
        existed = event != nullptr;
        if (!existed) {
            event = std::make_shared<EventObject>(manualReset, initialState);
            slot = event;
        }
    }
    HANDLE handle = InsertHandle(event);
    if (handle != nullptr) {
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    }
    return handle;
}

std::shared_ptr<EventObject> EventFromHandle(HANDLE handle) {
    std::shared_ptr<EventObject> event = ReferenceHandleAs<EventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return event;
}

}  // namespace

}  // namespace win32

using win32::DispatcherLock;
using win32::Waitable;

namespace {

// A section is usually held for a few instructions; trying a little longer before blocking
// avoids a trip through the dispatcher (and a convoy of hand-overs) under light contention.
bool TryTakeSpinning(std::atomic_ref<DWORD> owner, DWORD self) {
    constexpr int kSpins = 100;
    for (int i = 0;; ++i) {
        DWORD expected = 0;
        if (owner.load(std::memory_order_relaxed) == 0 &&
            owner.compare_exchange_strong(expected, self)) {
            return true;
        }
        if (i == kSpins) {
            return false;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    *section = CRITICAL_SECTION{0, 0, 0, nullptr};
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD self = win32::CurrentThreadId();
    std::atomic_ref owner(section->OwningThread);
    if (owner.load(std::memory_order_relaxed) == self) {
        ++section->RecursionCount;
        return;
    }
    if (!TryTakeSpinning(owner, self)) {
        // Announced before the gate's own attempt, so Leave either sees us and opens the gate,
        // or has freed the section before our attempt under the dispatcher lock.
        std::atomic_ref contention(section->ContentionCount);
        contention.fetch_add(1);
        Waitable* gate = win32::GateOf(section);
        win32::WaitForObjects({&gate, 1}, win32::WaitType::Any, win32::kNoTimeout);
        contention.fetch_sub(1);
    }
    section->RecursionCount = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD self = win32::CurrentThreadId();
    std::atomic_ref owner(section->OwningThread);
    if (owner.load(std::memory_order_relaxed) == self) {
        ++section->RecursionCount;
        return TRUE;
    }
    DWORD expected = 0;
    if (!owner.compare_exchange_strong(expected, self)) {
        return FALSE;
    }
    section->RecursionCount = 1;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    std::atomic_ref owner(section->OwningThread);
    // Leaving a section the thread does not own would free it under its owner's feet.
    if (owner.load(std::memory_order_relaxed) != win32::CurrentThreadId()) {
        return;
    }
    if (--section->RecursionCount > 0) {
        return;
    }
    owner.store(0);
    if (std::atomic_ref(section->ContentionCount).load() > 0) {
        Waitable* gate = win32::GateOf(section);
        DispatcherLock lock = win32::LockDispatcher();
        gate->Signal();
    }
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete static_cast<Waitable*>(section->LockGate);
    *section = CRITICAL_SECTION{0, 0, 0, nullptr};
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    std::u16string wide;
    for (const char* p = name; p != nullptr && *p != '\0'; ++p) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return win32::CreateEventNamed(manualReset != FALSE, initialState != FALSE, wide);
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    return win32::CreateEventNamed(manualReset != FALSE, initialState != FALSE,
                                   name != nullptr ? std::u16string(name) : std::u16string());
}

BOOL SetEvent(HANDLE event) {
    std::shared_ptr<win32::EventObject> object = win32::EventFromHandle(event);
    if (!object) {
        return FALSE;
    }
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    std::shared_ptr<win32::EventObject> object = win32::EventFromHandle(event);
    if (!object) {
        return FALSE;
    }
    object->Reset();
    return TRUE;
}

BOOL PulseEvent(HANDLE event) {
    std::shared_ptr<win32::EventObject> object = win32::EventFromHandle(event);
    if (!object) {
        return FALSE;
    }
    object->Pulse();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The references keep every object alive for the whole wait, even if another thread
    // closes its last handle meanwhile.
    std::array<std::shared_ptr<win32::KernelObject>, MAXIMUM_WAIT_OBJECTS> references;
    std::array<Waitable*, MAXIMUM_WAIT_OBJECTS> objects{};
    for (DWORD i = 0; i < count; ++i) {
        references[i] = win32::ReferenceHandle(handles[i]);
        objects[i] = references[i] ? references[i]->AsWaitable() : nullptr;
        if (objects[i] == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Waiting for all of one object twice has no meaning; the system refuses it too.
        for (DWORD j = 0; waitAll && j < i; ++j) {
            if (objects[j] == objects[i]) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return WAIT_FAILED;
            }
        }
    }
    return win32::WaitForObjects({objects.data(), count},
                                 waitAll ? win32::WaitType::All : win32::WaitType::Any,
                                 win32::TimeoutFromMilliseconds(milliseconds));
}
