/*
 * Turns a slot's desired settings into a series of driver requests. Both apply functions copy the
 * settings and the handle under the slot's lock and send with the lock released, so no driver call
 * is made while it is held. The profile path first asks the adapter for its network and
 * authentication mode to decide whether to send at all, then sends the radio settings, the keys
 * and last the SSID. Key texts become driver records in a step of their own that touches no
 * adapter.
 */
#include "tray_apply.h"

#include <cstring>

#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "win32/le.h"
#include "win32/ndis_oids.h"

namespace {

constexpr ULONG kAdHoc = 0;
constexpr ULONG kInfrastructure = 1;
constexpr ULONG kAccessPoint = 3;
constexpr ULONG kWepDisabled = 1;
constexpr ULONG kOpenAuthentication = 0;

// Whether the slot is open; takes a copy of what the caller needs under the slot's lock.
template <class Copy>
bool CopyIfOpen(TraySlot& slot, Copy copy) {
    // The open flag is read before the lock's destructor runs, so the flag and the copied values
    // belong to the same state. The copy is made even for a closed slot; callers must drop it when
    // the result is false.
    TraySlotLock lock(slot);
    copy();
    return slot.open != 0;
}

BYTE HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<BYTE>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<BYTE>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<BYTE>(c - 'A' + 10);
    }
    return 0;  // the stored text was typed elsewhere: a stray character reads as 0
}

// Position 0 sends nothing. An AdapterId11b adapter takes the table position itself through the
// private OID; other adapters take it inside an NDIS configuration record.
void SetChannel(TrayRequests& requests, W32N_HANDLE adapter, ULONG adapterId, ULONG position) {
    if (position == 0) {
        return;
    }
    if (adapterId == AdapterId11b) {
        requests.SetUlong(adapter, OID_KS_CHANNEL, position);
        return;
    }
    const NDIS_802_11_CONFIGURATION configuration = MakeConfiguration(100, 0, position);
    requests.SetBuffer(adapter, OID_802_11_CONFIGURATION, &configuration, sizeof configuration);
}

}  // namespace

std::optional<std::vector<BYTE>> TrayWepKeyRecord(const char* text, size_t textSize, ULONG index,
                                                  bool transmitKey) {
    // The bound matters for a text that fills its whole field and so has no NUL.
    const size_t length = strnlen(text, textSize);
    std::vector<BYTE> key;
    if (length == 5 || length == 13 || length == 29) {
        key.assign(text, text + length);
    } else if (length == 10 || length == 26 || length == 58) {
        // The three lengths accepted here are even, so pair + 1 stays inside the text. "1A" gives
        // 1 << 4 | 10 = 26, and 10, 26 or 58 characters give keys of 5, 13 or 29 bytes, the same
        // sizes as the plain form.
        for (size_t pair = 0; pair < length; pair += 2) {
            key.push_back(static_cast<BYTE>(HexDigit(text[pair]) << 4 | HexDigit(text[pair + 1])));
        }
    } else {
        return std::nullopt;
    }
    const auto keyLength = static_cast<ULONG>(key.size());
    // For a 5-byte key the record takes the header plus 6 bytes, while the length stored at offset
    // 0 says the header plus 5.
    std::vector<BYTE> record(NDIS_802_11_WEP_HEADER_SIZE + key.size() + 1, 0);
    le::Store<ULONG>(record.data(), keyLength + NDIS_802_11_WEP_HEADER_SIZE);
    // The key index and the transmit flag share one ULONG.
    le::Store<ULONG>(record.data() + 4, index | (transmitKey ? NDIS_802_11_WEP_TRANSMIT_KEY : 0));
    le::Store<ULONG>(record.data() + 8, keyLength);
    std::memcpy(record.data() + NDIS_802_11_WEP_HEADER_SIZE, key.data(), key.size());
    return record;
}

void ApplyTrayWepKeys(TrayRequests& requests, TraySlot& slot) {
    TrayDesiredSettings desired;
    W32N_HANDLE adapter = W32N_INVALID_HANDLE;
    if (!CopyIfOpen(slot, [&] {
            desired = slot.desired;
            adapter = slot.handle;
        })) {
        return;
    }
    requests.SetUlong(adapter, OID_802_11_AUTHENTICATION_MODE, desired.authenticationMode);
    // Both conditions are needed: with WEP disabled but another authentication mode, the keys
    // marked present are still loaded. The built-in settings (status 1, mode 0) remove all four.
    const bool wepOff =
        desired.wepStatus == kWepDisabled && desired.authenticationMode == kOpenAuthentication;
    for (ULONG key = 0; key < 4; ++key) {
        if (desired.keyPresent[key] == 0 || wepOff) {
            requests.SetUlong(adapter, OID_802_11_REMOVE_WEP, key);
            continue;
        }
        // A key marked present whose text has an unaccepted length is passed over: it is neither
        // added nor removed, and the loop goes on with the next index.
        const auto record = TrayWepKeyRecord(desired.keyTexts[key], sizeof desired.keyTexts[key],
                                             key, key == desired.transmitKeyIndex);
        if (record) {
            // The trailing 0 byte goes along; Length inside the record does not count it.
            requests.SetBuffer(adapter, OID_802_11_ADD_WEP, record->data(),
                               static_cast<ULONG>(record->size()));
        }
    }
    requests.SetUlong(adapter, OID_802_11_WEP_STATUS, desired.wepStatus);
}

void ApplyTrayProfile(TrayRequests& requests, TraySlot& slot) {
    TrayDesiredSettings desired;
    W32N_HANDLE adapter = W32N_INVALID_HANDLE;
    ULONG adapterId = 0;
    if (!CopyIfOpen(slot, [&] {
            desired = slot.desired;
            adapter = slot.handle;
            adapterId = slot.adapterId;
        })) {
        return;
    }
    // Zeroed first, so a query that brings nothing back leaves length 0, which counts below as not
    // associated. A failed authentication query likewise yields 0xFFFFFFFF, which differs from
    // open's 0, so the settings are sent.
    NDIS_802_11_SSID current{};
    requests.QueryBuffer(adapter, OID_802_11_SSID, &current, sizeof current);
    ULONG authentication = 0;
    requests.QueryUlong(adapter, OID_802_11_AUTHENTICATION_MODE, &authentication);
    const ULONG desiredLength = desired.desiredSsid.SsidLength;
    // The limit of 32 keeps the comparison inside the SSID array. Only network and authentication
    // are compared: a profile that differs just in rate, power mode or keys sends nothing while
    // the adapter is on that network.
    if (current.SsidLength != 0 && current.SsidLength == desiredLength && desiredLength <= 32 &&
        std::memcmp(current.Ssid, desired.desiredSsid.Ssid, desiredLength) == 0 &&
        authentication == desired.authenticationMode) {
        return;  // the adapter already follows the settings
    }
    ULONG mode = 0;
    requests.QueryUlong(adapter, OID_802_11_INFRASTRUCTURE_MODE, &mode);
    if (desiredLength == 3 && std::memcmp(desired.desiredSsid.Ssid, "ANY", 3) == 0) {
        if (current.SsidLength != 0 && mode == kInfrastructure) {
            return;
        }
        // Only the local copy changes. The slot keeps the three letters, so the next call
        // recognises the built-in settings again.
        desired.desiredSsid.SsidLength = 0;  // join any network
    }
    requests.SetUlong(adapter, OID_802_11_NETWORK_TYPE_IN_USE, desired.networkType);
    // Ad hoc and access point operation override the profile's power mode with 0; infrastructure
    // keeps it.
    BYTE powerMode = desired.powerMode;
    switch (desired.operationMode) {
        case kAdHoc:
            requests.SetUlong(adapter, OID_802_11_INFRASTRUCTURE_MODE, kAdHoc);
            powerMode = 0;
            SetChannel(requests, adapter, adapterId, desired.channelPosition);
            break;
        case kInfrastructure:
            requests.SetUlong(adapter, OID_802_11_INFRASTRUCTURE_MODE, kInfrastructure);
            break;
        case kAccessPoint:
            requests.SetUlong(adapter, OID_KS_OPERATION_MODE, KsOperationModeAccessPoint);
            powerMode = 0;
            SetChannel(requests, adapter, adapterId, desired.channelPosition);
            break;
        // Another operation mode leaves the adapter's mode and channel as they are; the remaining
        // settings are still sent.
        default:
            break;
    }
    // This takes its own copy of the slot, so it sends nothing if the slot has been closed since
    // the copy above.
    ApplyTrayWepKeys(requests, slot);
    requests.SetUlong(adapter, OID_KS_RATE_INDEX, desired.rateIndex);
    requests.SetUlong(adapter, OID_802_11_POWER_MODE, powerMode);
    requests.SetUlong(adapter, OID_802_11_RTS_THRESHOLD, desired.rtsThreshold);
    requests.SetUlong(adapter, OID_802_11_FRAGMENTATION_THRESHOLD, desired.fragmentationThreshold);
    // Setting the SSID makes the adapter start to associate, so the mode, channel, keys and
    // thresholds must already be in place.
    requests.SetBuffer(adapter, OID_802_11_SSID, &desired.desiredSsid, sizeof desired.desiredSsid);
}
