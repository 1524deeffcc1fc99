/*
 * Owns one opened adapter and the slot its answers are gathered in. The constructor fills the slot
 * from the listed record, Open adds the handle, and TakeOpeningSettings and Poll then work on that
 * slot, so Open must have succeeded before either. The destructor closes the handle before it
 * deletes the lock.
 */
#include "adapter_reading.h"

#include <cstring>

#include "adapter_slots.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "profile_store.h"
#include "win32/ndis_oids.h"

namespace ravctl {

AdapterReading::AdapterReading(const ListedAdapter& adapter) {
    InitializeCriticalSection(&slot.lock);
    slot.state.boundInfo = adapter.entry.info;
    slot.state.openedInfo = adapter.entry.info;
    std::memcpy(slot.state.macAddress, adapter.entry.macAddress, sizeof slot.state.macAddress);
    slot.state.adapterId = adapter.entry.adapterId;
}

AdapterReading::~AdapterReading() {
    // Both 0 and -1 count as no handle, so neither is passed to the close call.
    if (slot.state.handle != -1 && slot.state.handle != 0) {
        W32N_CloseAdapter(slot.state.handle);
    }
    DeleteCriticalSection(&slot.lock);
}

bool AdapterReading::Open() {
    const W32N_HANDLE handle = W32N_OpenAdapterA(slots::DeviceNameOf(slot.state.boundInfo).c_str());
    if (handle == W32N_INVALID_HANDLE) {
        W32N_GetLastError();
        return false;
    }
    SlotLock hold(slot);
    slot.state.handle = handle;
    slot.state.open = 1;
    return true;
}

void AdapterReading::TakeOpeningSettings() {
    const W32N_HANDLE handle = slot.state.handle;
    // As the opening decides: no answer is infrastructure, automatic is an access point.
    ULONG mode = 0;
    if (NdisQueryUlong(handle, OID_802_11_INFRASTRUCTURE_MODE, &mode) != 0) {
        mode = 1;
    } else if (mode > 1) {
        // Modes 0 and 1 stay as answered; a 2 is stored as 3.
        mode = 3;
    }
    ULONG rate = 0;
    if (slot.state.adapterId != 0 && NdisQueryUlong(handle, OID_KS_RATE_INDEX, &rate) != 0) {
        rate = 0;
    }
    const NDIS_802_11_SSID desiredSsid = DesiredSsidParameter(slot.state.boundInfo);
    {
        // The queries above run without the lock, which is held only while the three answers are
        // stored.
        SlotLock hold(slot);
        slot.state.desired.desiredMode = static_cast<BYTE>(mode);
        slot.state.desired.desiredRate = static_cast<BYTE>(rate);
        slot.state.desired.desiredSsid = desiredSsid;
    }
    if (slot.state.adapterId != 0) {
        // Called once the block above has released the lock; an adapterId of 0 skips the profile
        // as it skips the rate query.
        LoadDefaultProfile(slot);
    }
}

void AdapterReading::Poll() {
    PollAdapterOnce(slot);
}

}  // namespace ravctl
