// The answer of OID_802_11_BSSID_LIST: the networks of the last scan, in the published
// NDIS_WLAN_BSSID_EX layout with the information elements of their beacons (timestamp, beacon
// interval and capabilities, then SSID, rates and channel), each item's Length covering them.
#pragma once

#include <vector>

#include "world/network_config.h"

struct ListedNetwork {
    NetworkConfig network;
    LONG rssiDbm = 0;
};

std::vector<BYTE> BuildBssidList(const std::vector<ListedNetwork>& networks);
