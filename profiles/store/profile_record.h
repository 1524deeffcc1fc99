// The profile record: a named copy of an adapter's DesiredSettings, stored as 664 bytes in the
// registry, byte for byte the same for the utility and the tray program. The key texts are kept
// transformed with ProfileKeyCipher, keyed from the record's own SSID field.
#pragma once

#include <array>
#include <string>

#include "adapter_slot.h"
#include "win32/types.h"

inline constexpr DWORD ProfileRecordBytes = 664;
using ProfileRecord = std::array<BYTE, ProfileRecordBytes>;

// Field offsets of the record.
namespace profile_offset {
inline constexpr size_t name = 0;   // 64 bytes, NUL-terminated, at most 63 characters
inline constexpr size_t ssid = 64;  // NDIS_802_11_SSID, 36 bytes
inline constexpr size_t mode = 100;
inline constexpr size_t powerMode = 101;
inline constexpr size_t rate = 102;
inline constexpr size_t channel = 103;
inline constexpr size_t txPower = 104;
inline constexpr size_t fragThreshold = 108;
inline constexpr size_t rtsThreshold = 112;
inline constexpr size_t networkType = 116;
inline constexpr size_t wepStatus = 120;
inline constexpr size_t authMode = 124;
inline constexpr size_t defaultKeyIndex = 128;
inline constexpr size_t keySet = 132;         // four 32-bit flags
inline constexpr size_t keySizeChoice = 148;  // four bytes
inline constexpr size_t keyTexts = 152;       // four 128-byte texts, transformed
}  // namespace profile_offset

// The layout the tray program reads byte for byte: each field where the one before it ends.
static_assert(profile_offset::ssid == profile_offset::name + 64);
static_assert(sizeof(NDIS_802_11_SSID) == 36);
static_assert(profile_offset::mode == profile_offset::ssid + sizeof(NDIS_802_11_SSID));
static_assert(profile_offset::powerMode == 101 && profile_offset::rate == 102);
static_assert(profile_offset::channel == 103 && profile_offset::txPower == 104);
static_assert(profile_offset::fragThreshold == profile_offset::txPower + 1 + 3);
static_assert(profile_offset::rtsThreshold == profile_offset::fragThreshold + 4);
static_assert(profile_offset::networkType == profile_offset::rtsThreshold + 4);
static_assert(profile_offset::wepStatus == profile_offset::networkType + 1 + 3);
static_assert(profile_offset::authMode == profile_offset::wepStatus + 4);
static_assert(profile_offset::defaultKeyIndex == profile_offset::authMode + 4);
static_assert(profile_offset::keySet == profile_offset::defaultKeyIndex + 1 + 3);
static_assert(profile_offset::keySizeChoice == profile_offset::keySet + 4 * 4);
static_assert(profile_offset::keyTexts == profile_offset::keySizeChoice + 4);
static_assert(ProfileRecordBytes == profile_offset::keyTexts + 4 * 128);

// RC4 over `length` bytes in place, keyed with the 12 bytes made from the 36-byte SSID field:
// its 32-bit length, its first two SSID bytes, and these six bytes again. The same call stores
// and loads.
void ProfileKeyCipher(const NDIS_802_11_SSID& ssid, BYTE* data, size_t length);

// The longest name the 64-byte field keeps with its terminating zero.
inline constexpr size_t ProfileNameMaxLength = 63;

// The record's name as text (up to its first NUL, at most 63 characters).
std::string ProfileName(const ProfileRecord& record);

// The record of a profile named `name` (cut to its first 63 characters) holding the settings;
// the key texts are transformed, keyed from the SSID stored with them. The unused bytes are 0.
ProfileRecord MakeProfileRecord(const std::string& name, const DesiredSettings& desired);

// Copies the record into the slot's DesiredSettings under its lock; desiredZone and every other
// field stay. Nothing is sent to the adapter.
void LoadProfileIntoSlot(AdapterSlot& slot, const ProfileRecord& record);
