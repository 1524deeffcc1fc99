// What RavlanCE knows and wants of an adapter: four slots for the whole life of the program, the
// current one shown by the pages and named by every request. One thread (the user-interface
// thread) reads and writes them, so nothing is locked.
#pragma once

#include "win32/ndis_wlan.h"
#include "win32/types.h"

inline constexpr int CeAdapterSlotCount = 4;
inline constexpr ULONG CeScanListSize = 19996;

struct CeAdapterSlot {
    ULONG present;  // 1 while the adapter answers
    WCHAR deviceName[512];
    WCHAR deviceDescription[512];
    char vendorDescription[512];
    BYTE macAddress[6];
    ULONG adapterId;
    BYTE radioOff;  // 1: the user has switched the radio off
    // From here to keySizes: what the per-adapter profile saves and restores.
    NDIS_802_11_SSID desiredSsid;  // "ANY" with length 3: any network
    BYTE operationMode;            // 0 ad hoc, 1 infrastructure, 3 access point (2: none)
    BYTE powerSaveMode;            // NDIS_802_11_POWER_MODE
    BYTE dataRateIndex;
    BYTE channel;       // 1-based channel-table position; 0 "Default"
    BYTE txPowerLevel;  // 0 to 5: 1, 3, 6, 12, 25, 50 mW; stored, never sent
    ULONG fragThreshold;
    ULONG rtsThreshold;
    BYTE networkTypeIndex;
    BYTE bandClass;  // 0 b only, 1 b and g, 2 an 802.11a type, 3 a type above OFDM24
    ULONG zoneCode;
    BYTE channelAvailability[56];
    ULONG encryptionStatus;    // NDIS_802_11_WEP_STATUS: 0 enabled, 1 disabled
    ULONG authenticationMode;  // 0 open, 1 shared key, 2 automatic
    BYTE defaultKeyIndex;
    ULONG keyFormat[4];  // 0 ASCII, 1 hexadecimal, 2 none chosen
    WCHAR keyTexts[4][128];
    BYTE keySizes[4];
    BYTE scanList[CeScanListSize];  // the last NDIS_802_11_BSSID_LIST_EX read
};

extern CeAdapterSlot CeAdapterSlots[CeAdapterSlotCount];
// Slot 0 until a device has been chosen; always one of the four.
extern CeAdapterSlot* CurrentCeSlot;

// Zero-fills the four slots and gives each its start-up values: infrastructure, data rate
// index 4, network type index 1, SSID "ANY", thresholds 2346 and 2347. CurrentCeSlot: slot 0.
void InitializeCeAdapterSlots();
