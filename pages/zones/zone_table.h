// The regulatory zones by their one-byte code, as the Config page offers them.
#pragma once

#include <array>
#include <string>

#include "win32/types.h"

inline constexpr size_t ZoneCount = 117;
// Each name in a fixed, NUL-padded field of 24 bytes.
extern const std::array<std::array<char, 24>, ZoneCount> ZoneTable;

// The zone's name for a code below 117, else "Unknown".
std::string ZoneName(ULONG code);

// The Config page's zone list: codes 0, 1, 2 and 16 to 116 (the reserved codes and "ALLBAND"
// are not offered), by list position.
inline constexpr size_t ZoneListCount = 104;
BYTE ZoneCodeFromListPosition(size_t position);
