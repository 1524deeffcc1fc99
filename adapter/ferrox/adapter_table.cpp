// The handle table: W32N_HANDLE values are slot numbers with a generation, so a closed or
// made-up handle finds nothing instead of another adapter or freed memory.
#include <array>
#include <mutex>

#include "ferrox_internal.h"

namespace ferrox {
namespace {

// A handle is (generation << 12) | (slot + 1): positive, never 0 or -1, below 2^31.
constexpr ULONG kSlotBits = 12;
constexpr ULONG kSlots = (1u << kSlotBits) - 1;
constexpr ULONG kGenerationMask = 0x7FFFF;

struct Slot {
    std::shared_ptr<OpenAdapter> adapter;
    ULONG generation = 1;
};

struct Table {
    std::mutex mutex;
    std::array<Slot, kSlots> slots;
    ULONG next = 0;  // where the search for a free slot starts, so slots are reused late
};

Table& TheTable() {
    // Never destroyed: handles may be closed by static destructors of the programs.
    static auto* const table = new Table;
    return *table;
}

bool Decode(W32N_HANDLE handle, ULONG* slot, ULONG* generation) {
    if (handle <= 0) {
        return false;
    }
    const auto value = static_cast<ULONG>(handle);
    const ULONG number = value & kSlots;
    if (number == 0) {
        return false;
    }
    *slot = number - 1;
    *generation = value >> kSlotBits;
    return true;
}

}  // namespace

W32N_HANDLE InsertAdapter(std::shared_ptr<OpenAdapter> adapter) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    for (ULONG i = 0; i < kSlots; ++i) {
        const ULONG index = (table.next + i) % kSlots;
        Slot& slot = table.slots[index];
        if (!slot.adapter) {
            slot.adapter = std::move(adapter);
            table.next = (index + 1) % kSlots;
            return static_cast<W32N_HANDLE>((slot.generation << kSlotBits) | (index + 1));
        }
    }
    return W32N_INVALID_HANDLE;
}

namespace {

// Runs `use` on the handle's slot under the table's lock; null when the handle cannot be one of
// the table's or its slot has been reused since.
template <class Use>
std::shared_ptr<OpenAdapter> WithSlotOf(W32N_HANDLE handle, Use use) {
    ULONG index = 0;
    ULONG generation = 0;
    if (!Decode(handle, &index, &generation)) {
        return nullptr;
    }
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    Slot& slot = table.slots[index];
    if (slot.generation != generation || !slot.adapter) {
        return nullptr;
    }
    return use(slot);
}

}  // namespace

std::shared_ptr<OpenAdapter> ReferenceAdapter(W32N_HANDLE handle) {
    return WithSlotOf(handle, [](Slot& slot) { return slot.adapter; });
}

std::shared_ptr<OpenAdapter> RemoveAdapter(W32N_HANDLE handle) {
    return WithSlotOf(handle, [](Slot& slot) {
        slot.generation = slot.generation % kGenerationMask + 1;
        return std::exchange(slot.adapter, nullptr);
    });
}

}  // namespace ferrox
