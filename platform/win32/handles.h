// The process's handle table. A HANDLE is an entry number with a generation, never a pointer,
// so a closed or made-up handle is refused with ERROR_INVALID_HANDLE instead of reaching freed
// memory. Objects are reference-counted: a thread that waits on an object keeps it alive while
// another thread closes the last handle.
#pragma once

#include <memory>

#include "win32/types.h"

namespace win32 {

class Waitable;

// Anything a HANDLE can name: events, threads, and later files and devices of the kernel side.
class KernelObject {
  public:
    virtual ~KernelObject() = default;
    // The object as something to wait for, or null when a wait on it must fail.
    virtual Waitable* AsWaitable() { return nullptr; }
    // One handle to the object was closed (others may remain). Runs outside the table's lock.
    virtual void HandleClosed() {}
};

// Enters `object` in the table. Null (last error ERROR_NOT_ENOUGH_MEMORY) when it is full.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object behind `handle`, or null for a closed or made-up handle.
std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> ReferenceHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(ReferenceHandle(handle));
}

// Live handles; lets tests see that a call released what it took.
std::size_t OpenHandleCount();

}  // namespace win32

BOOL CloseHandle(HANDLE handle);
