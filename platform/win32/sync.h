// Events, critical sections and the Win32 waits, over the one waiting mechanism (wait.h) and
// the handle table (handles.h). Every blocking call here is a platform wait: the manual clock
// counts a participant blocked in it as idle.
#pragma once

#include <memory>

#include "win32/handles.h"
#include "win32/types.h"
#include "win32/wait.h"

struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using SECURITY_ATTRIBUTES = _SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = _SECURITY_ATTRIBUTES*;

// A plain structure, as on the system, so the suite can embed it in records it copies. Its
// fields are ours: the owner is taken with one atomic compare-and-swap when free; only a
// contended entry goes to the gate, a waitable made at initialisation.
struct CRITICAL_SECTION {
    DWORD OwningThread;    // 0 when free; read and written atomically
    LONG RecursionCount;   // touched by the owner only
    LONG ContentionCount;  // threads in the slow path; read and written atomically
    void* LockGate;        // the gate the slow path waits on
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Named events are kept per process: the same name gives the same event (last error
// ERROR_ALREADY_EXISTS, the reset type and initial state of the call are then ignored). Names
// do not reach other processes.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL PulseEvent(HANDLE event);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

namespace win32 {

// An event as an object of its own, for the layers that need one without a handle (the kernel
// side's notification and synchronisation events).
class EventObject final : public KernelObject, public Waitable {
  public:
    EventObject(bool manualReset, bool signalled)
        : manualReset(manualReset), signalled(signalled) {}

    // Each takes the dispatcher lock; they return the previous state, as the kernel's do.
    bool Set();
    bool Reset();
    // Releases the waiters that can be released now, then leaves the event reset.
    void Pulse();
    bool IsSet() const;

    bool IsSignalledFor(const Waiter&) override { return signalled; }
    void Acquire(const Waiter&) override;
    Waitable* AsWaitable() override { return this; }

  private:
    const bool manualReset;
    bool signalled;  // guarded by the dispatcher lock
};

// Milliseconds of a Win32 time-out as the waiting mechanism's time-out.
inline std::chrono::nanoseconds TimeoutFromMilliseconds(DWORD milliseconds) {
    return milliseconds == INFINITE ? kNoTimeout : std::chrono::milliseconds(milliseconds);
}

}  // namespace win32
