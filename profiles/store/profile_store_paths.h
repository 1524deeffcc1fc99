// Where the profile store lives: each entry is one path whose last component is the value name.
// The texts are the utility's strings 57639 and 57641.
#pragma once

inline constexpr const char* ProfileStoreKey = "Software\\Halvo\\Ravlan";
// Followed by the adapter name (without "\Device\"): the name of its default profile.
inline constexpr const char* DefaultProfileDevicePath = "Software\\Halvo\\Ravlan\\Device\\";
inline constexpr const char* AutoConnectPath = "Software\\Halvo\\Ravlan\\AutoConnect";
// With the profile's number: "Software\Halvo\Ravlan\profile0".
inline constexpr const char* ProfilePathFormat = "Software\\Halvo\\Ravlan\\profile%d";
