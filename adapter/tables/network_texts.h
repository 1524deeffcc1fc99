// How both editions' Site Survey pages name a network's rates, its kind and its privacy.
#pragma once

#include <string>

#include "win32/types.h"

// "1M 2M 5.5M 11M ": each rate byte without its basic-rate bit, up to the first one that is not
// a rate of 802.11a/b/g.
std::string SupportedRatesText(const BYTE rates[16]);
// "AdHoc", "Infrastructure", "Auto Mode" or "Unknown" for an NDIS infrastructure mode.
const char* NetworkKindText(ULONG infrastructureMode);
// "NO", "YES" or "Unknown" for a BSSID entry's Privacy.
const char* PrivacyText(ULONG privacy);
