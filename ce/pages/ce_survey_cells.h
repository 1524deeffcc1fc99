// The texts of one network's row on the Site Survey page, from an NDIS_WLAN_BSSID_EX entry of the
// adapter's list: the SSID (or "[No SSID]"), the MAC address in lower case, the channel, RSSI,
// privacy, the kind of network, the beacon period, the ATIM window and the supported rates.
#pragma once

#include <array>

#include "afx/core.h"
#include "win32/ndis_wlan.h"

inline constexpr int CeSurveyColumns = 10;

// Column 0 (the row number) is left empty: the grid's fixed column holds it.
std::array<CString, CeSurveyColumns> CeSurveyCells(const NDIS_WLAN_BSSID_EX& entry);
