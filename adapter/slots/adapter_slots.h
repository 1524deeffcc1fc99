// Finding the maker's adapters, binding them to the four slots, opening and closing slots, and
// the poll thread of an open slot. All run on the plug monitor's thread but the poll thread.
#pragma once

#include <string>

#include "adapter_slot.h"
#include "slot_host.h"

namespace slots {

// The name the packet library opens: the NT family's callers put "\Device\" in front of the
// record's adapter name, elsewhere it is opened as it stands.
std::string DeviceNameOf(const AdapterInfoRecord& info);

// The device-list text of item `item`: the description, then " #<item>".
std::string DeviceItemText(const AdapterInfoRecord& info, int item);

}  // namespace slots

// One adapter found by an enumeration pass.
struct AdapterEntry {
    AdapterInfoRecord info{};
    BYTE macAddress[6] = {};
    ULONG adapterId = 0;          // the private identifier the maker's check read
    AdapterSlot* slot = nullptr;  // set by binding; null if no slot was free
};
inline constexpr BYTE MaxAdapterEntries = 4;

// Fills up to four entries with the maker's wireless adapters and sets *count.
void EnumerateAdapters(AdapterEntry entries[MaxAdapterEntries], BYTE* count);
// After the count grew, or after a swap: rebuilds the device list, binds new adapters to free
// slots and opens them.
void BindAdapters(SlotHost& host, AdapterEntry entries[MaxAdapterEntries], BYTE count);
// After the count fell: rebuilds the device list and closes the slots of adapters now gone.
void ReleaseMissingAdapters(SlotHost& host, AdapterEntry entries[MaxAdapterEntries], BYTE count);

// Opens the slot's bound adapter; FALSE when the open failed (the slot stays bound and closed).
BOOL OpenSlot(SlotHost& host, AdapterSlot& slot, const AdapterInfoRecord& info);
void CloseSlot(SlotHost& host, AdapterSlot& slot);
// The SSID the adapter's driver starts with ("DesiredSSID"), as an opening takes it for the slot's
// wish: "ANY" when the value is missing or empty; at most 32 bytes, the length saying how many.
NDIS_802_11_SSID DesiredSsidParameter(const AdapterInfoRecord& info);
// Closes and opens the handle again; a failed open leaves handle 0, so later requests fail.
void ReopenSlot(AdapterSlot& slot);

// The poll thread's procedure; its parameter is the slot.
UINT AdapterPollThread(LPVOID slot);
// One poll cycle without its sleeps: the link state, the counters and the radio state of the
// slot's adapter, stored in the slot. The poll thread runs it after every 200 sleeps of 1 ms.
void PollAdapterOnce(AdapterSlot& slot);
