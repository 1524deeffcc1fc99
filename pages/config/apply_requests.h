// The requests of Apply, apart from the page that asks for them: the Config page sends the
// settings a person set, ravctl's `apply-profile` the settings of a profile loaded into a slot,
// and both go to the adapter by exactly the same requests in the same order.
#pragma once

#include <functional>
#include <string>

#include "adapter_slot.h"

// What Apply sends, taken at once under the slot's lock.
struct ApplySnapshot {
    LONG handle = -1;
    ULONG adapterId = 0;
    AdapterInfoRecord info{};
    BYTE mode = 1;  // 0 ad hoc, 1 infrastructure, 3 access point
    NDIS_802_11_SSID ssid{};
    ULONG channel = 0;
    ULONG rate = 0;
    ULONG power = 0;
    ULONG fragThreshold = 0;
    ULONG rtsThreshold = 0;
    ULONG networkType = 0;
};

// Sets the slot's desiredMode to `mode` and takes the snapshot, under the slot's lock.
ApplySnapshot TakeApplySnapshot(AdapterSlot& slot, BYTE mode);

// The SSID's bytes as the stored parameter and the SSID field take them: at most 32.
std::string SsidAsText(const NDIS_802_11_SSID& ssid);
// "ANY": the adapter takes it as any network; ad hoc and access-point operation refuse it.
bool IsAnySsid(const NDIS_802_11_SSID& ssid);
// What Apply refuses before sending anything: an ad hoc or access-point SSID of "ANY".
bool ApplyRefusesSsid(const ApplySnapshot& snapshot);

// Sends the network type in use (when `sendNetworkType`), the mode with its channel, then runs
// `sendWep` (the WEP key dialog's requests), then the rate, power mode, RTS and fragmentation
// thresholds and last the SSID, writing the adapter's stored parameters on the way. False when
// the adapter refused the SSID ("Failed SSID"); nothing is saved then.
bool SendApplyRequests(const ApplySnapshot& snapshot, bool sendNetworkType,
                       const std::function<void()>& sendWep);
