// Opening, closing and reopening a slot's adapter. The requests of an opening run on the plug
// monitor's thread with the handle it just opened; the slot's lock is taken only to store what
// they found, never across a request or a wait.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter_params.h"
#include "adapter_slots.h"
#include "afx/app.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "profile_store.h"
#include "slot_internal.h"
#include "win32/ndis_oids.h"
#include "win32/thread.h"

namespace {

// A 32-bit query whose failure means 0.
ULONG QueryOrZero(W32N_HANDLE adapter, NDIS_OID oid) {
    ULONG value = 0;
    return NdisQueryUlong(adapter, oid, &value) == 0 ? value : 0;
}

// A buffer query whose failure leaves the buffer zeroed, whatever the adapter wrote into it.
void QueryBufferOrZeros(W32N_HANDLE adapter, NDIS_OID oid, void* buffer, ULONG length) {
    if (NdisQueryBuffer(adapter, oid, buffer, length) != 0) {
        std::memset(buffer, 0, length);
    }
}

// The "Channel" parameter as its driver reads it: decimal digits after optional blanks. False
// when the value is missing or holds no number, so the adapter is asked instead.
bool ReadChannelParameter(const AdapterInfoRecord& info, ULONG* channel) {
    std::string text;
    if (ReadAdapterParameter(info, "Channel", &text) != 1) {
        return false;
    }
    const char* start = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start) {
        return false;
    }
    *channel = static_cast<ULONG>(value);
    return true;
}

// Started suspended so that it is marked as not deleting itself before it can run and end.
CWinThread* StartPollThread(AdapterSlot& slot) {
    CWinThread* thread =
        AfxBeginThread(&AdapterPollThread, &slot, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread != nullptr) {
        thread->m_bAutoDelete = FALSE;
    }
    return thread;
}

bool OpenAndNotUnusable(W32N_HANDLE handle) {
    return handle != -1 && handle != 0;
}

}  // namespace

NDIS_802_11_SSID DesiredSsidParameter(const AdapterInfoRecord& info) {
    std::string text;
    if (ReadAdapterParameter(info, "DesiredSSID", &text) != 1 || text.empty()) {
        text = "ANY";
    }
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = static_cast<ULONG>(std::min(text.size(), sizeof ssid.Ssid));
    std::memcpy(ssid.Ssid, text.data(), ssid.SsidLength);
    return ssid;
}

BOOL OpenSlot(SlotHost& host, AdapterSlot& slot, const AdapterInfoRecord& info) {
    std::string deviceName;
    {
        SlotLock hold(slot);
        deviceName = slots::DeviceNameOf(slot.state.boundInfo);
    }
    const W32N_HANDLE adapter = W32N_OpenAdapterA(deviceName.c_str());
    if (adapter == W32N_INVALID_HANDLE) {
        W32N_GetLastError();
        return FALSE;
    }

    BYTE openCount = 0;
    {
        SlotLock hold(slot);
        slot.state.handle = adapter;
        slot.state.open = 1;
        slot.state.pollCycles = 0;
        if (slot.closing != nullptr) {
            ResetEvent(slot.closing);
        }
        openCount = ++OpenSlotCount;
        slot.pollThread = StartPollThread(slot);
        if (slot.pollThread != nullptr) {
            slot.pollThread->ResumeThread();
        }
        CurrentSlot = &slot;
        slot.state.openedInfo = info;
    }
    if (openCount == 1) {
        host.EnablePages(true);
    }

    BYTE networkTypes[NetworkTypesSupportedBytes] = {};
    QueryBufferOrZeros(adapter, OID_802_11_NETWORK_TYPES_SUPPORTED, networkTypes,
                       sizeof networkTypes);
    std::vector<BYTE> bssidList(BssidListBytes);
    QueryBufferOrZeros(adapter, OID_802_11_BSSID_LIST, bssidList.data(), BssidListBytes);
    const ULONG networkTypeInUse = QueryOrZero(adapter, OID_802_11_NETWORK_TYPE_IN_USE);
    const ULONG driverVersion = QueryOrZero(adapter, OID_GEN_VENDOR_DRIVER_VERSION);
    const ULONG adapterId = QueryOrZero(adapter, OID_KS_ADAPTER_ID);
    ULONG mode = 0;
    if (NdisQueryUlong(adapter, OID_802_11_INFRASTRUCTURE_MODE, &mode) != 0) {
        mode = 1;
    } else if (mode > 1) {
        mode = 3;  // automatic: the adapter is an access point
    }

    const NDIS_802_11_SSID desiredSsid = DesiredSsidParameter(info);

    BYTE radioSwitch = 0;
    {
        SlotLock hold(slot);
        slot.state.driverVersion = driverVersion;
        std::memcpy(slot.state.networkTypesSupported, networkTypes, sizeof networkTypes);
        slot.state.desired.desiredNetworkType = static_cast<BYTE>(networkTypeInUse);
        std::memcpy(slot.state.bssidList, bssidList.data(), BssidListBytes);
        slot.state.adapterId = adapterId;
        slot.state.desired.desiredMode = static_cast<BYTE>(mode);
        slot.state.desired.desiredSsid = desiredSsid;
        radioSwitch = slot.state.radioSwitch;
    }

    if (radioSwitch > 1) {
        BYTE indicator = 0;
        if (adapterId == AdapterIdAX10) {
            radioSwitch = NdisQueryPrivateByte(adapter, KsRadioSwitchItemAX10, &indicator) == 0
                              ? indicator
                              : 1;
        } else if (adapterId == AdapterIdAX20) {
            radioSwitch = NdisQueryPrivateByte(adapter, KsRadioSwitchItemAX20, &indicator) == 0
                              ? indicator
                              : 1;
        }
    }

    if (adapterId != 0) {
        ULONG channel = 0;
        if (!ReadChannelParameter(info, &channel)) {
            channel = QueryOrZero(adapter, OID_KS_CHANNEL);
        }
        const ULONG rate = QueryOrZero(adapter, OID_KS_RATE_INDEX);
        const ULONG driverBuild = QueryOrZero(adapter, OID_KS_DRIVER_BUILD);
        BYTE availability[ChannelAvailabilityBytes] = {};
        if (NdisQueryBuffer(adapter, OID_KS_CHANNEL_AVAILABILITY, availability,
                            sizeof availability) != 0) {
            // Without an answer the 2.4 GHz channels 1 to 14 are taken as usable.
            std::memset(availability, 0, sizeof availability);
            std::memset(availability, 1, 14);
        }
        {
            SlotLock hold(slot);
            slot.state.desired.desiredRate = static_cast<BYTE>(rate);
            slot.state.desired.desiredChannel = static_cast<BYTE>(channel);
            slot.state.channel = channel & 0xFF;
            std::memcpy(slot.state.channelAvailability, availability, sizeof availability);
            slot.state.driverBuild = driverBuild;
            slot.state.radioSwitch = radioSwitch;
        }
        ULONG radioOff = 0;
        if (radioSwitch == 0 && NdisQueryUlong(adapter, OID_KS_RADIO_OFF, &radioOff) == 0) {
            SlotLock hold(slot);
            slot.state.radioOff = static_cast<BYTE>(radioOff);
        }
        LoadDefaultProfile(slot);
    }

    host.PostAdapterNotify(6, 0);  // the Config page and the site survey list reload
    return TRUE;
}

void CloseSlot(SlotHost& host, AdapterSlot& slot) {
    W32N_HANDLE adapter = W32N_INVALID_HANDLE;
    CWinThread* thread = nullptr;
    bool wasOpen = false;
    {
        SlotLock hold(slot);
        wasOpen = slot.state.open != 0;
        adapter = slot.state.handle;
        thread = slot.pollThread;
        ClearSlotOpenFlag(slot);
    }
    if (!wasOpen && thread == nullptr && adapter == W32N_INVALID_HANDLE) {
        return;  // closed already: nothing to count down or announce
    }
    if (thread != nullptr) {
        WaitForSingleObject(thread->m_hThread, INFINITE);
        SlotLock hold(slot);
        delete thread;
        slot.pollThread = nullptr;
    }
    if (OpenAndNotUnusable(adapter)) {
        W32N_CloseAdapter(adapter);
    }
    BYTE openCount = 0;
    {
        SlotLock hold(slot);
        slot.state.handle = W32N_INVALID_HANDLE;
        BYTE count = OpenSlotCount.load();
        while (wasOpen && count > 0 && !OpenSlotCount.compare_exchange_weak(count, count - 1)) {
        }
        openCount = wasOpen && count > 0 ? count - 1 : count;
    }
    // Each slot's flag under its own lock, never two locks at once.
    for (AdapterSlot& other : AdapterSlots) {
        SlotLock hold(other);
        if (other.state.open == 1) {
            CurrentSlot = &other;
            break;
        }
    }
    host.PostAdapterNotify(5, 0);
    if (openCount == 0) {
        host.EnablePages(false);
        host.PostAdapterNotify(0, 2);  // the view closes the utility
    }
}

void ReopenSlot(AdapterSlot& slot) {
    W32N_HANDLE old = W32N_INVALID_HANDLE;
    std::string deviceName;
    {
        SlotLock hold(slot);
        old = slot.state.handle;
        deviceName = slots::DeviceNameOf(slot.state.boundInfo);
    }
    // Closing waits for requests still running on the handle, and opening binds the adapter:
    // both happen outside the lock, so a poll cycle storing its results is never held up.
    if (OpenAndNotUnusable(old)) {
        W32N_CloseAdapter(old);
    }
    W32N_HANDLE reopened = W32N_OpenAdapterA(deviceName.c_str());
    if (reopened == W32N_INVALID_HANDLE) {
        W32N_GetLastError();
        reopened = 0;  // every later request on the slot fails until it is closed
    }
    SlotLock hold(slot);
    slot.state.handle = reopened;
}
