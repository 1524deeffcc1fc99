/*
 * Turns a slot's desired settings into the adapter requests of Apply. TakeApplySnapshot copies
 * everything under the lock, so SendApplyRequests works from the copy and touches no slot while
 * requests run. The caller checks ApplyRefusesSsid in between, before anything is sent. The mode
 * decides which channel and power requests go out, and the SSID goes last because its result alone
 * decides success.
 */
#include "apply_requests.h"

#include <cstring>
#include <string>

#include "adapter_params.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "win32/ndis_oids.h"

namespace {

constexpr BYTE kModeAdHoc = 0;
constexpr BYTE kModeInfrastructure = 1;
constexpr BYTE kModeAccessPoint = 3;
constexpr ULONG kBeaconPeriod = 100;
constexpr ULONG kAtimWindow = 0;
constexpr ULONG kPowerCam = 0;

// The 802.11b adapter takes the channel through a private request, the others inside the whole
// 802.11 configuration. The stored parameter is written either way, as decimal text.
void SendChannel(const ApplySnapshot& snapshot) {
    if (snapshot.adapterId == AdapterId11b) {
        NdisSetUlong(snapshot.handle, OID_KS_CHANNEL, snapshot.channel);
    } else {
        const NDIS_802_11_CONFIGURATION configuration =
            MakeConfiguration(kBeaconPeriod, kAtimWindow, snapshot.channel);
        NdisSetBuffer(snapshot.handle, OID_802_11_CONFIGURATION, &configuration,
                      sizeof configuration);
    }
    WriteAdapterParameter(snapshot.info, "Channel", std::to_string(snapshot.channel));
}

}  // namespace

std::string SsidAsText(const NDIS_802_11_SSID& ssid) {
    // A length above 32 would read past the SSID's byte array.
    const ULONG length = ssid.SsidLength <= 32 ? ssid.SsidLength : 32;
    return {reinterpret_cast<const char*>(ssid.Ssid), length};
}

ApplySnapshot TakeApplySnapshot(AdapterSlot& slot, BYTE mode) {
    ApplySnapshot snapshot;
    SlotLock lock(slot);
    DesiredSettings& desired = slot.state.desired;
    desired.desiredMode = mode;
    snapshot.mode = mode;
    snapshot.handle = slot.state.handle;
    snapshot.adapterId = slot.state.adapterId;
    snapshot.info = slot.state.openedInfo;
    snapshot.ssid = desired.desiredSsid;
    snapshot.channel = desired.desiredChannel;
    snapshot.rate = desired.desiredRate;
    snapshot.power = desired.desiredPowerMode;
    snapshot.fragThreshold = desired.desiredFragThreshold;
    snapshot.rtsThreshold = desired.desiredRtsThreshold;
    snapshot.networkType = desired.desiredNetworkType;
    return snapshot;
}

bool IsAnySsid(const NDIS_802_11_SSID& ssid) {
    // Exact bytes and length: "any" and "ANY1" are ordinary names.
    return ssid.SsidLength == 3 && std::memcmp(ssid.Ssid, "ANY", 3) == 0;
}

bool ApplyRefusesSsid(const ApplySnapshot& snapshot) {
    return (snapshot.mode == kModeAdHoc || snapshot.mode == kModeAccessPoint) &&
           IsAnySsid(snapshot.ssid);
}

bool SendApplyRequests(const ApplySnapshot& given, bool sendNetworkType,
                       const std::function<void()>& sendWep) {
    // A working copy, because ad hoc and access point replace the power mode below; the slot keeps
    // the person's choice.
    ApplySnapshot snapshot = given;
    if (sendNetworkType) {
        NdisSetUlong(snapshot.handle, OID_802_11_NETWORK_TYPE_IN_USE, snapshot.networkType);
    }
    switch (snapshot.mode) {
        case kModeAdHoc:
            snapshot.power = kPowerCam;
            NdisSetUlong(snapshot.handle, OID_802_11_INFRASTRUCTURE_MODE, 0);
            // Channel 0 is the list's "Default" entry, so no channel request is sent and the
            // stored parameter stays as it was.
            if (snapshot.channel != 0 && snapshot.adapterId != 0) {
                SendChannel(snapshot);
            }
            break;
        case kModeInfrastructure:
            NdisSetUlong(snapshot.handle, OID_802_11_INFRASTRUCTURE_MODE, 1);
            break;
        case kModeAccessPoint:
            snapshot.power = kPowerCam;
            if (snapshot.adapterId != 0) {
                NdisSetUlong(snapshot.handle, OID_KS_OPERATION_MODE, KsOperationModeAccessPoint);
                if (snapshot.channel != 0) {
                    SendChannel(snapshot);
                }
            }
            break;
        default:
            break;
    }
    if (sendWep) {
        sendWep();
    }
    if (snapshot.adapterId != 0) {
        NdisSetUlong(snapshot.handle, OID_KS_RATE_INDEX, snapshot.rate);
        WriteAdapterParameter(snapshot.info, "ConnectionRate", std::to_string(snapshot.rate));
    }
    NdisSetUlong(snapshot.handle, OID_802_11_POWER_MODE, snapshot.power);
    NdisSetUlong(snapshot.handle, OID_802_11_RTS_THRESHOLD, snapshot.rtsThreshold);
    NdisSetUlong(snapshot.handle, OID_802_11_FRAGMENTATION_THRESHOLD, snapshot.fragThreshold);
    // "ANY" asks the adapter for any network: it goes as length 0 and is stored as "ANY".
    NDIS_802_11_SSID sent = snapshot.ssid;
    // Only the copy's length becomes 0; snapshot.ssid keeps length 3, so the parameter below is
    // still written as "ANY".
    if (IsAnySsid(sent)) {
        sent.SsidLength = 0;
    }
    // The earlier requests have gone out by now and are not taken back on a refusal; only the
    // stored SSID is left unwritten.
    if (NdisSetBuffer(snapshot.handle, OID_802_11_SSID, &sent, sizeof sent) != 0) {
        return false;
    }
    WriteAdapterParameter(snapshot.info, "DesiredSSID", SsidAsText(snapshot.ssid));
    return true;
}
