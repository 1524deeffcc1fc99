// The Site Survey's columns for the networks of a BSSID list: the titles as stored and each
// network's cells as the grid shows them. ravctl's `scan` prints the same columns from the same
// code.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "network_texts.h"  // SupportedRatesText, for the pages and ravctl
#include "win32/ndis_wlan.h"
#include "win32/types.h"

// Column 0 holds the grid's row numbers; 1 to 9 a network's cells.
inline constexpr int SurveyColumnCount = 10;

// Column titles as stored, spaces included (they set the grid's widths); column 0's is empty.
extern const char* const SurveyColumnTitles[SurveyColumnCount];

// The text of each column 1 to 9 of a network's row.
struct SurveyRow {
    std::string cells[SurveyColumnCount];
};
// The SSID cell: SsidLength bytes, at most 32.
std::string SurveySsidText(const NDIS_802_11_SSID& ssid);
SurveyRow SurveyRowOf(const NDIS_WLAN_BSSID_EX& item);
// The rows of a list's networks in the list's order, at most `maxRows`. The walk follows each
// item's Length and stops where an item would reach past the buffer or is shorter than an item's
// fixed part (a Length of 0 would show one network on every row).
std::vector<SurveyRow> SurveyRowsOf(std::span<const BYTE> list, size_t maxRows);
