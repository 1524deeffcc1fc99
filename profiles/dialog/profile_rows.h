// What the profile list shows: its header and the six texts of one stored profile's row.
#pragma once

#include <array>
#include <string>

#include "profile_record.h"

inline constexpr int ProfileColumnCount = 6;
using ProfileRowTexts = std::array<std::string, ProfileColumnCount>;

// "Profile Name", "Default", "    SSID    ", ... exactly, spaces included.
const ProfileRowTexts& ProfileHeaderTexts();
// The row of a stored record: name, the Default mark when the name is the adapter's default
// name, SSID, operation mode, authentication, encryption.
ProfileRowTexts ProfileRowTextsOf(const ProfileRecord& record, const std::string& defaultName);
