#include "ce_survey_cells.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "afx/wide_string.h"
#include "channel_table.h"

namespace {

CString Decimal(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

const char* KindOfNetwork(ULONG mode) {
    switch (mode) {
        case 0:
            return "AdHoc";
        case 1:
            return "Infrastructure";
        case 2:
            return "Auto Mode";
        default:
            return "Unknown";
    }
}

}  // namespace

CString CeSupportedRatesText(const BYTE rates[16]) {
    static constexpr BYTE kRates[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
    static const char* const kNames[] = {"1M ",  "2M ",  "5.5M ", "11M ", "6M ",  "9M ",
                                         "12M ", "18M ", "24M ",  "36M ", "48M ", "54M "};
    CString text;
    for (int i = 0; i < 16; ++i) {
        const BYTE* found = std::find(std::begin(kRates), std::end(kRates), rates[i] & 0x7F);
        if (found == std::end(kRates)) {
            break;
        }
        text += kNames[found - std::begin(kRates)];
    }
    return text;
}

std::array<CString, CeSurveyColumns> CeSurveyCells(const NDIS_WLAN_BSSID_EX& entry) {
    std::array<CString, CeSurveyColumns> cells;
    // An adapter's length is not trusted past the 32 bytes an SSID holds.
    const int length = static_cast<int>(std::min<ULONG>(entry.Ssid.SsidLength, 32));
    cells[1] = length == 0 ? CString("[No SSID]")
                           : static_cast<CString>(afx::WidenBytes(entry.Ssid.Ssid, length));
    const BYTE* mac = entry.MacAddress;
    char address[24];
    std::snprintf(address, sizeof address, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    cells[2] = address;
    cells[3] = ChannelNameFromFrequency(entry.Configuration.DSConfig).c_str();
    cells[4] = Decimal(entry.Rssi);
    cells[5] = entry.Privacy == 0 ? "NO" : entry.Privacy == 1 ? "YES" : "Unknown";
    cells[6] = KindOfNetwork(static_cast<ULONG>(entry.InfrastructureMode));
    cells[7] = Decimal(static_cast<long>(entry.Configuration.BeaconPeriod));
    cells[8] = Decimal(static_cast<long>(entry.Configuration.ATIMWindow));
    cells[9] = CeSupportedRatesText(entry.SupportedRates);
    return cells;
}
