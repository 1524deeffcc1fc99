// The four adapter slots: one per adapter of the maker the utility serves, recognised again by
// its MAC address, created with the tabbed view and never freed before it. An open slot holds
// the adapter handle and a poll thread that keeps the link state and counters current; its
// DesiredSettings are what the user wants for the adapter (Config page, WEP keys, site survey,
// profiles).
//
// Every field is guarded by the slot's own lock. Pages copy the whole state under the lock and
// work on the copy; nobody holds the lock across a request, a sleep or a wait for a thread.
#pragma once

#include <atomic>

#include "win32/ndis_wlan.h"
#include "win32/packet_records.h"
#include "win32/sync.h"
#include "win32/types.h"

class CWinThread;

inline constexpr int AdapterSlotCount = 4;
inline constexpr ULONG TransmitCounterCount = 19;  // rows of the Statistics page's lists
inline constexpr ULONG ReceiveCounterCount = 17;   // the last one stays 0 (computed ratio)
inline constexpr ULONG BssidListBytes = 19996;
inline constexpr ULONG ChannelAvailabilityBytes = 56;
inline constexpr ULONG NetworkTypesSupportedBytes = 24;
inline constexpr LONG RssiNotAssociated = -200;

// What the user wants for the adapter; the profile record carries the same settings.
struct DesiredSettings {
    NDIS_802_11_SSID desiredSsid{3, {'A', 'N', 'Y'}};
    BYTE desiredMode = 1;  // 0 ad hoc, 1 infrastructure, 3 access point
    BYTE desiredPowerMode = 0;
    BYTE desiredRate = 12;    // rate index of the private rate OID
    BYTE desiredChannel = 0;  // channel-table position
    BYTE desiredZone = 0;     // regulatory zone code, kept only while the utility runs
    BYTE desiredTxPower = 0;
    ULONG desiredFragThreshold = 2312;
    ULONG desiredRtsThreshold = 2312;
    BYTE desiredNetworkType = 4;  // NDIS_802_11_NETWORK_TYPE
    ULONG wepStatus = 1;          // 0 WEP enabled, 1 disabled
    ULONG authMode = 0;           // 0 open, 1 shared
    BYTE defaultKeyIndex = 0;     // 0 to 3
    ULONG keySet[4] = {};
    BYTE keySizeChoice[4] = {};
    char keyText[4][128] = {};
};

// Every field of a slot but its lock and thread object: what a page copies.
struct AdapterSlotState {
    ULONG open = 0;                  // 1 while the adapter is open and its poll thread runs
    AdapterInfoRecord boundInfo{};   // from the binding; its name is what is opened
    AdapterInfoRecord openedInfo{};  // from the last opening; finds the registry key
    BYTE macAddress[6] = {};         // identifies the adapter across removals
    LONG handle = -1;                // adapter handle; -1 when closed
    ULONG associated = 0;            // the last poll cycle found a BSSID
    ULONG adapterId = 0;             // private identifier OID; 0 when not known
    ULONG zeroConfigWanted = 1;      // the Config page's check box
    ULONG zeroConfigState = 1;       // what is in force
    BYTE radioSwitch = 2;            // 0: software may switch the radio
    NDIS_802_11_SSID ssid{};
    BYTE bssid[6] = {};
    ULONG infrastructureMode = 0;
    NDIS_802_11_CONFIGURATION configuration{};
    ULONG channel = 0;    // channel-table position; 0 when not associated
    ULONG linkSpeed = 0;  // units of 100 bit/s
    ULONG encryptionStatus = 0;
    ULONG authenticationMode = 0;
    ULONG powerMode = 0;
    ULONG fragThreshold = 0;
    ULONG rtsThreshold = 0;
    ULONG rxAntenna = 0;  // 0xFFFFFFFF: diversity
    ULONG txAntenna = 0;
    LONG rssi = RssiNotAssociated;
    BYTE radioOff = 1;
    BYTE channelAvailability[ChannelAvailabilityBytes] = {};
    ULONG driverVersion = 0;  // major in the high 16 bits, minor in the low
    ULONG driverBuild = 0;
    BYTE networkTypesSupported[NetworkTypesSupportedBytes] = {};
    ULONG networkTypeInUse = 0;
    BYTE linkQuality = 0;  // low byte of the poll cycle's private quality OID; shown nowhere
    ULONG transmitCounters[TransmitCounterCount] = {};
    ULONG receiveCounters[ReceiveCounterCount] = {};
    DesiredSettings desired;
    BYTE bssidList[BssidListBytes] = {};  // NDIS_802_11_BSSID_LIST_EX of the last list query
    ULONG pollCycles = 0;                 // poll cycles completed since the slot was opened
};

struct AdapterSlot {
    AdapterSlotState state;
    CRITICAL_SECTION lock{};
    CWinThread* pollThread = nullptr;  // not deleted automatically; null when none
    int number = 0;                    // 0 to 3, the slot's place in the table
    // Manual-reset event, set whenever the open flag is cleared: the poll thread waits its cycle
    // on it, so a closing slot's thread ends at once and an idle one wakes once per cycle.
    HANDLE closing = nullptr;
    // How long the poll thread waits before each cycle: its 200 sleeps of 1 ms as they last on
    // this system's clock (200 ms where it ticks every millisecond, 3125 ms with 15.625 ms
    // ticks). Set with the table, before any poll thread runs.
    DWORD cycleMilliseconds = 200;

    // The whole state, taken under the lock.
    AdapterSlotState Copy();
};

// Holds a slot's lock for a scope.
class SlotLock {
  public:
    explicit SlotLock(AdapterSlot& slot) : slot(slot) { EnterCriticalSection(&slot.lock); }
    ~SlotLock() { LeaveCriticalSection(&slot.lock); }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

  private:
    AdapterSlot& slot;
};

// The utility's slot table and the globals beside it. CurrentSlot always points into the table,
// so a stale read shows another slot but never freed memory.
extern AdapterSlot AdapterSlots[AdapterSlotCount];
extern std::atomic<AdapterSlot*> CurrentSlot;
extern std::atomic<BYTE> OpenSlotCount;
// Set by a poll thread when the adapter's radio state changed; the Config page watches it.
extern std::atomic<ULONG> RadioStateChanged;
// Set by the Config page and the profile dialog when auto-connect is switched on; the plug
// monitor then reloads every adapter's default profile.
extern std::atomic<ULONG> ReloadDefaultProfileFlag;

// Zeroes the four slots, gives each its lock, number and initial values, makes the first one
// current (the tabbed view's construction).
void InitializeAdapterSlots();
// Deletes the four locks (the end of the tabbed view's destruction).
void DeleteAdapterSlotLocks();
// With the slot's lock held: clears the open flag and wakes the slot's poll thread to end.
void ClearSlotOpenFlag(AdapterSlot& slot);
