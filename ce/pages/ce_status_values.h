// What RavlanCE's Status page found in its last query, and the texts of its value column: kept
// apart from the page so the tables (link speeds, states, modes) are checked without windows.
#pragma once

#include <array>
#include <string>

#include "ce_adapter_slot.h"
#include "ip_address.h"
#include "win32/ndis_wlan.h"

struct CeStatusQuery {
    BOOL associated;  // the last OID_802_11_BSSID query answered
    CeIpAddress ip;   // ip.hasAddress: an address other than "0.0.0.0" was found
    NDIS_802_11_SSID ssid;
    BYTE bssid[6];
    ULONG infrastructureMode;
    NDIS_802_11_CONFIGURATION configuration;
    ULONG linkSpeed;  // units of 100 bit/s
    ULONG encryptionStatus;
    ULONG authenticationMode;
    ULONG powerMode;
    ULONG fragmentationThreshold;
    ULONG rtsThreshold;
    ULONG rxAntenna;
    ULONG txAntenna;
    LONG rssi;         // dBm
    BYTE linkQuality;  // 0 to 100
};

inline constexpr int CeStatusRowCount = 15;
using CeStatusRows = std::array<std::string, CeStatusRowCount>;

// The labels of column 0.
extern const std::array<const char*, CeStatusRowCount> CeStatusLabels;
// Column 1 for the slot and the query: the slot not present, present but not connected, or
// associated (or an access point).
CeStatusRows CeStatusValues(const CeStatusQuery& query, const CeAdapterSlot& slot,
                            BOOL winsockReady);
