// The adapter's handling of set requests. A set that fails changes nothing.
#include <algorithm>

#include "adapters/oid_buffers.h"
#include "adapters/supported_oids.h"
#include "channel_table.h"
#include "private_oids.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_wlan.h"

namespace {

// Packet filter bits an Ethernet-style adapter honours: directed, multicast, all multicast,
// broadcast, promiscuous, all local.
constexpr ULONG SupportedPacketFilter = 0x000000AF;
// Counted in addresses, so the longest list accepted is 32 * 6 = 192 bytes.
constexpr ULONG MaxMulticastAddresses = 32;
constexpr ULONG MinFragmentationThreshold = 256;
constexpr ULONG MaxFragmentationThreshold = 2346;
constexpr ULONG MaxRtsThreshold = 2347;
// Strips the two top bits, which are flags, from a key index: 0x80000002 leaves index 2.
constexpr ULONG KeyIndexMask = 0x3FFFFFFF;
constexpr ULONG KeyIndexPerClient = 0x40000000;
constexpr ULONG KeyCount = 4;

// Lengths are in bytes of key material, for 40, 104 and 232 bit keys. A length of 0 is not a key
// and is dealt with by AddWep before it asks here.
bool IsWepKeyLength(ULONG length) {
    return length == 5 || length == 13 || length == 29;
}

// Only these four states may be requested; other values of the enumeration are refused.
bool IsSettableWepStatus(ULONG status) {
    return status == Ndis802_11WEPEnabled || status == Ndis802_11WEPDisabled ||
           status == Ndis802_11Encryption2Enabled || status == Ndis802_11Encryption3Enabled;
}

}  // namespace

// Runs under the lock from start to end, so no query sees a half-applied change. The handlers keep
// a failed set without effect by making all their checks before the first assignment.
NDIS_STATUS SimAdapter::Set(SimTime now, NDIS_OID oid, const void* buffer, ULONG length,
                            ULONG& read, ULONG& needed) {
    std::lock_guard guard(lock_);
    SetInput input(buffer, length, read, needed);
    if (!started_) {
        return NDIS_STATUS_ADAPTER_NOT_READY;
    }
    AdvanceLocked(now);
    if (config_.failOids.count(oid) != 0) {
        return NDIS_STATUS_FAILURE;
    }
    NDIS_STATUS status = SetLocked(now, oid, input);
    // A refused request reports nothing as read, while needed is left alone because it tells the
    // caller the size to come back with.
    if (status != NDIS_STATUS_SUCCESS) {
        read = 0;
    }
    // Time is advanced a second time with the same now, after the settings have changed and before
    // the lock is released. This also happens when the set was refused, but not on the early
    // returns above.
    AdvanceLocked(now);
    return status;
}

NDIS_STATUS SimAdapter::SetLocked(SimTime now, NDIS_OID oid, SetInput& input) {
    switch (OidClassOf(oid)) {
        case OidClass::General:
            return SetGeneral(oid, input);
        case OidClass::Counter:
            return NDIS_STATUS_NOT_SUPPORTED;  // counters are read-only
        case OidClass::Wireless:
            return traits_.wireless ? SetWireless(now, oid, input) : NDIS_STATUS_INVALID_OID;
        case OidClass::Private:
            // Without the private OIDs, only the adapter identifier may still be known. It can be
            // read but not set, hence NOT_SUPPORTED and not INVALID_OID.
            if (!traits_.makerPrivateOids) {
                return oid == OID_KS_ADAPTER_ID && traits_.answersIdentifier
                           ? NDIS_STATUS_NOT_SUPPORTED
                           : NDIS_STATUS_INVALID_OID;
            }
            return SetPrivate(now, oid, input);
        case OidClass::Unknown:
            break;
    }
    return NDIS_STATUS_INVALID_OID;
}

NDIS_STATUS SimAdapter::SetGeneral(NDIS_OID oid, SetInput& input) {
    switch (oid) {
        case OID_GEN_CURRENT_PACKET_FILTER: {
            // Ulong has already put 4 into needed when it returns no value. Bytes after the first
            // four are ignored.
            std::optional<ULONG> filter = input.Ulong();
            if (!filter) {
                return NDIS_STATUS_INVALID_LENGTH;
            }
            // One unsupported bit refuses the whole filter: 0x0B is taken, 0x10 is not.
            if ((*filter & ~SupportedPacketFilter) != 0) {
                return NDIS_STATUS_NOT_SUPPORTED;
            }
            settings_.packetFilter = *filter;
            return input.Accept(4);
        }
        case OID_GEN_CURRENT_LOOKAHEAD: {
            std::optional<ULONG> lookahead = input.Ulong();
            if (!lookahead) {
                return NDIS_STATUS_INVALID_LENGTH;
            }
            // The limit itself is allowed, and so is 0.
            if (*lookahead > config_.lookAheadSize) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.currentLookahead = *lookahead;
            return input.Accept(4);
        }
        case OID_802_3_MULTICAST_LIST:
            if (input.Length() % 6 != 0) {
                // Asks for the next whole address: 13 bytes hold two addresses and a piece, so 18
                // are requested.
                return input.TooShort((input.Length() / 6 + 1) * 6);  // whole addresses only
            }
            if (input.Length() / 6 > MaxMulticastAddresses) {
                return NDIS_STATUS_INVALID_DATA;
            }
            // The new list replaces the old one; an empty buffer passes both checks and clears it.
            settings_.multicastList.assign(input.Data().begin(), input.Data().end());
            return input.Accept(input.Length());
        default:
            // An OID that the adapter lists but cannot set is NOT_SUPPORTED; one it does not list
            // is INVALID_OID.
            return std::ranges::count(SupportedOids(traits_), oid) != 0 ? NDIS_STATUS_NOT_SUPPORTED
                                                                        : NDIS_STATUS_INVALID_OID;
    }
}

// Works in three steps: OIDs with a format of their own or no data are finished first, then a
// ULONG is read for the known rest, and only then is its range checked and the value stored.
NDIS_STATUS SimAdapter::SetWireless(SimTime now, NDIS_OID oid, SetInput& input) {
    // The OIDs that carry no data take any buffer, an empty one included.
    switch (oid) {
        case OID_802_11_SSID:
            return SetSsid(now, input);
        case OID_802_11_ADD_WEP:
            return AddWep(input);
        case OID_802_11_CONFIGURATION:
            return SetConfiguration(input);
        case OID_802_11_DISASSOCIATE:
            // The adapter stays idle until an SSID is set, or until the radio is switched on where
            // that switch works through idle. Clearing attemptAt_ after the disconnect makes sure
            // that no association attempt is left pending.
            settings_.idle = true;
            Disconnect();
            attemptAt_.reset();
            return input.Accept(input.Length());
        case OID_802_11_BSSID_LIST_SCAN:
            if (!scanReadyAt_) {
                scanReadyAt_ = now + ScanDuration;  // a scan under way is not started over
            }
            return input.Accept(input.Length());
        default:
            break;
    }
    // An OID that cannot be set is refused before its buffer is looked at, so a short buffer does
    // not hide the real reason.
    std::optional<ULONG> value;
    switch (oid) {
        case OID_802_11_INFRASTRUCTURE_MODE:
        case OID_802_11_REMOVE_WEP:
        case OID_802_11_AUTHENTICATION_MODE:
        case OID_802_11_WEP_STATUS:
        case OID_802_11_NETWORK_TYPE_IN_USE:
        case OID_802_11_FRAGMENTATION_THRESHOLD:
        case OID_802_11_RTS_THRESHOLD:
        case OID_802_11_POWER_MODE:
            value = input.Ulong();
            if (!value) {
                return NDIS_STATUS_INVALID_LENGTH;
            }
            break;
        default:
            return std::ranges::count(SupportedOids(traits_), oid) != 0 ? NDIS_STATUS_NOT_SUPPORTED
                                                                        : NDIS_STATUS_INVALID_OID;
    }
    ULONG v = *value;
    switch (oid) {
        case OID_802_11_INFRASTRUCTURE_MODE:
            // AutoUnknown is itself a valid mode, so the bound is inclusive, unlike the Max values
            // of the authentication and power modes below.
            if (v > Ndis802_11AutoUnknown) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.infrastructureMode = v;
            // Choosing an infrastructure mode also ends access point mode, which would otherwise
            // still hide the new value from queries.
            settings_.accessPoint = false;
            break;
        case OID_802_11_REMOVE_WEP:
            // The transmit-key bit makes no sense for a removal.
            if (v >= KeyCount) {
                return NDIS_STATUS_INVALID_DATA;
            }
            // Only the key is dropped; transmitKey keeps its index even if it names this one.
            settings_.keys[v].clear();
            break;
        case OID_802_11_AUTHENTICATION_MODE:
            if (v >= Ndis802_11AuthModeMax) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.authMode = v;
            break;
        case OID_802_11_WEP_STATUS:
            if (!IsSettableWepStatus(v)) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.wepStatus = v;
            break;
        case OID_802_11_NETWORK_TYPE_IN_USE: {
            std::vector<ULONG> types = SupportedNetworkTypes(traits_);
            // Automatic mode is accepted on top of the types the adapter supports, as it is not a
            // type in that list.
            if (v != Ndis802_11Automode && std::ranges::count(types, v) == 0) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.networkType = v;
            break;
        }
        case OID_802_11_FRAGMENTATION_THRESHOLD:
            // Both ends are allowed: 256 and 2346 pass, 255 and 2347 do not.
            if (v < MinFragmentationThreshold || v > MaxFragmentationThreshold) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.fragmentationThreshold = v;
            break;
        case OID_802_11_RTS_THRESHOLD:
            if (v > MaxRtsThreshold) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.rtsThreshold = v;
            break;
        case OID_802_11_POWER_MODE:
            if (v >= Ndis802_11PowerModeMax) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.powerMode = v;
            break;
        default:
            break;
    }
    return input.Accept(4);
}

NDIS_STATUS SimAdapter::SetSsid(SimTime now, SetInput& input) {
    constexpr ULONG SsidRecordSize = sizeof(NDIS_802_11_SSID);
    // The whole fixed-size record is required, however short the SSID inside it is.
    if (input.Length() < SsidRecordSize) {
        return input.TooShort(SsidRecordSize);
    }
    ULONG length = le::LoadU32(input.Data().data());
    // This bounds the copy below, which takes its length from the caller's record. Length 0 is
    // accepted and stores an empty SSID.
    if (length > MaxSsidLength) {
        return NDIS_STATUS_INVALID_DATA;
    }
    const BYTE* bytes = input.Data().data() + offsetof(NDIS_802_11_SSID, Ssid);
    std::vector<BYTE> ssid(bytes, bytes + length);
    // Must be worked out before the next lines overwrite desiredSsid and clear idle, or each
    // request would look like a repetition.
    bool sameWish = ssid == settings_.desiredSsid && !settings_.idle;
    settings_.desiredSsid = std::move(ssid);
    // Setting an SSID is what brings a disassociated adapter back.
    settings_.idle = false;
    // An existing link is dropped even when the SSID is the same, and a new attempt is due after
    // the delay.
    if (link_) {
        Disconnect();
        attemptAt_ = now + AssociationDelay;
    } else if (sameWish && attemptAt_) {
        // The same wish again (a tray program repeats it every pass) does not put off an
        // attempt that is already on its way.
        ScheduleAttempt(now + AssociationDelay);
    } else {
        // A new wish, or one with no attempt pending, starts the full delay from now.
        attemptAt_ = now + AssociationDelay;
    }
    return input.Accept(SsidRecordSize);
}

// Takes only the beacon period, ATIM window and frequency from the record; its length and hopping
// fields are not looked at.
NDIS_STATUS SimAdapter::SetConfiguration(SetInput& input) {
    constexpr ULONG RecordSize = sizeof(NDIS_802_11_CONFIGURATION);
    if (input.Length() < RecordSize) {
        return input.TooShort(RecordSize);
    }
    const BYTE* data = input.Data().data();
    ULONG beaconPeriod = le::LoadU32(data + offsetof(NDIS_802_11_CONFIGURATION, BeaconPeriod));
    ULONG atimWindow = le::LoadU32(data + offsetof(NDIS_802_11_CONFIGURATION, ATIMWindow));
    ULONG frequency = le::LoadU32(data + offsetof(NDIS_802_11_CONFIGURATION, DSConfig));
    ULONG position = PositionFromFrequency(frequency);
    // Position 0 means that the frequency belongs to no channel, and testing it first keeps
    // position - 1 from wrapping round. The beacon period must lie in 1..65535 and the ATIM window
    // must not exceed it.
    if (position == 0 || settings_.channels[position - 1] == 0 || beaconPeriod == 0 ||
        beaconPeriod > 0xFFFF || atimWindow > beaconPeriod) {
        return NDIS_STATUS_INVALID_DATA;
    }
    settings_.channel = position;
    settings_.beaconPeriod = beaconPeriod;
    settings_.atimWindow = atimWindow;
    return input.Accept(RecordSize);
}

// Stores a key only after the record's own length, the buffer and the index have all been checked.
NDIS_STATUS SimAdapter::AddWep(SetInput& input) {
    constexpr ULONG Header = NDIS_802_11_WEP_HEADER_SIZE;
    if (input.Length() < Header) {
        return input.TooShort(Header);
    }
    const BYTE* data = input.Data().data();
    ULONG length = le::LoadU32(data + offsetof(NDIS_802_11_WEP, Length));
    ULONG keyIndex = le::LoadU32(data + offsetof(NDIS_802_11_WEP, KeyIndex));
    ULONG keyLength = le::LoadU32(data + offsetof(NDIS_802_11_WEP, KeyLength));
    // Limiting the key length to 29 first also keeps Header + keyLength below from overflowing.
    if (keyLength != 0 && !IsWepKeyLength(keyLength)) {
        return NDIS_STATUS_INVALID_DATA;
    }
    if (length < Header + keyLength) {
        return NDIS_STATUS_INVALID_DATA;  // the record does not hold its own key
    }
    // Together with the check above this gives Header + keyLength <= length <= buffer size, so the
    // key is copied from within the buffer.
    if (input.Length() < length) {
        return input.TooShort(length);
    }
    ULONG index = keyIndex & KeyIndexMask;
    // Per-client keys are refused, and the remaining index must be 0 to 3 because it selects an
    // entry of settings_.keys.
    if ((keyIndex & KeyIndexPerClient) != 0 || index >= KeyCount) {
        return NDIS_STATUS_INVALID_DATA;
    }
    // A key of length 0 clears the index: the CE edition sends one for an empty key text.
    settings_.keys[index].assign(data + Header, data + Header + keyLength);
    // Without the transmit flag the key is stored but the adapter goes on using the transmit index
    // it had.
    if ((keyIndex & NDIS_802_11_WEP_TRANSMIT_KEY) != 0) {
        settings_.transmitKey = index;
    }
    return input.Accept(length);
}

NDIS_STATUS SimAdapter::ClearStatistics(SetInput& input) {
    // The desktop sends a 32-bit 0, the CE edition 104 zero bytes.
    if (input.Length() < 4) {
        return input.TooShort(4);
    }
    std::span<const BYTE> data = input.Data();
    // Every byte given must be 0, not just the first four.
    if (std::any_of(data.begin(), data.end(), [](BYTE b) { return b != 0; })) {
        return NDIS_STATUS_INVALID_DATA;
    }
    counters_ = {};
    return input.Accept(input.Length());
}

NDIS_STATUS SimAdapter::SetPrivate(SimTime now, NDIS_OID oid, SetInput& input) {
    // Handled ahead of the rest because its data may be longer than a ULONG and has its own check.
    if (oid == OID_KS_CLEAR_STATISTICS) {
        return ClearStatistics(input);
    }
    switch (oid) {
        case OID_KS_CHANNEL:
        case OID_KS_RATE_INDEX:
        case OID_KS_RADIO_OFF:
        case OID_KS_OPERATION_MODE:
        case OID_KS_ZONE:
            break;
        default:
            return std::ranges::count(SupportedOids(traits_), oid) != 0 ? NDIS_STATUS_NOT_SUPPORTED
                                                                        : NDIS_STATUS_INVALID_OID;
    }
    std::optional<ULONG> value = input.Ulong();
    if (!value) {
        return NDIS_STATUS_INVALID_LENGTH;
    }
    ULONG v = *value;
    switch (oid) {
        case OID_KS_CHANNEL:
            // Channels count from 1 while the table counts from 0; the range test has to come
            // before the lookup.
            if (v < 1 || v > ChannelCount || settings_.channels[v - 1] == 0) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.channel = v;
            break;
        case OID_KS_RATE_INDEX:
            // The automatic index is the highest one allowed, so the bound is inclusive.
            if (v > traits_.rateIndexAuto) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.rateIndex = v;
            break;
        case OID_KS_RADIO_OFF:
            if (v > 1) {
                return NDIS_STATUS_INVALID_DATA;
            }
            // The value has already been checked, so a wrong one fails even on an adapter with a
            // hardware switch.
            if (config_.hardwareRadioSwitch) {
                break;  // the switch on the case decides; the request is taken and has no effect
            }
            if (traits_.radioSwitchItem == 0) {
                // The 802.11b-only adapter switches its radio by disassociating.
                settings_.idle = v == 1;
                if (settings_.idle) {
                    Disconnect();
                }
            } else {
                settings_.softwareRadioOff = v == 1;
            }
            // Switching on schedules an association attempt for both kinds of radio switch.
            if (v == 0) {
                attemptAt_ = now + AssociationDelay;
            }
            break;
        case OID_KS_OPERATION_MODE:
            if (v > KsOperationModeAccessPoint) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.accessPoint = v == KsOperationModeAccessPoint;
            // Access point mode leaves infrastructureMode untouched; the other modes are stored
            // there directly.
            if (!settings_.accessPoint) {
                settings_.infrastructureMode = v;
            }
            break;
        case OID_KS_ZONE:
            if (!IsValidZone(v)) {
                return NDIS_STATUS_INVALID_DATA;
            }
            settings_.zone = v;
            // The channel table is derived from the zone, so the two must change together; later
            // channel and configuration requests are checked against the new table.
            settings_.channels = AvailableChannels(v, traits_);
            break;
        default:
            break;
    }
    return input.Accept(4);
}
