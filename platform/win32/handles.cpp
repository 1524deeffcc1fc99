#include "win32/handles.h"

#include <deque>
#include <mutex>
#include <vector>

#include "win32/errors.h"

namespace win32 {

namespace {

// A handle's bits: 2 low bits zero (handles are multiples of four, as on the system),
// 16 bits entry number + 1, 13 bits generation. The value stays below 2^31 for records that
// keep a handle in 32 bits, and generation 0 is never used, so small integers are never valid.
constexpr unsigned kIndexShift = 2;
constexpr unsigned kGenerationShift = 18;
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::uint32_t kGenerationMask = 0x1FFF;

struct Entry {
    std::shared_ptr<KernelObject> object;
    std::uint32_t generation = 1;
};

class HandleTable {
  public:
    HANDLE Insert(std::shared_ptr<KernelObject> object) {
        std::lock_guard lock(mutex);
        std::size_t index;
        if (!freeEntries.empty() && (entries.size() == kMaxEntries || freeEntries.size() > 64)) {
            // Reuse the longest-free entry last, so a stale handle stays invalid for long.
            index = freeEntries.front();
            freeEntries.pop_front();
        } else if (entries.size() < kMaxEntries) {
            index = entries.size();
            entries.emplace_back();
        } else {
            return nullptr;
        }
        entries[index].object = std::move(object);
        ++live;
        const std::uintptr_t value =
            (std::uintptr_t{entries[index].generation} << kGenerationShift) |
            ((index + 1) << kIndexShift);
        return reinterpret_cast<HANDLE>(value);
    }

    std::shared_ptr<KernelObject> Reference(HANDLE handle) {
        std::lock_guard lock(mutex);
        Entry* entry = Find(handle);
        return entry ? entry->object : nullptr;
    }

    std::shared_ptr<KernelObject> Remove(HANDLE handle) {
        std::lock_guard lock(mutex);
        Entry* entry = Find(handle);
        if (entry == nullptr) {
            return nullptr;
        }
        std::shared_ptr<KernelObject> object = std::move(entry->object);
        entry->generation = (entry->generation & kGenerationMask) + 1;
        if (entry->generation > kGenerationMask) {
            entry->generation = 1;
        }
        freeEntries.push_back(static_cast<std::size_t>(entry - entries.data()));
        --live;
        return object;
    }

    std::size_t Live() {
        std::lock_guard lock(mutex);
        return live;
    }

  private:
    Entry* Find(HANDLE handle) {
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        const std::uintptr_t indexPlusOne = (value >> kIndexShift) & kMaxEntries;
        const std::uintptr_t generation = value >> kGenerationShift;
        const std::uintptr_t rebuilt =
            (generation << kGenerationShift) | (indexPlusOne << kIndexShift);
        if (indexPlusOne == 0 || indexPlusOne > entries.size() || rebuilt != value) {
            return nullptr;
        }
        Entry& entry = entries[indexPlusOne - 1];
        return entry.object && entry.generation == generation ? &entry : nullptr;
    }

    std::mutex mutex;
    std::vector<Entry> entries;
    std::deque<std::size_t> freeEntries;
    std::size_t live = 0;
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
