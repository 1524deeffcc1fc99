/*
 * Turns scanned networks into one packed byte list, each item a fixed NDIS_WLAN_BSSID_EX part
 * followed by information elements of varying length. For each network the rates are worked out
 * and capped once, then handed to both BeaconElements and FixedPart, so the two halves of an item
 * agree. A BssidListWriter appends the items to a buffer sized beforehand for the largest ones,
 * and the buffer is cut to the bytes used at the end.
 */
#include "adapters/bssid_list_answer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "channel_table.h"
#include "win32/bssid_list.h"
#include "win32/le.h"
#include "win32/ndis_wlan.h"

namespace {

constexpr BYTE ElementSsid = 0;
constexpr BYTE ElementRates = 1;
constexpr BYTE ElementDsParameters = 3;
constexpr BYTE ElementExtendedRates = 50;
constexpr size_t RatesInFirstElement = 8;
constexpr USHORT CapabilityEss = 0x0001;
constexpr USHORT CapabilityIbss = 0x0002;
constexpr USHORT CapabilityPrivacy = 0x0010;

// The length is stored in one byte, so the data must not exceed 255 bytes, and it must not point
// into ies, which may move as it grows.
void AppendElement(std::vector<BYTE>& ies, BYTE id, const BYTE* data, size_t length) {
    ies.push_back(id);
    ies.push_back(static_cast<BYTE>(length));
    ies.insert(ies.end(), data, data + length);
}

std::vector<BYTE> BeaconElements(const NetworkConfig& network, const std::vector<BYTE>& rates) {
    std::vector<BYTE> ies(12, 0);  // timestamp (8), beacon interval (2), capabilities (2)
    le::StoreU16(ies.data() + 8, static_cast<USHORT>(network.beaconPeriod));
    USHORT capabilities = network.kind == NetworkKind::AdHoc ? CapabilityIbss : CapabilityEss;
    if (network.privacy) {
        capabilities |= CapabilityPrivacy;
    }
    le::StoreU16(ies.data() + 10, capabilities);
    AppendElement(ies, ElementSsid, network.ssid.data(), network.ssid.size());
    // The first rates element takes at most 8 rates: 12 rates are split into 8 here and 4 in the
    // extended element, while 8 or fewer produce no extended element.
    size_t first = std::min(rates.size(), RatesInFirstElement);
    AppendElement(ies, ElementRates, rates.data(), first);
    if (rates.size() > first) {
        AppendElement(ies, ElementExtendedRates, rates.data() + first, rates.size() - first);
    }
    // The element carries the channel number parsed from the channel's name, not the position in
    // the channel table.
    BYTE channel = static_cast<BYTE>(std::stoul(ChannelNameFromPosition(network.channelPosition)));
    AppendElement(ies, ElementDsParameters, &channel, 1);
    return ies;
}

NDIS_WLAN_BSSID_EX FixedPart(const ListedNetwork& listed, const std::vector<BYTE>& rates) {
    const NetworkConfig& network = listed.network;
    NDIS_WLAN_BSSID_EX item{};
    std::copy(network.bssid.begin(), network.bssid.end(), item.MacAddress);
    item.Ssid.SsidLength = static_cast<ULONG>(network.ssid.size());
    std::copy(network.ssid.begin(), network.ssid.end(), item.Ssid.Ssid);
    item.Privacy = network.privacy ? 1 : 0;
    item.Rssi = listed.rssiDbm;
    item.NetworkTypeInUse = static_cast<NDIS_802_11_NETWORK_TYPE>(NetworkTypeOf(network));
    item.Configuration.Length = sizeof(NDIS_802_11_CONFIGURATION);
    item.Configuration.BeaconPeriod = network.beaconPeriod;
    item.Configuration.ATIMWindow = network.atimWindow;
    item.Configuration.DSConfig = FrequencyFromPosition(network.channelPosition);
    item.Configuration.FHConfig.Length = sizeof(NDIS_802_11_CONFIGURATION_FH);
    item.InfrastructureMode =
        network.kind == NetworkKind::AdHoc ? Ndis802_11IBSS : Ndis802_11Infrastructure;
    // The rates must already be cut to MaxRateCount, as BuildBssidList does; slots past the last
    // rate stay 0 from the initialisation of item.
    std::copy(rates.begin(), rates.end(), item.SupportedRates);
    return item;
}

}  // namespace

std::vector<BYTE> BuildBssidList(const std::vector<ListedNetwork>& networks) {
    // Room for every item: the fixed part, at most 12 + 34 + 10 + 10 + 3 bytes of elements and
    // the rounding to 4.
    std::vector<BYTE> list(4 + networks.size() * (NDIS_WLAN_BSSID_EX_FIXED_SIZE + 72));
    BssidListWriter writer(list);
    for (const ListedNetwork& listed : networks) {
        std::vector<BYTE> rates = EffectiveRates(listed.network);
        rates.resize(std::min(rates.size(), MaxRateCount));
        std::vector<BYTE> ies = BeaconElements(listed.network, rates);
        writer.Append(FixedPart(listed, rates), ies);
    }
    list.resize(writer.BytesUsed());
    return list;
}
