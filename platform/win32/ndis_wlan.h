// The 802.11 OID buffers as NDIS publishes them: what the programs put into and read out of
// OID_802_11_* requests, and what the simulated adapters answer. Plain little-endian structs;
// the static_asserts pin every size and offset the programs rely on, so a padding or type slip
// breaks the build instead of a page.
//
// Enumerations have a fixed 32-bit underlying type: adapters may answer any value, and an enum
// with a fixed type holds every one of them.
#pragma once

#include <cstddef>

#include "win32/types.h"

using NDIS_802_11_MAC_ADDRESS = UCHAR[6];
using NDIS_802_11_RSSI = LONG;  // dBm
using NDIS_802_11_RATES = UCHAR[8];
using NDIS_802_11_RATES_EX = UCHAR[16];  // units of 500 kbit/s, top bit: basic rate
using NDIS_802_11_KEY_INDEX = ULONG;

enum NDIS_802_11_NETWORK_INFRASTRUCTURE : ULONG {
    Ndis802_11IBSS = 0,
    Ndis802_11Infrastructure = 1,
    Ndis802_11AutoUnknown = 2,
    Ndis802_11InfrastructureMax = 3,
};

enum NDIS_802_11_AUTHENTICATION_MODE : ULONG {
    Ndis802_11AuthModeOpen = 0,
    Ndis802_11AuthModeShared = 1,
    Ndis802_11AuthModeAutoSwitch = 2,
    Ndis802_11AuthModeWPA = 3,
    Ndis802_11AuthModeWPAPSK = 4,
    Ndis802_11AuthModeWPANone = 5,
    Ndis802_11AuthModeWPA2 = 6,
    Ndis802_11AuthModeWPA2PSK = 7,
    Ndis802_11AuthModeMax = 8,
};

enum NDIS_802_11_WEP_STATUS : ULONG {
    Ndis802_11WEPEnabled = 0,
    Ndis802_11Encryption1Enabled = Ndis802_11WEPEnabled,
    Ndis802_11WEPDisabled = 1,
    Ndis802_11EncryptionDisabled = Ndis802_11WEPDisabled,
    Ndis802_11WEPKeyAbsent = 2,
    Ndis802_11Encryption1KeyAbsent = Ndis802_11WEPKeyAbsent,
    Ndis802_11WEPNotSupported = 3,
    Ndis802_11EncryptionNotSupported = Ndis802_11WEPNotSupported,
    Ndis802_11Encryption2Enabled = 4,
    Ndis802_11Encryption2KeyAbsent = 5,
    Ndis802_11Encryption3Enabled = 6,
    Ndis802_11Encryption3KeyAbsent = 7,
};
using NDIS_802_11_ENCRYPTION_STATUS = NDIS_802_11_WEP_STATUS;

enum NDIS_802_11_POWER_MODE : ULONG {
    Ndis802_11PowerModeCAM = 0,
    Ndis802_11PowerModeMAX_PSP = 1,
    Ndis802_11PowerModeFast_PSP = 2,
    Ndis802_11PowerModeMax = 3,
};

enum NDIS_802_11_NETWORK_TYPE : ULONG {
    Ndis802_11FH = 0,
    Ndis802_11DS = 1,
    Ndis802_11OFDM5 = 2,
    Ndis802_11OFDM24 = 3,
    Ndis802_11Automode = 4,
    Ndis802_11NetworkTypeMax = 5,
};

static_assert(sizeof(NDIS_802_11_NETWORK_INFRASTRUCTURE) == 4);
static_assert(sizeof(NDIS_802_11_AUTHENTICATION_MODE) == 4);
static_assert(sizeof(NDIS_802_11_WEP_STATUS) == 4);
static_assert(sizeof(NDIS_802_11_POWER_MODE) == 4);
static_assert(sizeof(NDIS_802_11_NETWORK_TYPE) == 4);

// OID_802_11_SSID: a 32-bit length and 32 bytes, not NUL-terminated.
struct NDIS_802_11_SSID {
    ULONG SsidLength;
    UCHAR Ssid[32];
};
static_assert(sizeof(NDIS_802_11_SSID) == 36);
static_assert(offsetof(NDIS_802_11_SSID, Ssid) == 4);

struct NDIS_802_11_CONFIGURATION_FH {
    ULONG Length;  // 16
    ULONG HopPattern;
    ULONG HopSet;
    ULONG DwellTime;
};
static_assert(sizeof(NDIS_802_11_CONFIGURATION_FH) == 16);

// OID_802_11_CONFIGURATION. DSConfig is the frequency in kHz.
struct NDIS_802_11_CONFIGURATION {
    ULONG Length;  // 32
    ULONG BeaconPeriod;
    ULONG ATIMWindow;
    ULONG DSConfig;
    NDIS_802_11_CONFIGURATION_FH FHConfig;
};
static_assert(sizeof(NDIS_802_11_CONFIGURATION) == 32);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, BeaconPeriod) == 4);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, ATIMWindow) == 8);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, DSConfig) == 12);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, FHConfig) == 16);

// OID_802_11_ADD_WEP: a 12-byte header and KeyLength bytes of key; Length is the whole record.
// Bit 31 of KeyIndex marks the transmit key.
struct NDIS_802_11_WEP {
    ULONG Length;
    ULONG KeyIndex;
    ULONG KeyLength;
    UCHAR KeyMaterial[1];
};
static_assert(offsetof(NDIS_802_11_WEP, KeyIndex) == 4);
static_assert(offsetof(NDIS_802_11_WEP, KeyLength) == 8);
static_assert(offsetof(NDIS_802_11_WEP, KeyMaterial) == 12);
inline constexpr ULONG NDIS_802_11_WEP_HEADER_SIZE = offsetof(NDIS_802_11_WEP, KeyMaterial);
inline constexpr ULONG NDIS_802_11_WEP_TRANSMIT_KEY = 0x80000000;

// One item of OID_802_11_BSSID_LIST. Items are variable: Length is the item's whole size and
// the information elements (IELength bytes) follow the fixed part. Walk a list with
// BssidListReader (bssid_list.h), never by sizeof.
struct NDIS_WLAN_BSSID_EX {
    ULONG Length;
    NDIS_802_11_MAC_ADDRESS MacAddress;
    UCHAR Reserved[2];
    NDIS_802_11_SSID Ssid;
    ULONG Privacy;
    NDIS_802_11_RSSI Rssi;
    NDIS_802_11_NETWORK_TYPE NetworkTypeInUse;
    NDIS_802_11_CONFIGURATION Configuration;
    NDIS_802_11_NETWORK_INFRASTRUCTURE InfrastructureMode;
    NDIS_802_11_RATES_EX SupportedRates;
    ULONG IELength;
    UCHAR IEs[1];
};
static_assert(offsetof(NDIS_WLAN_BSSID_EX, MacAddress) == 4);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Ssid) == 12);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Privacy) == 48);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Rssi) == 52);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, NetworkTypeInUse) == 56);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Configuration) == 60);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Configuration.BeaconPeriod) == 64);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Configuration.ATIMWindow) == 68);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Configuration.DSConfig) == 72);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, InfrastructureMode) == 92);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, SupportedRates) == 96);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, IELength) == 112);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, IEs) == 116);
static_assert(sizeof(NDIS_WLAN_BSSID_EX) == 120);
// The fixed part of an item: every item is at least this long.
inline constexpr ULONG NDIS_WLAN_BSSID_EX_FIXED_SIZE = offsetof(NDIS_WLAN_BSSID_EX, IEs);

// OID_802_11_BSSID_LIST: a count followed by NumberOfItems variable items.
struct NDIS_802_11_BSSID_LIST_EX {
    ULONG NumberOfItems;
    NDIS_WLAN_BSSID_EX Bssid[1];
};
static_assert(offsetof(NDIS_802_11_BSSID_LIST_EX, Bssid) == 4);
// The buffer the programs query the list into.
inline constexpr ULONG BSSID_LIST_BUFFER_SIZE = 19996;

// OID_802_11_NETWORK_TYPES_SUPPORTED, as published (room for one type) ...
struct NDIS_802_11_NETWORK_TYPE_LIST {
    ULONG NumberOfItems;
    NDIS_802_11_NETWORK_TYPE NetworkType[1];
};
static_assert(sizeof(NDIS_802_11_NETWORK_TYPE_LIST) == 8);
static_assert(offsetof(NDIS_802_11_NETWORK_TYPE_LIST, NetworkType) == 4);

// ... and the 24-byte buffer the desktop programs query it into: room for five types.
struct NetworkTypeListBuffer {
    ULONG NumberOfItems;
    NDIS_802_11_NETWORK_TYPE NetworkType[5];
};
static_assert(sizeof(NetworkTypeListBuffer) == 24);
static_assert(offsetof(NetworkTypeListBuffer, NetworkType) == 4);

// OID_802_11_STATISTICS comes in two lengths that the programs ask for. Both start with the
// twelve 64-bit 802.11 MAC counters, which are all the programs read; the names say which
// buffer a caller queries, so the length it passes matches the struct it reads.
//
// The 104-byte form: Length and the twelve counters (what the CE edition queries and clears).
struct NDIS_802_11_STATISTICS_104 {
    ULONG Length;
    LARGE_INTEGER TransmittedFragmentCount;
    LARGE_INTEGER MulticastTransmittedFrameCount;
    LARGE_INTEGER FailedCount;
    LARGE_INTEGER RetryCount;
    LARGE_INTEGER MultipleRetryCount;
    LARGE_INTEGER RTSSuccessCount;
    LARGE_INTEGER RTSFailureCount;
    LARGE_INTEGER ACKFailureCount;
    LARGE_INTEGER FrameDuplicateCount;
    LARGE_INTEGER ReceivedFragmentCount;
    LARGE_INTEGER MulticastReceivedFrameCount;
    LARGE_INTEGER FCSErrorCount;
};
static_assert(sizeof(NDIS_802_11_STATISTICS_104) == 104);
static_assert(offsetof(NDIS_802_11_STATISTICS_104, TransmittedFragmentCount) == 8);
static_assert(offsetof(NDIS_802_11_STATISTICS_104, RTSFailureCount) == 56);
static_assert(offsetof(NDIS_802_11_STATISTICS_104, ACKFailureCount) == 64);
static_assert(offsetof(NDIS_802_11_STATISTICS_104, FCSErrorCount) == 96);

// The 176-byte form the desktop poll cycle queries: the same twelve counters followed by the
// first nine security counters of the published extension (which as a whole is 200 bytes).
struct NDIS_802_11_STATISTICS_176 {
    ULONG Length;
    LARGE_INTEGER TransmittedFragmentCount;
    LARGE_INTEGER MulticastTransmittedFrameCount;
    LARGE_INTEGER FailedCount;
    LARGE_INTEGER RetryCount;
    LARGE_INTEGER MultipleRetryCount;
    LARGE_INTEGER RTSSuccessCount;
    LARGE_INTEGER RTSFailureCount;
    LARGE_INTEGER ACKFailureCount;
    LARGE_INTEGER FrameDuplicateCount;
    LARGE_INTEGER ReceivedFragmentCount;
    LARGE_INTEGER MulticastReceivedFrameCount;
    LARGE_INTEGER FCSErrorCount;
    LARGE_INTEGER TKIPLocalMICFailures;
    LARGE_INTEGER TKIPICVErrorCount;
    LARGE_INTEGER TKIPCounterMeasuresInvoked;
    LARGE_INTEGER TKIPReplays;
    LARGE_INTEGER CCMPFormatErrors;
    LARGE_INTEGER CCMPReplays;
    LARGE_INTEGER CCMPDecryptErrors;
    LARGE_INTEGER FourWayHandshakeFailures;
    LARGE_INTEGER WEPUndecryptableCount;
};
static_assert(sizeof(NDIS_802_11_STATISTICS_176) == 176);
static_assert(offsetof(NDIS_802_11_STATISTICS_176, TransmittedFragmentCount) == 8);
static_assert(offsetof(NDIS_802_11_STATISTICS_176, FCSErrorCount) == 96);
static_assert(offsetof(NDIS_802_11_STATISTICS_176, TKIPLocalMICFailures) == 104);
static_assert(offsetof(NDIS_802_11_STATISTICS_176, WEPUndecryptableCount) == 168);
