// The Config page's run-time lists and their choices, apart from the controls: which network
// types the mode allows, which rates the network type has, which channels the adapter may use,
// and how a desired value that the list does not hold is corrected.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

struct ListEntry {
    UINT textId = 0;  // string resource of the entry's text; 0 when `text` is the text
    std::string text;
    ULONG value = 0;
};

// Radio index (0 Ad Hoc, 1 Infrastructure, 2 Access Point) to desiredMode and back.
inline constexpr BYTE RadioModeTable[3] = {0, 1, 3};
inline constexpr int ModeRadioTable[4] = {0, 1, 1, 2};
// The radio index of a mode; a damaged profile's mode above 3 is shown as infrastructure.
int RadioIndexOfMode(BYTE mode);

// Ad hoc and access point run 802.11b only; infrastructure offers "Auto" and the types of the
// supported-types list (NDIS_802_11_NETWORK_TYPE_LIST: count, then up to five 32-bit entries).
std::vector<ListEntry> NetworkTypeEntries(int radioIndex, const BYTE (&supported)[24]);

// The rates of the network type; "Auto Rate" is 4 on the 802.11b-only adapter, 12 elsewhere.
std::vector<ListEntry> RateEntries(BYTE networkType, ULONG adapterId);
// The position to select for `desiredRate`: out of the list's value range means the last entry.
int ChooseRatePosition(const std::vector<ListEntry>& entries, ULONG desiredRate);

// "Default" (0) and each usable channel-table position the network type allows.
std::vector<ListEntry> ChannelEntries(BYTE networkType, const BYTE (&availability)[56]);
// The position to select for `desiredChannel`: out of the real channels' range means "Default".
int ChooseChannelPosition(const std::vector<ListEntry>& entries, ULONG desiredChannel);
