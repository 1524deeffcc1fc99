// A table of shared objects named by numbers, never pointers (the process's HANDLEs and HWNDs).
// A number carries its slot (plus one, so 0 is never one) and the slot's generation (never 0),
// so a closed or made-up number finds nothing instead of freed memory. A freed slot is reused
// late, the longest-free first and only once many are free, so a stale number stays invalid for
// long. Numbers stay below 2^31: records that keep them in 32 bits (message parameters, NDIS
// records) carry them whole. Not locked: its owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace win32 {

// `SlotShift` low bits stay clear (HANDLEs are multiples of four, HWNDs even); 16 bits of slot
// number follow, then `GenerationBits` bits of generation.
template <class T, unsigned SlotShift, unsigned GenerationBits>
class GenerationSlots {
  public:
    static_assert(SlotShift + 16 + GenerationBits <= 31);

    // The number naming `object`, or 0 when every slot is taken.
    std::uintptr_t Insert(std::shared_ptr<T> object) {
        std::size_t index;
        if (!freeSlots.empty() && (slots.size() == kMaxSlots || freeSlots.size() > 64)) {
            index = freeSlots.front();
            freeSlots.pop_front();
        } else if (slots.size() < kMaxSlots) {
            index = slots.size();
            slots.emplace_back();
        } else {
            return 0;
        }
        Slot& slot = slots[index];
        slot.object = std::move(object);
        ++live;
        return (std::uintptr_t{slot.generation} << kGenerationShift) | ((index + 1) << SlotShift);
    }

    // The object `value` names, or null.
    T* Find(std::uintptr_t value) const {
        const Slot* slot = FindSlot(value);
        return slot != nullptr ? slot->object.get() : nullptr;
    }
    std::shared_ptr<T> Share(std::uintptr_t value) const {
        const Slot* slot = FindSlot(value);
        return slot != nullptr ? slot->object : nullptr;
    }

    // Frees the slot `value` names; its object, or null when it names none.
    std::shared_ptr<T> Remove(std::uintptr_t value) {
        Slot* slot = const_cast<Slot*>(FindSlot(value));
        if (slot == nullptr) {
            return nullptr;
        }
        std::shared_ptr<T> object = std::move(slot->object);
        slot->generation = slot->generation % kGenerationMask + 1;
        freeSlots.push_back(static_cast<std::size_t>(slot - slots.data()));
        --live;
        return object;
    }

    // Calls `visit` with each object in the table.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const Slot& slot : slots) {
            if (slot.object) {
                visit(*slot.object);
            }
        }
    }

    std::size_t Live() const { return live; }

  private:
    static constexpr std::size_t kMaxSlots = 0xFFFF;
    static constexpr unsigned kGenerationShift = SlotShift + 16;
    static constexpr std::uint32_t kGenerationMask = (1u << GenerationBits) - 1;

    struct Slot {
        std::shared_ptr<T> object;
        std::uint32_t generation = 1;
    };

    const Slot* FindSlot(std::uintptr_t value) const {
        const std::uintptr_t slotPlusOne = (value >> SlotShift) & kMaxSlots;
        const std::uintptr_t generation = value >> kGenerationShift;
        const std::uintptr_t rebuilt =
            (generation << kGenerationShift) | (slotPlusOne << SlotShift);
        if (slotPlusOne == 0 || slotPlusOne > slots.size() || rebuilt != value) {
            return nullptr;
        }
        const Slot& slot = slots[slotPlusOne - 1];
        return slot.object && slot.generation == generation ? &slot : nullptr;
    }

    std::vector<Slot> slots;
    std::deque<std::size_t> freeSlots;
    std::size_t live = 0;
};

}  // namespace win32
