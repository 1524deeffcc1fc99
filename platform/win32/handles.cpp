#include "win32/handles.h"

#include <mutex>

#include "win32/errors.h"
#include "win32/generation_slots.h"

namespace win32 {

namespace {

// A handle's bits: 2 low bits zero (handles are multiples of four, as on the system), 16 bits
// entry number + 1, 13 bits generation.
class HandleTable {
  public:
    HANDLE Insert(std::shared_ptr<KernelObject> object) {
        std::lock_guard lock(mutex);
        return reinterpret_cast<HANDLE>(entries.Insert(std::move(object)));
    }

    std::shared_ptr<KernelObject> Reference(HANDLE handle) {
        std::lock_guard lock(mutex);
        return entries.Share(reinterpret_cast<std::uintptr_t>(handle));
    }

    std::shared_ptr<KernelObject> Remove(HANDLE handle) {
        std::lock_guard lock(mutex);
        return entries.Remove(reinterpret_cast<std::uintptr_t>(handle));
    }

    std::size_t Live() {
        std::lock_guard lock(mutex);
        return entries.Live();
    }

  private:
    std::mutex mutex;
    GenerationSlots<KernelObject, 2, 13> entries;
};

// Never destroyed: threads still running at exit may close handles.
HandleTable& Table() {
    static HandleTable* const table = new HandleTable;
    return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HANDLE handle = Table().Insert(std::move(object));
    if (handle == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return handle;
}

std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle) {
    return Table().Reference(handle);
}

std::size_t OpenHandleCount() {
    return Table().Live();
}

}  // namespace win32

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<win32::KernelObject> object = win32::Table().Remove(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->HandleClosed();
    return TRUE;
}
