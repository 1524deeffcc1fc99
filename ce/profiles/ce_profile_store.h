// RavlanCE's profile store: the application profile of the class library (under
// HKEY_CURRENT_USER, key Software, registry key, application, section). Section
// "PROFILE_MANAGER" holds the count of network profiles, the default one and the auto-connect
// switch; "PROFILE%d" one network profile each; "CURR_USED%d" the per-adapter profile of slot 0 to
// 3, its WEP key texts protected by the user's data protection. Every read falls back to its
// default, and values that cannot be true (a negative count, a default beyond the list, a key size
// its text does not have) are read as their defaults, so nothing stored can make the program index
// outside its slots and lists.
#pragma once

#include "win32/types.h"

class CWinApp;

// One network profile while it is edited or applied.
struct CeProfileEntry {
    BOOL isDefault;
    WCHAR ssid[33];  // at most 32 characters
    BYTE operationMode;
    ULONG encryptionStatus;
    ULONG authenticationMode;
};

class CeProfileStore {
  public:
    // The store of `app` (the running program's when null); without an application or a
    // registry key every read gives its default and every write fails.
    explicit CeProfileStore(CWinApp* app = nullptr);

    // "PROFILE_COUNT", limited to the profile sections actually stored from "PROFILE0" on:
    // a count that says more than is there lists only what is there, a negative one nothing.
    int ProfileCount();
    BOOL WriteProfileCount(int count);
    // "PROFILE_DEFAULT": -1 unless it names one of the `count` profiles.
    int DefaultIndex(int count);
    // Written only when it is below `count` (-1, none, always is).
    BOOL WriteDefaultIndex(int index, int count);
    // "PROFILE_DEFAULT_USED": "Auto Connect with Default Profile".
    BOOL AutoConnect();
    BOOL WriteAutoConnect(BOOL on);

    // Section "PROFILE%d" of n, each value with its default (all defaults for n below 0); the
    // entry is never marked default.
    void ReadProfileEntry(int number, CeProfileEntry* entry);
    BOOL WriteProfileEntry(int number, const CeProfileEntry& entry);

    // Slot n's settings to and from section "CURR_USED%d" of n (slot 0 to 3).
    BOOL SaveAdapterProfile(int slotNumber);
    BOOL LoadAdapterProfile(int slotNumber);

  private:
    // The section's key, opened to read or created to write; null when there is none.
    HKEY OpenSection(const char* section, bool create) const;
    bool SectionExists(const char* section) const;
    BOOL WriteKeyText(const char* section, const char* value, const WCHAR* text);
    void ReadKeyText(const char* section, const char* value, WCHAR (&text)[128]);

    CWinApp* app;
};

struct CeAdapterSlot;
class CStringW;

// The entry's SSID := at most the first 32 characters of `text`.
void SetProfileSsid(CeProfileEntry* entry, const CStringW& text);

// A profile's network settings (SSID, operation mode, encryption, authentication) into the slot;
// the slot's keys, power-save mode and channel stay as they are.
void CopyProfileEntryToSlot(const CeProfileEntry& entry, CeAdapterSlot* slot);
// The same four settings of the slot as a profile, not marked default.
void ProfileEntryFromSlot(const CeAdapterSlot& slot, CeProfileEntry* entry);

// The store of the running program, as the shell calls it.
BOOL ReadAutoConnectFlag();
// The profile "PROFILE_DEFAULT" names, or the defaults without one: empty SSID,
// infrastructure, encryption none, open authentication.
void ReadDefaultProfileEntry(CeProfileEntry* entry);
BOOL SaveAdapterProfile(int slotNumber);
BOOL LoadAdapterProfile(int slotNumber);
