// The slot table and the globals beside it. They live in their own small library so that the
// profile store, which fills a slot's DesiredSettings, can use slots without linking the slot
// operations (which link the profile store themselves).
#include "adapter_slot.h"

#include "short_sleeps.h"
#include "win32/handles.h"

AdapterSlot AdapterSlots[AdapterSlotCount];
std::atomic<AdapterSlot*> CurrentSlot{&AdapterSlots[0]};
std::atomic<BYTE> OpenSlotCount{0};
std::atomic<ULONG> RadioStateChanged{0};
std::atomic<ULONG> ReloadDefaultProfileFlag{0};

AdapterSlotState AdapterSlot::Copy() {
    SlotLock hold(*this);
    return state;
}

void InitializeAdapterSlots() {
    const DWORD cycleMilliseconds = ShortSleepsMilliseconds(200, 1, ClockTick());
    for (int number = 0; number < AdapterSlotCount; ++number) {
        AdapterSlot& slot = AdapterSlots[number];
        // The state's own initialisers are the slot's initial values (closed, handle -1, the
        // radio-switch indicator unknown, "ANY" wanted, ...).
        slot.state = AdapterSlotState{};
        slot.lock = CRITICAL_SECTION{};
        InitializeCriticalSection(&slot.lock);
        slot.pollThread = nullptr;
        slot.number = number;
        slot.closing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        slot.cycleMilliseconds = cycleMilliseconds;
    }
    OpenSlotCount = 0;
    CurrentSlot = &AdapterSlots[0];
}

void DeleteAdapterSlotLocks() {
    for (AdapterSlot& slot : AdapterSlots) {
        DeleteCriticalSection(&slot.lock);
        if (slot.closing != nullptr) {
            CloseHandle(slot.closing);
            slot.closing = nullptr;
        }
    }
}

void ClearSlotOpenFlag(AdapterSlot& slot) {
    slot.state.open = 0;
    if (slot.closing != nullptr) {
        SetEvent(slot.closing);
    }
}
