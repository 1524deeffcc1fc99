// RavlanCE's profile store as the shell uses it: the auto-connect switch and default profile read
// at start-up, and the per-adapter profile saved and loaded when the device changes. The store's
// full behaviour (its sections and values, the profile dialog) is built on these calls.
#pragma once

#include "win32/types.h"

// One network profile while it is edited or applied.
struct CeProfileEntry {
    BOOL isDefault;
    WCHAR ssid[33];  // at most 32 characters
    BYTE operationMode;
    ULONG encryptionStatus;
    ULONG authenticationMode;
};

// "PROFILE_DEFAULT_USED" of section "PROFILE_MANAGER": the auto-connect switch.
BOOL ReadAutoConnectFlag();
// The profile "PROFILE_DEFAULT" names, or the defaults without one: empty SSID,
// infrastructure, encryption none, open authentication.
void ReadDefaultProfileEntry(CeProfileEntry* entry);
// Slot n's settings to and from its per-adapter profile.
BOOL SaveAdapterProfile(int slotNumber);
BOOL LoadAdapterProfile(int slotNumber);
