/*
 * Turns a raw BSSID list into rows of text. SurveyRowsOf walks the list with a BssidListReader and
 * hands one item at a time to SurveyRowOf, which formats its fields into cells 1 to 9 in the order
 * of the titles. Nothing is kept between calls, so the caller's buffer has to stay unchanged only
 * while the walk runs.
 */
#include "survey_rows.h"

#include <algorithm>
#include <cstdio>

#include "channel_table.h"
#include "network_texts.h"
#include "win32/bssid_list.h"

const char* const SurveyColumnTitles[SurveyColumnCount] = {
    "",        "        SSID      ",   "  MAC Address  ", " Ch.", "RSSI",
    "Privacy", "           BSS      ", "Bcn Period",      "ATIM", "    Supported Rates       ",
};

namespace {

std::string Decimal(LONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

}  // namespace

// Built from a length, so NUL bytes inside the SSID stay in the string; a caller that passes
// c_str() on shows the text up to the first one.
std::string SurveySsidText(const NDIS_802_11_SSID& ssid) {
    const ULONG length = ssid.SsidLength < 32 ? ssid.SsidLength : 32;
    return std::string(reinterpret_cast<const char*>(ssid.Ssid), length);
}

SurveyRow SurveyRowOf(const NDIS_WLAN_BSSID_EX& item) {
    SurveyRow row;
    // Cell 0 stays empty, since the grid numbers its own rows.
    row.cells[1] = SurveySsidText(item.Ssid);
    char mac[24];
    const BYTE* m = item.MacAddress;
    std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    row.cells[2] = mac;
    row.cells[3] = ChannelNameFromFrequency(item.Configuration.DSConfig);
    row.cells[4] = Decimal(item.Rssi);
    row.cells[5] = PrivacyText(item.Privacy);
    row.cells[6] = NetworkKindText(item.InfrastructureMode);
    row.cells[7] = Decimal(static_cast<LONG>(item.Configuration.BeaconPeriod));
    row.cells[8] = Decimal(static_cast<LONG>(item.Configuration.ATIMWindow));
    row.cells[9] = SupportedRatesText(item.SupportedRates);
    return row;
}

std::vector<SurveyRow> SurveyRowsOf(std::span<const BYTE> list, size_t maxRows) {
    std::vector<SurveyRow> rows;
    BssidListReader reader(list);
    NDIS_WLAN_BSSID_EX item{};
    // The limit is tested before Next, so a maxRows of 0 reads no item and a full result does not
    // advance the reader.
    while (rows.size() < maxRows && reader.Next(item)) {
        rows.push_back(SurveyRowOf(item));
    }
    return rows;
}
