// Finding the maker's adapters, binding them to the four slots, opening and closing slots, and
// the poll thread of an open slot. All run on the plug monitor's thread but the poll thread.
#pragma once

#include "adapter_slot.h"
#include "slot_host.h"

// One adapter found by an enumeration pass.
struct AdapterEntry {
    AdapterInfoRecord info{};
    BYTE macAddress[6] = {};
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
// Closes and opens the handle again; a failed open leaves handle 0, so later requests fail.
void ReopenSlot(AdapterSlot& slot);

// The poll thread's procedure; its parameter is the slot.
UINT AdapterPollThread(LPVOID slot);
// One poll cycle without its sleeps: the link state, the counters and the radio state of the
// slot's adapter, stored in the slot. The poll thread runs it after every 200 sleeps of 1 ms.
void PollAdapterOnce(AdapterSlot& slot);
