// Finding the maker's wireless adapters and binding them to the four slots.
#include <cstring>

#include "adapter_slots.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "slot_internal.h"
#include "win32/ndis_oids.h"

namespace slots {

// Finds supported wireless adapters in the registry list and keeps the slots in step with them.
// EnumerateAdapters fills the caller's entry array; BindAdapters gives such entries slots and
// opens them, while ReleaseMissingAdapters closes slots in use that no entry matches. The MAC
// address links an entry to its slot, so a known adapter gets its old slot back. Slot state is
// touched under SlotLock in short steps, and the lock is released before a slot is opened or
// closed.
std::string DeviceNameOf(const AdapterInfoRecord& info) {
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    if ((W32N_IsWindowsNT() & 0xFF) != 0) {
        return "\\Device\\" + name;
    }
    return name;
}

std::string DeviceItemText(const AdapterInfoRecord& info, int item) {
    return std::string(info.description, strnlen(info.description, sizeof info.description)) +
           " #" + std::to_string(item);
}

AdapterSlot* FindSlotByMac(const BYTE macAddress[6]) {
    for (AdapterSlot& slot : AdapterSlots) {
        SlotLock hold(slot);
        // An empty name marks an unbound slot, whose address bytes must not match anything. A
        // bound slot matches even when it is not open.
        if (slot.state.boundInfo.name[0] != '\0' &&
            std::memcmp(slot.state.macAddress, macAddress, sizeof slot.state.macAddress) == 0) {
            return &slot;
        }
    }
    return nullptr;
}

}  // namespace slots

namespace {

// Wireless (physical medium 1) and carrying the maker's vendor id in its identifier. A wired
// adapter is not asked for the private identifier at all.
bool IsKestrinWireless(W32N_HANDLE adapter, ULONG* identifier) {
    ULONG medium = 0;
    if (NdisQueryUlong(adapter, OID_GEN_PHYSICAL_MEDIUM, &medium) != 0 || medium != 1) {
        return false;
    }
    // The caller may use the identifier only when this returns true, since a failed query stores
    // 0xFFFFFFFF in it.
    return NdisQueryUlong(adapter, OID_KS_ADAPTER_ID, identifier) == 0 &&
           IsKestrinAdapterId(*identifier);
}

// The first slot that is not open, binding it to the entry's adapter; null if all four are open.
AdapterSlot* BindFreeSlot(const AdapterEntry& entry) {
    for (AdapterSlot& slot : AdapterSlots) {
        SlotLock hold(slot);
        // The test and the binding share one lock. Binding does not open the slot, so until
        // OpenSlot succeeds it still counts as free for a later entry.
        if (slot.state.open == 0) {
            slot.state.boundInfo = entry.info;
            std::memcpy(slot.state.macAddress, entry.macAddress, sizeof entry.macAddress);
            return &slot;
        }
    }
    return nullptr;
}

bool IsOpen(AdapterSlot& slot) {
    SlotLock hold(slot);
    return slot.state.open != 0;
}

}  // namespace

void EnumerateAdapters(AdapterEntry entries[MaxAdapterEntries], BYTE* count) {
    *count = 0;
    AdapterInfoRecord info{};
    ULONG result = W32N_GetFirstAdapterRegistryInfo(&info);
    while (result == 0) {
        if (info.skip == 0) {
            const W32N_HANDLE adapter = W32N_OpenAdapterA(slots::DeviceNameOf(info).c_str());
            if (adapter != W32N_INVALID_HANDLE) {
                ULONG identifier = 0;
                if (IsKestrinWireless(adapter, &identifier)) {
                    AdapterEntry& entry = entries[*count];
                    // Clears what the caller's array held, so nothing from an earlier enumeration
                    // stays in the entry.
                    entry = AdapterEntry{};
                    entry.info = info;
                    entry.adapterId = identifier;
                    NdisQueryBuffer(adapter, OID_802_3_CURRENT_ADDRESS, entry.macAddress,
                                    sizeof entry.macAddress);
                    ++*count;
                }
                // Closed before the limit is checked, so the early return leaves no handle open.
                W32N_CloseAdapter(adapter);
                if (*count == MaxAdapterEntries) {
                    return;
                }
            }
        }
        // The record is cleared so that no text of the previous adapter remains in it.
        info = AdapterInfoRecord{};
        result = W32N_GetNextAdapterRegistryInfo(&info);
    }
}

void BindAdapters(SlotHost& host, AdapterEntry entries[MaxAdapterEntries], BYTE count) {
    host.ClearDeviceList();
    int item = 0;
    for (BYTE index = 0; index < count && index < MaxAdapterEntries; ++index) {
        AdapterEntry& entry = entries[index];
        AdapterSlot* slot = slots::FindSlotByMac(entry.macAddress);
        if (slot == nullptr) {
            slot = BindFreeSlot(entry);
        }
        // Stored even when null, replacing any older pointer in the entry.
        entry.slot = slot;
        if (slot == nullptr) {
            continue;  // four adapters are open already: this one is listed nowhere
        }
        host.AddDeviceItem(item, slots::DeviceItemText(entry.info, item), slot->number);
        // Advances only for listed entries, so item numbers have no gaps: if entry 1 gets no slot,
        // entry 2 becomes item 1.
        ++item;
        // A slot that is already open keeps running, and the host is told only of a slot opened
        // just now.
        if (!IsOpen(*slot) && OpenSlot(host, *slot, entry.info)) {
            host.AfterSlotOpened(*slot);
        }
    }
}

void ReleaseMissingAdapters(SlotHost& host, AdapterEntry entries[MaxAdapterEntries], BYTE count) {
    host.ClearDeviceList();
    int item = 0;
    for (BYTE index = 0; index < count && index < MaxAdapterEntries; ++index) {
        AdapterEntry& entry = entries[index];
        // Only looks up and never binds; a null here means the entry cannot keep any slot open
        // below.
        entry.slot = slots::FindSlotByMac(entry.macAddress);
        if (entry.slot != nullptr) {
            host.AddDeviceItem(item, slots::DeviceItemText(entry.info, item), entry.slot->number);
            ++item;
        }
    }
    for (AdapterSlot& slot : AdapterSlots) {
        bool inUse = false;
        {
            SlotLock hold(slot);
            // Read in a scope of its own, so the lock is not held when CloseSlot runs.
            inUse = slot.state.open == 1 && slot.state.handle != -1;
        }
        if (!inUse) {
            continue;
        }
        bool present = false;
        for (BYTE index = 0; index < count && index < MaxAdapterEntries; ++index) {
            // Slots are compared by address. With a count of 0 nothing is present, and every slot
            // in use is closed.
            present = present || entries[index].slot == &slot;
        }
        if (!present) {
            CloseSlot(host, slot);
        }
    }
}
