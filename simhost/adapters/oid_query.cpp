// The adapter's answers to query requests.
#include <algorithm>
#include <array>

#include "adapters/oid_buffers.h"
#include "adapters/supported_oids.h"
#include "channel_table.h"
#include "private_oids.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_wlan.h"

namespace {

constexpr ULONG HardwareStatusReady = 0;
constexpr ULONG Medium802_3 = 0;
constexpr ULONG MaximumFrameSize = 1500;
constexpr USHORT NdisVersion50 = 0x0500;
constexpr ULONG MediaStateConnected = 0;
constexpr ULONG MediaStateDisconnected = 1;
constexpr ULONG AntennaDiversity = 0xFFFFFFFF;
constexpr size_t PrivateReadHeader = 4;
// The exclusive end of the private space: a read may end at byte 128 but not go past it.
constexpr size_t PrivateSpaceSize = 128;

// The span looks into the argument itself, so the value must outlive it. The bytes go out as they
// lie in memory, without the explicit byte order of the le:: helpers.
std::span<const BYTE> AsBytes(const auto& value) {
    return {reinterpret_cast<const BYTE*>(&value), sizeof(value)};
}

// Maps signal strength to 0..100 at two points per dB: -95 dBm gives 0, -70 gives 50, and -45 or
// stronger gives 100. Clamping comes before the cast, since a negative result would turn into a
// huge ULONG.
ULONG LinkQualityOf(LONG rssiDbm) {
    return static_cast<ULONG>(std::clamp((rssiDbm + 95) * 2, 0, 100));
}

}  // namespace

// Holds the lock for the whole request; the Query helpers below take none themselves and rely on
// it. A refusal because of a short buffer leaves the required size in needed, so the caller can
// ask again with a larger one.
NDIS_STATUS SimAdapter::Query(SimTime now, NDIS_OID oid, void* buffer, ULONG length, ULONG& written,
                              ULONG& needed) {
    std::lock_guard guard(lock_);
    // Constructing the answer zeroes written and needed, so the early returns below leave both at
    // 0.
    QueryAnswer answer(buffer, length, written, needed);
    if (!started_) {
        return NDIS_STATUS_ADAPTER_NOT_READY;
    }
    // Time is advanced before the answer is looked up, and also for an OID that is configured to
    // fail.
    AdvanceLocked(now);
    if (config_.failOids.count(oid) != 0) {
        return NDIS_STATUS_FAILURE;
    }
    NDIS_STATUS status = QueryLocked(now, oid, answer);
    // Only a successful answer is garbled, and the status stays a success, so the caller meets the
    // bad data and not an error. With a minimum of 0, just the bytes already written are
    // overwritten.
    if (status == NDIS_STATUS_SUCCESS && config_.garbageOids.count(oid) != 0) {
        // A list with no network in it would be four bytes of count alone: the garbage list
        // has at least one item whose lengths can lie.
        answer.Garble(oid == OID_802_11_BSSID_LIST ? 4 + NDIS_WLAN_BSSID_EX_FIXED_SIZE : 0);
    }
    return status;
}

// The class of the OID picks the handler, and the adapter's traits decide whether that class
// exists at all. A missing class gives the same INVALID_OID as an unknown OID.
NDIS_STATUS SimAdapter::QueryLocked(SimTime now, NDIS_OID oid, QueryAnswer& answer) {
    switch (OidClassOf(oid)) {
        case OidClass::General:
            return QueryGeneral(now, oid, answer);
        case OidClass::Counter:
            return QueryCounter(oid, answer);
        case OidClass::Wireless:
            return traits_.wireless ? QueryWireless(now, oid, answer) : NDIS_STATUS_INVALID_OID;
        case OidClass::Private:
            // Tested before makerPrivateOids, so an adapter without the other private OIDs can
            // still identify itself. Without answersIdentifier the OID ends in INVALID_OID either
            // way, because QueryPrivate has no case for it.
            if (oid == OID_KS_ADAPTER_ID && traits_.answersIdentifier) {
                return answer.Ulong(AdapterIdOf(config_));
            }
            return traits_.makerPrivateOids ? QueryPrivate(now, oid, answer)
                                            : NDIS_STATUS_INVALID_OID;
        case OidClass::Unknown:
            break;
    }
    return NDIS_STATUS_INVALID_OID;
}

// The cases only build the value; QueryAnswer checks the buffer size and records the bytes written
// or needed.
NDIS_STATUS SimAdapter::QueryGeneral(SimTime now, NDIS_OID oid, QueryAnswer& answer) {
    switch (oid) {
        case OID_GEN_SUPPORTED_LIST: {
            // The list follows the traits, so it differs between kinds of adapter. Each OID takes
            // 4 bytes: 30 OIDs need a buffer of 120.
            std::vector<NDIS_OID> oids = SupportedOids(traits_);
            std::vector<BYTE> bytes(oids.size() * 4);
            for (size_t i = 0; i < oids.size(); ++i) {
                le::StoreU32(bytes.data() + 4 * i, oids[i]);
            }
            return answer.Bytes(bytes);
        }
        case OID_GEN_HARDWARE_STATUS:
            return answer.Ulong(HardwareStatusReady);
        case OID_GEN_MEDIA_SUPPORTED:
        case OID_GEN_MEDIA_IN_USE:
            return answer.Ulong(Medium802_3);
        case OID_GEN_MAXIMUM_LOOKAHEAD:
            return answer.Ulong(config_.lookAheadSize);
        case OID_GEN_CURRENT_LOOKAHEAD:
            return answer.Ulong(settings_.currentLookahead);
        case OID_GEN_MAXIMUM_FRAME_SIZE:
            return answer.Ulong(MaximumFrameSize);
        case OID_GEN_LINK_SPEED:
            return answer.Ulong(LinkSpeed(now));
        case OID_GEN_CURRENT_PACKET_FILTER:
            return answer.Ulong(settings_.packetFilter);
        case OID_GEN_VENDOR_DESCRIPTION: {
            // A configured description takes precedence over the default one of the model.
            std::string text = config_.description.empty() ? DefaultDescription(config_.model)
                                                           : config_.description;
            // The extra byte is the terminating zero that c_str() guarantees; a text of 10
            // characters is answered with 11 bytes.
            return answer.Bytes({reinterpret_cast<const BYTE*>(text.c_str()), text.size() + 1});
        }
        // This answer is 2 bytes long, not a ULONG: 0x0500 goes out as 00 05.
        case OID_GEN_DRIVER_VERSION: {
            BYTE bytes[2];
            le::StoreU16(bytes, NdisVersion50);
            return answer.Bytes(bytes);
        }
        case OID_GEN_VENDOR_DRIVER_VERSION:
            return answer.Ulong(config_.driverVersion);
        case OID_GEN_MEDIA_CONNECT_STATUS:
            return answer.Ulong(mediaConnected_ ? MediaStateConnected : MediaStateDisconnected);
        case OID_GEN_PHYSICAL_MEDIUM:
            return answer.Ulong(traits_.wireless ? NdisPhysicalMediumWirelessLan
                                                 : NdisPhysicalMediumUnspecified);
        // Both addresses come from the same configured value, so the current address never differs
        // from the permanent one.
        case OID_802_3_PERMANENT_ADDRESS:
        case OID_802_3_CURRENT_ADDRESS:
            return answer.Bytes(config_.mac);
        case OID_802_3_MULTICAST_LIST:
            // The list is held as flat bytes, 6 for each address. An empty list is a success with
            // 0 bytes written.
            return answer.Bytes(settings_.multicastList);
        default:
            return NDIS_STATUS_INVALID_OID;
    }
}

// All counters are answered as 32-bit values. ClearStatistics resets the whole of counters_, so
// these and the wireless statistics return to zero together.
NDIS_STATUS SimAdapter::QueryCounter(NDIS_OID oid, QueryAnswer& answer) {
    const TrafficCounters& c = counters_;
    switch (oid) {
        case OID_GEN_XMIT_OK:
            return answer.Ulong(c.xmitOk);
        case OID_GEN_RCV_OK:
            return answer.Ulong(c.rcvOk);
        case OID_GEN_XMIT_ERROR:
            return answer.Ulong(c.xmitError);
        case OID_GEN_RCV_ERROR:
            return answer.Ulong(c.rcvError);
        case OID_GEN_RCV_NO_BUFFER:
            return answer.Ulong(c.rcvNoBuffer);
        case OID_GEN_DIRECTED_BYTES_XMIT:
            return answer.Ulong(c.directedBytesXmit);
        case OID_GEN_DIRECTED_FRAMES_XMIT:
            return answer.Ulong(c.directedFramesXmit);
        case OID_GEN_MULTICAST_BYTES_XMIT:
            return answer.Ulong(c.multicastBytesXmit);
        case OID_GEN_MULTICAST_FRAMES_XMIT:
            return answer.Ulong(c.multicastFramesXmit);
        case OID_GEN_BROADCAST_BYTES_XMIT:
            return answer.Ulong(c.broadcastBytesXmit);
        case OID_GEN_BROADCAST_FRAMES_XMIT:
            return answer.Ulong(c.broadcastFramesXmit);
        case OID_GEN_DIRECTED_BYTES_RCV:
            return answer.Ulong(c.directedBytesRcv);
        case OID_GEN_DIRECTED_FRAMES_RCV:
            return answer.Ulong(c.directedFramesRcv);
        case OID_GEN_MULTICAST_BYTES_RCV:
            return answer.Ulong(c.multicastBytesRcv);
        case OID_GEN_MULTICAST_FRAMES_RCV:
            return answer.Ulong(c.multicastFramesRcv);
        case OID_GEN_BROADCAST_BYTES_RCV:
            return answer.Ulong(c.broadcastBytesRcv);
        case OID_GEN_BROADCAST_FRAMES_RCV:
            return answer.Ulong(c.broadcastFramesRcv);
        case OID_GEN_RCV_CRC_ERROR:
            return answer.Ulong(c.rcvCrcError);
        case OID_802_3_RCV_ERROR_ALIGNMENT:
            return answer.Ulong(c.rcvErrorAlignment);
        case OID_802_3_XMIT_ONE_COLLISION:
            return answer.Ulong(c.xmitOneCollision);
        case OID_802_3_XMIT_MORE_COLLISIONS:
            return answer.Ulong(c.xmitMoreCollisions);
        case OID_802_3_XMIT_DEFERRED:
            return answer.Ulong(c.xmitDeferred);
        default:
            return NDIS_STATUS_INVALID_OID;
    }
}

NDIS_STATUS SimAdapter::QueryWireless(SimTime now, NDIS_OID oid, QueryAnswer& answer) {
    // The associated network comes first, then beacon_; with neither, the pointer is null and the
    // cases below fall back to settings_ or to an empty answer. It points into the adapter's own
    // state and must not be kept beyond the lock.
    const NetworkConfig* network = link_ ? &link_->network : beacon_ ? &*beacon_ : nullptr;
    switch (oid) {
        case OID_802_11_BSSID:
            // Only an association counts here: beacon_ alone does not give a BSSID, though it does
            // give an SSID below.
            if (!link_) {
                return NDIS_STATUS_ADAPTER_NOT_READY;  // not associated
            }
            return answer.Bytes(link_->network.bssid);
        case OID_802_11_SSID: {
            // The full record is answered even without a network; its length is then 0 and the
            // name all zeros, and the query still succeeds.
            NDIS_802_11_SSID ssid{};
            if (network != nullptr) {
                ssid.SsidLength = static_cast<ULONG>(network->ssid.size());
                std::copy(network->ssid.begin(), network->ssid.end(), ssid.Ssid);
            }
            return answer.Bytes(AsBytes(ssid));
        }
        case OID_802_11_INFRASTRUCTURE_MODE:
            // In access point mode the stored infrastructure mode is not reported but stays in
            // settings_.
            return answer.Ulong(settings_.accessPoint ? ULONG{Ndis802_11AutoUnknown}
                                                      : settings_.infrastructureMode);
        case OID_802_11_AUTHENTICATION_MODE:
            return answer.Ulong(settings_.authMode);
        case OID_802_11_WEP_STATUS:
            return answer.Ulong(WepStatusAnswer());
        case OID_802_11_NETWORK_TYPES_SUPPORTED: {
            std::vector<ULONG> types = SupportedNetworkTypes(traits_);
            // The count comes first, then one ULONG for each type: two types make 12 bytes.
            std::vector<BYTE> bytes(4 + 4 * types.size());
            le::StoreU32(bytes.data(), static_cast<ULONG>(types.size()));
            for (size_t i = 0; i < types.size(); ++i) {
                le::StoreU32(bytes.data() + 4 + 4 * i, types[i]);
            }
            return answer.Bytes(bytes);
        }
        case OID_802_11_NETWORK_TYPE_IN_USE:
            // The type of the live network overrides the one that was set, which is only reported
            // when there is no network.
            return answer.Ulong(network != nullptr ? NetworkTypeInUse(*network)
                                                   : settings_.networkType);
        case OID_802_11_RSSI:
            if (!link_) {
                return NDIS_STATUS_ADAPTER_NOT_READY;
            }
            // The signed dBm value travels as its bit pattern: -60 is answered as 0xFFFFFFC4, and
            // the caller has to read it back as signed.
            return answer.Ulong(static_cast<ULONG>(LinkRssi(now)));
        case OID_802_11_FRAGMENTATION_THRESHOLD:
            return answer.Ulong(settings_.fragmentationThreshold);
        case OID_802_11_RTS_THRESHOLD:
            return answer.Ulong(settings_.rtsThreshold);
        case OID_802_11_RX_ANTENNA_SELECTED:
        case OID_802_11_TX_ANTENNA_SELECTED:
            return answer.Ulong(AntennaDiversity);
        case OID_802_11_SUPPORTED_RATES: {
            // As many rates as the caller made room for: 8 in the old form, 16 in the new.
            std::array<BYTE, 16> rates{};
            std::vector<BYTE> model = ModelRates(traits_);
            // The model must have no more than 16 rates, as the copy has no limit of its own;
            // unused slots stay 0.
            std::copy(model.begin(), model.end(), rates.begin());
            // A buffer of 12 bytes still gets the 8-byte form, which drops the rates after the
            // eighth. One of fewer than 8 bytes is refused with 8 as the needed size.
            ULONG size = answer.Length() >= 16 ? 16 : 8;
            return answer.Bytes(std::span<const BYTE>(rates.data(), size));
        }
        case OID_802_11_CONFIGURATION: {
            NDIS_802_11_CONFIGURATION configuration{};
            configuration.Length = sizeof(configuration);
            configuration.BeaconPeriod = network ? network->beaconPeriod : settings_.beaconPeriod;
            configuration.ATIMWindow = network ? network->atimWindow : settings_.atimWindow;
            // The frequency follows CurrentChannel, while the two periods above come from the
            // network or, without one, from settings_.
            configuration.DSConfig = FrequencyFromPosition(CurrentChannel());
            configuration.FHConfig.Length = sizeof(configuration.FHConfig);
            return answer.Bytes(AsBytes(configuration));
        }
        case OID_802_11_POWER_MODE:
            return answer.Ulong(settings_.powerMode);
        case OID_802_11_BSSID_LIST:
            // The list is built anew from scanList_ for each query, so the size needed can change
            // between a refused request and its repetition.
            return answer.Bytes(BuildBssidList(scanList_));
        case OID_802_11_STATISTICS: {
            constexpr ULONG ShortForm = sizeof(NDIS_802_11_STATISTICS_104);
            constexpr ULONG LongForm = sizeof(NDIS_802_11_STATISTICS_176);
            // Checked first so that a short buffer is told the size of the short form, the least
            // that is accepted. Any size between the two forms gets the short one.
            if (answer.Length() < ShortForm) {
                return answer.TooShort(ShortForm);
            }
            const TrafficCounters& c = counters_;
            NDIS_802_11_STATISTICS_176 s{};
            // The Length field and the number of bytes copied out come from this one choice and so
            // always agree.
            s.Length = answer.Length() >= LongForm ? LongForm : ShortForm;
            s.TransmittedFragmentCount.QuadPart = c.transmittedFragments;
            s.MulticastTransmittedFrameCount.QuadPart = c.multicastTransmittedFrames;
            s.FailedCount.QuadPart = c.failed;
            s.RetryCount.QuadPart = c.retry;
            s.MultipleRetryCount.QuadPart = c.multipleRetry;
            s.RTSSuccessCount.QuadPart = c.rtsSuccess;
            s.RTSFailureCount.QuadPart = c.rtsFailure;
            s.ACKFailureCount.QuadPart = c.ackFailure;
            s.FrameDuplicateCount.QuadPart = c.frameDuplicate;
            s.ReceivedFragmentCount.QuadPart = c.receivedFragments;
            s.MulticastReceivedFrameCount.QuadPart = c.multicastReceivedFrames;
            s.FCSErrorCount.QuadPart = c.fcsError;
            s.WEPUndecryptableCount.QuadPart = c.wepUndecryptable;
            // The short form is sent as the leading part of the long record, so the fields of both
            // structures must keep the same order and offsets.
            return answer.Bytes(AsBytes(s).first(s.Length));
        }
        case OID_802_11_ADD_WEP:
        case OID_802_11_REMOVE_WEP:
        case OID_802_11_DISASSOCIATE:
        case OID_802_11_BSSID_LIST_SCAN:
            return NDIS_STATUS_NOT_SUPPORTED;  // set-only
        default:
            return NDIS_STATUS_INVALID_OID;
    }
}

// Serves the private OIDs; QueryLocked comes here only for adapters whose traits include them.
NDIS_STATUS SimAdapter::QueryPrivate(SimTime now, NDIS_OID oid, QueryAnswer& answer) {
    switch (oid) {
        case OID_KS_PRIVATE_READ: {
            // {operation, start, count lo, count hi}; the bytes read follow from byte 4.
            std::span<const BYTE> request = answer.Input();
            // The request bytes may only be read once the buffer is known to hold all four.
            if (request.size() < PrivateReadHeader) {
                return answer.TooShort(PrivateReadHeader);
            }
            ULONG start = request[1];
            ULONG count = le::LoadU16(request.data() + 2);
            // The sum cannot overflow, since start is at most 255 and count at most 65535. Start
            // 100 with count 28 ends at 128 and is accepted; count 29 is refused.
            if (request[0] != KsPrivateReadOperation || start + count > PrivateSpaceSize) {
                return NDIS_STATUS_INVALID_DATA;
            }
            // Bytes that are neither the MAC address nor the radio switch read as 0.
            std::array<BYTE, PrivateSpaceSize> space{};
            std::copy(config_.mac.begin(), config_.mac.end(), space.begin());
            // Item 0 means the adapter has no radio switch item; offset 0 belongs to the MAC
            // address anyway.
            if (traits_.radioSwitchItem != 0) {
                space[traits_.radioSwitchItem] = config_.hardwareRadioSwitch ? 1 : 0;
            }
            // The request header stays in place, and the buffer must hold 4 + count bytes: a read
            // of 6 bytes from start 0 returns the MAC address at byte 4 and reports 10 bytes
            // written.
            return answer.BytesAt(PrivateReadHeader,
                                  std::span<const BYTE>(space.data() + start, count));
        }
        case OID_KS_DRIVER_BUILD:
            return answer.Ulong(config_.driverBuild);
        case OID_KS_CHANNEL:
            return answer.Ulong(CurrentChannel());
        case OID_KS_RATE_INDEX:
            return answer.Ulong(settings_.rateIndex);
        case OID_KS_TX_RETRY_TIMEOUTS:
            return answer.Ulong(counters_.txRetryTimeouts);
        case OID_KS_TX_TIMEOUTS:
            return answer.Ulong(counters_.txTimeouts);
        case OID_KS_LINK_QUALITY: {
            // The CE edition reads it as one byte, the desktop as 32 bits.
            ULONG quality = link_ ? LinkQualityOf(LinkRssi(now)) : 0;
            // Buffers of 1 to 3 bytes get the single byte, which can hold the value because
            // quality never exceeds 100. An empty buffer goes on to the 32-bit answer and is told
            // that 4 bytes are needed.
            if (answer.Length() >= 1 && answer.Length() < 4) {
                BYTE byte = static_cast<BYTE>(quality);
                return answer.Bytes({&byte, 1});
            }
            return answer.Ulong(quality);
        }
        case OID_KS_RADIO_OFF:
            return answer.Ulong(RadioOffAnswer());
        case OID_KS_OPERATION_MODE:
            // Access point mode is a flag of its own, so it is put together with the
            // infrastructure mode here, the reverse of the split made when the mode is set.
            return answer.Ulong(settings_.accessPoint ? KsOperationModeAccessPoint
                                                      : settings_.infrastructureMode);
        case OID_KS_ZONE:
            return answer.Ulong(settings_.zone);
        case OID_KS_CHANNEL_AVAILABILITY:
            // One byte for each channel in table order; the set handlers treat a 0 as a channel
            // that may not be chosen.
            return answer.Bytes(settings_.channels);
        case OID_KS_CLEAR_STATISTICS:
            return NDIS_STATUS_NOT_SUPPORTED;  // set-only
        default:
            return NDIS_STATUS_INVALID_OID;
    }
}
