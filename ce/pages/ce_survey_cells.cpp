/*
 * Formats one scan entry into strings that own their text, so a row stays valid after the
 * adapter's list is released; the array index is the grid column.
 */
#include "ce_survey_cells.h"

#include <algorithm>
#include <cstdio>

#include "afx/wide_string.h"
#include "channel_table.h"
#include "network_texts.h"

namespace {

CString Decimal(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

}  // namespace

std::array<CString, CeSurveyColumns> CeSurveyCells(const NDIS_WLAN_BSSID_EX& entry) {
    std::array<CString, CeSurveyColumns> cells;
    // An adapter's length is not trusted past the 32 bytes an SSID holds.
    const int length = static_cast<int>(std::min<ULONG>(entry.Ssid.SsidLength, 32));
    // A zero length, as a network hiding its name may report, gets the placeholder. The cast gives
    // both branches the type CString.
    cells[1] = length == 0 ? CString("[No SSID]")
                           : static_cast<CString>(afx::WidenBytes(entry.Ssid.Ssid, length));
    const BYTE* mac = entry.MacAddress;
    char address[24];
    // Bytes are separated by hyphens here, unlike the colons on the Status page; the 17 characters
    // and terminator fit in 24.
    std::snprintf(address, sizeof address, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    cells[2] = address;
    cells[3] = ChannelNameFromFrequency(entry.Configuration.DSConfig).c_str();
    cells[4] = Decimal(entry.Rssi);
    cells[5] = PrivacyText(entry.Privacy);
    cells[6] = NetworkKindText(static_cast<ULONG>(entry.InfrastructureMode));
    cells[7] = Decimal(static_cast<long>(entry.Configuration.BeaconPeriod));
    cells[8] = Decimal(static_cast<long>(entry.Configuration.ATIMWindow));
    cells[9] = SupportedRatesText(entry.SupportedRates).c_str();
    return cells;
}
