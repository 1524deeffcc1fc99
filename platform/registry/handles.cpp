#include "registry/handles.h"

#include <deque>
#include <mutex>
#include <vector>

namespace registry {
namespace {

// Handle value: generation in bits 20..30, slot in bits 2..19, low bits clear as Win32 handles
// have them. Values stay below 0x80000000, away from the predefined roots, and are never 0.
constexpr std::uint32_t kSlotBits = 18;
constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;
constexpr std::uint32_t kGenerationMask = 0x7FF;

struct Slot {
    HandleEntry entry;
    std::uint32_t generation = 1;
    bool used = false;
};

struct Table {
    std::mutex mutex;
    std::vector<Slot> slots;
    std::deque<std::uint32_t> free;  // oldest first, so a closed value comes back late
};

Table& TheTable() {
    static Table* table = new Table;  // outlives every thread's last RegCloseKey
    return *table;
}

bool Decode(HKEY handle, std::uint32_t* slot, std::uint32_t* generation) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0 || value >= 0x80000000u || (value & 3) != 0)
        return false;
    *slot = static_cast<std::uint32_t>(value >> 2) & (kMaxSlots - 1);
    *generation = static_cast<std::uint32_t>(value >> (kSlotBits + 2));
    return true;
}

}  // namespace

HKEY InsertHandle(const HandleEntry& entry) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    std::uint32_t index;
    if (!table.free.empty()) {
        index = table.free.front();
        table.free.pop_front();
    } else {
        if (table.slots.size() >= kMaxSlots)
            return nullptr;
        index = static_cast<std::uint32_t>(table.slots.size());
        table.slots.emplace_back();
    }
    Slot& slot = table.slots[index];
    slot.entry = entry;
    slot.used = true;
    const std::uintptr_t value =
        (std::uintptr_t{slot.generation} << (kSlotBits + 2)) | (std::uintptr_t{index} << 2);
    return reinterpret_cast<HKEY>(value);
}

namespace {

// Runs `use` on the handle's slot under the table's lock; false when the handle is none of the
// table's or its slot was freed since.
template <class Use>
bool WithSlotOf(HKEY handle, Use use) {
    std::uint32_t index, generation;
    if (!Decode(handle, &index, &generation))
        return false;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    if (index >= table.slots.size())
        return false;
    Slot& slot = table.slots[index];
    if (!slot.used || slot.generation != generation)
        return false;
    use(table, slot, index);
    return true;
}

}  // namespace

bool LookupHandle(HKEY handle, HandleEntry* entry) {
    return WithSlotOf(handle, [entry](Table&, Slot& slot, std::uint32_t) { *entry = slot.entry; });
}

bool RemoveHandle(HKEY handle) {
    return WithSlotOf(handle, [](Table& table, Slot& slot, std::uint32_t index) {
        slot.used = false;
        // Generation 0 is skipped so that no handle value is ever 0.
        slot.generation =
            (slot.generation & kGenerationMask) == kGenerationMask ? 1 : slot.generation + 1;
        table.free.push_back(index);
    });
}

}  // namespace registry
