/*
 * Holds the slots and the current-slot pointer; until InitializeCeAdapterSlots runs the slots are
 * all zero, and a later call discards their contents and selects slot 0 again.
 */
#include "ce_adapter_slot.h"

#include <cstring>

CeAdapterSlot CeAdapterSlots[CeAdapterSlotCount];
CeAdapterSlot* CurrentCeSlot = &CeAdapterSlots[0];

void InitializeCeAdapterSlots() {
    for (CeAdapterSlot& slot : CeAdapterSlots) {
        std::memset(&slot, 0, sizeof(slot));
        slot.operationMode = 1;
        slot.dataRateIndex = 4;
        slot.networkTypeIndex = 1;
        slot.desiredSsid.SsidLength = 3;
        std::memcpy(slot.desiredSsid.Ssid, "ANY", 3);
        slot.fragThreshold = 2346;
        slot.rtsThreshold = 2347;
    }
    CurrentCeSlot = &CeAdapterSlots[0];
}
