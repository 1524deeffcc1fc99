// The tray monitor's record of one adapter. It is not the utility's adapter slot: the tray keeps
// only what it needs to open the adapter and make it follow a profile, and its desired settings
// are laid out as bytes 64 to 663 of the stored profile record, so a profile is taken over by
// copying those 600 bytes.
#pragma once

#include <cstddef>

#include "win32/ndis_wlan.h"
#include "win32/packet_records.h"
#include "win32/sync.h"
#include "win32/types.h"

#include "ferrox.h"

// Bytes 64 to 663 of a profile record: what the adapter is to follow.
struct TrayDesiredSettings {
    NDIS_802_11_SSID desiredSsid{3, {'A', 'N', 'Y'}};  // string 18: join any network
    BYTE operationMode = 1;                            // 0 ad hoc, 1 infrastructure, 3 access point
    BYTE powerMode = 0;                                // NDIS_802_11_POWER_MODE
    BYTE rateIndex = 12;                               // 0xFF110621's scale; 12 automatic
    BYTE channelPosition = 0;  // 1-based channel-table position; 0 leaves the channel alone
    BYTE txPower = 0;          // kept with the profile, never sent by the tray
    BYTE reserved1[3] = {};
    ULONG fragmentationThreshold = 2312;
    ULONG rtsThreshold = 2312;
    BYTE networkType = 4;  // NDIS_802_11_NETWORK_TYPE; 4 automatic
    BYTE reserved2[3] = {};
    ULONG wepStatus = 1;           // 1 disabled
    ULONG authenticationMode = 0;  // 0 open
    BYTE transmitKeyIndex = 0;
    BYTE reserved3[3] = {};
    ULONG keyPresent[4] = {};
    BYTE keySizeChoice[4] = {};  // the profile dialog's, never read by the tray
    char keyTexts[4][128] = {};
};
static_assert(sizeof(TrayDesiredSettings) == 600);
static_assert(offsetof(TrayDesiredSettings, operationMode) == 100 - 64);
static_assert(offsetof(TrayDesiredSettings, fragmentationThreshold) == 108 - 64);
static_assert(offsetof(TrayDesiredSettings, networkType) == 116 - 64);
static_assert(offsetof(TrayDesiredSettings, wepStatus) == 120 - 64);
static_assert(offsetof(TrayDesiredSettings, transmitKeyIndex) == 128 - 64);
static_assert(offsetof(TrayDesiredSettings, keyPresent) == 132 - 64);
static_assert(offsetof(TrayDesiredSettings, keyTexts) == 152 - 64);

inline constexpr size_t TrayDesiredSettingsOffset = 64;  // where they sit in a profile record

struct TraySlot {
    TraySlot() { InitializeCriticalSection(&lock); }
    ~TraySlot() { DeleteCriticalSection(&lock); }
    TraySlot(const TraySlot&) = delete;
    TraySlot& operator=(const TraySlot&) = delete;

    ULONG open = 0;                    // 1 while the handle is open
    AdapterInfoRecord registryInfo{};  // replaced on every pass by the adapter in this position
    BYTE macAddress[6] = {};
    CRITICAL_SECTION lock{};  // guards open, handle, adapterId and desired
    W32N_HANDLE handle = W32N_INVALID_HANDLE;
    TrayDesiredSettings desired;
    ULONG adapterId = 0;
};

// Holds a tray slot's lock for a scope.
class TraySlotLock {
  public:
    explicit TraySlotLock(TraySlot& slot) : slot(slot) { EnterCriticalSection(&slot.lock); }
    ~TraySlotLock() { LeaveCriticalSection(&slot.lock); }
    TraySlotLock(const TraySlotLock&) = delete;
    TraySlotLock& operator=(const TraySlotLock&) = delete;

  private:
    TraySlot& slot;
};
