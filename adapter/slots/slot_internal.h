// Helpers shared by the slot operations' files.
#pragma once

#include <string>

#include "adapter_slot.h"
#include "ferrox.h"

namespace slots {

// The name the packet library opens: the NT family's callers put "\Device\" in front of the
// record's adapter name, elsewhere it is opened as it stands.
std::string DeviceNameOf(const AdapterInfoRecord& info);

// The device-list text of item `item`: the description, then " #<item>".
std::string DeviceItemText(const AdapterInfoRecord& info, int item);

// The slot bound to the adapter with this MAC address, or null. A slot that was never bound
// matches nothing, even an adapter whose address could not be read (all zeros).
AdapterSlot* FindSlotByMac(const BYTE macAddress[6]);

}  // namespace slots
