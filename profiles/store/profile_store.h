// The profile store under HKLM "Software\Halvo\Ravlan": the records "profile0",
// "profile1", ... (dense: readers stop at the first missing number) and, per adapter, the name of
// its default profile under "Device".
#pragma once

#include <optional>
#include <string>

#include "profile_record.h"

// Whether the value profile<n> exists, whatever it holds: the walks stop at the first missing one.
bool ProfileExists(int number);
// Profile number n; nothing when the value is missing or not a whole record.
std::optional<ProfileRecord> ReadProfileRecord(int number);
// The number of the first profile named `name` (byte for byte), or -1.
int FindProfileByName(const std::string& name);
// The default profile's name of the adapter (the adapter-name field of its information record,
// without "\Device\"); empty when none.
std::string ReadDefaultProfileName(const char* adapterName);
// The number of the adapter's default profile, or -1 when it names none or no profile has its name.
int FindDefaultProfile(const char* adapterName);
// 1 when the AutoConnect value exists and its low byte is 1, else 0.
int ReadAutoConnect();

// The writing side. Each creates the key when it is missing; false when the registry refuses.
bool WriteProfileRecord(int number, const ProfileRecord& record);
bool DeleteProfileRecord(int number);
// Sets the adapter's default profile name (bare or with "\Device\"); the empty text clears it.
bool WriteDefaultProfileName(const char* adapterName, const std::string& name);
// AutoConnect as REG_DWORD 0 or 1.
bool WriteAutoConnect(int on);

// Loads the adapter's default profile, if the store names one, into the slot's DesiredSettings.
// Nothing when the slot is not open, its handle is -1, or no profile matches.
void LoadDefaultProfile(AdapterSlot& slot);
