/*
 * Works out which OIDs a simulated adapter of a given model answers. A fixed table holds the
 * candidates. SupportedOids walks it, has OidClassOf sort each entry into a family by its upper 16
 * bits, and keeps or drops the entry according to the model's traits. Nothing is cached, so equal
 * traits give equal lists, in table order.
 */
#include "adapters/supported_oids.h"

#include "private_oids.h"
#include "win32/ndis_oids.h"

namespace {

// The order here is the order of the reported list. A new OID needs an entry here, and its upper
// half must also be known to OidClassOf, or it is dropped as Unknown.
constexpr NDIS_OID AllOids[] = {
    OID_GEN_SUPPORTED_LIST,
    OID_GEN_HARDWARE_STATUS,
    OID_GEN_MEDIA_SUPPORTED,
    OID_GEN_MEDIA_IN_USE,
    OID_GEN_MAXIMUM_LOOKAHEAD,
    OID_GEN_MAXIMUM_FRAME_SIZE,
    OID_GEN_LINK_SPEED,
    OID_GEN_VENDOR_DESCRIPTION,
    OID_GEN_CURRENT_PACKET_FILTER,
    OID_GEN_CURRENT_LOOKAHEAD,
    OID_GEN_DRIVER_VERSION,
    OID_GEN_MEDIA_CONNECT_STATUS,
    OID_GEN_VENDOR_DRIVER_VERSION,
    OID_GEN_PHYSICAL_MEDIUM,
    OID_GEN_XMIT_OK,
    OID_GEN_RCV_OK,
    OID_GEN_XMIT_ERROR,
    OID_GEN_RCV_ERROR,
    OID_GEN_RCV_NO_BUFFER,
    OID_GEN_DIRECTED_BYTES_XMIT,
    OID_GEN_DIRECTED_FRAMES_XMIT,
    OID_GEN_MULTICAST_BYTES_XMIT,
    OID_GEN_MULTICAST_FRAMES_XMIT,
    OID_GEN_BROADCAST_BYTES_XMIT,
    OID_GEN_BROADCAST_FRAMES_XMIT,
    OID_GEN_DIRECTED_BYTES_RCV,
    OID_GEN_DIRECTED_FRAMES_RCV,
    OID_GEN_MULTICAST_BYTES_RCV,
    OID_GEN_MULTICAST_FRAMES_RCV,
    OID_GEN_BROADCAST_BYTES_RCV,
    OID_GEN_BROADCAST_FRAMES_RCV,
    OID_GEN_RCV_CRC_ERROR,
    OID_802_3_PERMANENT_ADDRESS,
    OID_802_3_CURRENT_ADDRESS,
    OID_802_3_MULTICAST_LIST,
    OID_802_3_RCV_ERROR_ALIGNMENT,
    OID_802_3_XMIT_ONE_COLLISION,
    OID_802_3_XMIT_MORE_COLLISIONS,
    OID_802_3_XMIT_DEFERRED,
    OID_802_11_BSSID,
    OID_802_11_SSID,
    OID_802_11_INFRASTRUCTURE_MODE,
    OID_802_11_ADD_WEP,
    OID_802_11_REMOVE_WEP,
    OID_802_11_DISASSOCIATE,
    OID_802_11_AUTHENTICATION_MODE,
    OID_802_11_BSSID_LIST_SCAN,
    OID_802_11_WEP_STATUS,
    OID_802_11_NETWORK_TYPES_SUPPORTED,
    OID_802_11_NETWORK_TYPE_IN_USE,
    OID_802_11_RSSI,
    OID_802_11_FRAGMENTATION_THRESHOLD,
    OID_802_11_RTS_THRESHOLD,
    OID_802_11_RX_ANTENNA_SELECTED,
    OID_802_11_TX_ANTENNA_SELECTED,
    OID_802_11_SUPPORTED_RATES,
    OID_802_11_CONFIGURATION,
    OID_802_11_POWER_MODE,
    OID_802_11_BSSID_LIST,
    OID_802_11_STATISTICS,
    OID_KS_PRIVATE_READ,
    OID_KS_DRIVER_BUILD,
    OID_KS_ADAPTER_ID,
    OID_KS_CHANNEL,
    OID_KS_RATE_INDEX,
    OID_KS_CLEAR_STATISTICS,
    OID_KS_TX_RETRY_TIMEOUTS,
    OID_KS_TX_TIMEOUTS,
    OID_KS_LINK_QUALITY,
    OID_KS_RADIO_OFF,
    OID_KS_OPERATION_MODE,
    OID_KS_ZONE,
    OID_KS_CHANNEL_AVAILABILITY,
};

}  // namespace

// Looks at the upper half alone and does not consult AllOids, so an OID can have a family without
// being listed. OID_802_11_BSSID, 0x0D010101, shifts down to 0x0D01 and is Wireless.
OidClass OidClassOf(NDIS_OID oid) {
    switch (oid >> 16) {
        case 0x0001:
        case 0x0101:
            return OidClass::General;
        case 0x0002:
        case 0x0102:
            return OidClass::Counter;
        case 0x0D01:
        case 0x0D02:
            return OidClass::Wireless;
        case 0xFF11:
            return OidClass::Private;
        default:
            return OidClass::Unknown;
    }
}

std::vector<NDIS_OID> SupportedOids(const ModelTraits& traits) {
    std::vector<NDIS_OID> oids;
    for (NDIS_OID oid : AllOids) {
        OidClass family = OidClassOf(oid);
        // Private OIDs need makerPrivateOids, with one exception: answersIdentifier alone lets
        // OID_KS_ADAPTER_ID through, so a model can report its identifier and still lack the rest
        // of the family. Unknown matches no branch and is left out.
        bool answered =
            (family == OidClass::Wireless && traits.wireless) ||
            (family == OidClass::Private &&
             (traits.makerPrivateOids || (oid == OID_KS_ADAPTER_ID && traits.answersIdentifier))) ||
            family == OidClass::General || family == OidClass::Counter;
        if (answered) {
            oids.push_back(oid);
        }
    }
    return oids;
}
