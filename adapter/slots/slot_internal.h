// Helpers shared by the slot operations' files.
#pragma once

#include "adapter_slot.h"
#include "adapter_slots.h"
#include "ferrox.h"

namespace slots {

// The slot bound to the adapter with this MAC address, or null. A slot that was never bound
// matches nothing, even an adapter whose address could not be read (all zeros).
AdapterSlot* FindSlotByMac(const BYTE macAddress[6]);

}  // namespace slots
