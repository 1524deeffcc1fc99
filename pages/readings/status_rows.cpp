// The Status page's rows. Numbered texts come from the program's string table, as the page shows
// them.
#include <cstdio>
#include <iterator>
#include <string>

#include "afxwin.h"
#include "channel_table.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "ravlan_ids.h"
#include "status_rows.h"

// A label belongs to the value with the same index in StatusValues, so a row that is moved, added
// or removed here has to change there too, along with StatusRowCount. With fewer labels than the
// count, the last pointers would be null.
const char* const StatusLabels[StatusRowCount] = {
    "State",
    "SSID",
    "BSSID",
    "Operation Mode",
    "Channel",
    "Maximum Link Speed",
    "Current Data Rate",
    "Encryption Mode",
    "Authentication Mode",
    "Network Type",
    "Power Save Mode",
    "Fragment Threshold",
    "RTS Threshold",
    "Local MAC Address",
    "RX Antenna Selection",
    "Tx Antenna Selection",
    "Device ID",
};

namespace {

// Compared with the desired mode, not with the mode the adapter reports: it opens the rows without
// an association and switches rows 0, 1 and 3 to their access point texts.
constexpr BYTE kAccessPointMode = 3;
constexpr ULONG kDiversity = 0xFFFFFFFF;

// A text longer than 255 characters is cut to fit the buffer. An id without a string leaves the
// zeroed buffer as it is, so the caller gets an empty text.
std::string ResourceString(UINT id) {
    char text[256] = {};
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}

// The SSID's bytes as text: at most 32, and no further than a NUL would let a list cell show.
std::string SsidText(const NDIS_802_11_SSID& ssid) {
    const ULONG length = ssid.SsidLength < 32 ? ssid.SsidLength : 32;
    std::string text(reinterpret_cast<const char*>(ssid.Ssid), length);
    // Without a NUL, find gives npos and substr keeps the whole text. With the bytes "ab", NUL,
    // "cd" and a length of 5, the result is "ab".
    return text.substr(0, text.find('\0'));
}

std::string Printed(const char* format, long value) {
    char text[32] = {};
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "%d" of a 32-bit value, as the page prints the unsigned fields.
long AsInt(ULONG value) {
    // The step through the 32-bit LONG sets the sign: 0xFFFFFFFF prints as -1 even where long has
    // 64 bits.
    return static_cast<long>(static_cast<LONG>(value));
}

std::string OperationMode(ULONG infrastructureMode) {
    static const char* const names[] = {"Ad hoc", "Infrastructure", "Auto/Unknown", "Unknown"};
    // The bound test comes before the lookup. Mode 3 gives "Unknown", while 4 and above give an
    // empty cell.
    return infrastructureMode < std::size(names) ? names[infrastructureMode] : "";
}

std::string MaximumLinkSpeed(ULONG linkSpeed) {
    // Units of 100 bit/s, in the order of strings 1008 to 1019.
    static const ULONG speeds[] = {10000,  20000,  55000,  110000, 60000,  90000,
                                   120000, 180000, 240000, 360000, 480000, 540000};
    // The match is exact and its position is the offset into the strings: 110000 stands at index 3
    // and gives IDS_RATE_FIRST + 3. The speeds are not in rising order (60000 follows 110000), so
    // sorting the table would pair them with the wrong texts.
    for (UINT i = 0; i < std::size(speeds); ++i) {
        if (speeds[i] == linkSpeed) {
            return ResourceString(IDS_RATE_FIRST + i);
        }
    }
    return "Unknown Link Speed";
}

std::string CurrentDataRate(BYTE rate, ULONG adapterId) {
    // The 11b adapter knows the four DSSS rates and "Auto" at 4; the others twelve and 12.
    const UINT rateCount = adapterId == AdapterId11b ? 4 : 12;
    UINT id = IDS_UNKNOWN_RATE;
    // Rate 4 shows how the adapter matters: on the 11b adapter it equals rateCount and gives the
    // auto text, on another it is the fifth rate, IDS_RATE_FIRST + 4. Rate 5 on the 11b adapter
    // passes both tests and keeps the unknown text.
    if (rate < rateCount) {
        id = IDS_RATE_FIRST + rate;
    } else if (rate == rateCount) {
        id = IDS_AUTO_RATE;
    }
    return ResourceString(id) + " selection";
}

std::string EncryptionMode(ULONG status) {
    static const char* const names[] = {"WEP Enabled",       "WEP Disabled",  "WEP Key Absent",
                                        "WEP Not Supported", "TKIP Enable",   "TKIP Key Absent",
                                        "AES Enable",        "AES Key Absent"};
    return status < std::size(names) ? names[status] : "Unknown Encryption Status";
}

std::string AuthenticationMode(ULONG mode) {
    static const char* const names[] = {"Open Mode", "Shared Mode",  "Auto Switch Mode",
                                        "WPA Mode",  "WPA-PSK Mode", "WPA-None Mode"};
    return mode < std::size(names) ? names[mode] : "Unknown Authentication Mode";
}

std::string NetworkType(ULONG type) {
    switch (type) {
        case 1:
            return ResourceString(IDS_NETWORK_11B);
        case 2:
            return ResourceString(IDS_NETWORK_11A);
        case 3:
            return ResourceString(IDS_NETWORK_11G);
        case 4:
            return ResourceString(IDS_NETWORK_AUTO);
        default:
            return "";
    }
}

std::string PowerSaveMode(ULONG mode) {
    static const char* const names[] = {"CAM Mode", "MAX Mode", "FAST Mode"};
    return mode < std::size(names) ? names[mode] : "Unknown Power Mode";
}

std::string Antenna(ULONG antenna) {
    // Diversity is tested first, since AsInt would turn its value into -1.
    return antenna == kDiversity ? "Diversity" : Printed("%ld", AsInt(antenna));
}

std::string DeviceId(ULONG adapterId) {
    // The upper 16 bits are shown in at least four hex digits: 0x00AB0000 gives "00AB". Zero is
    // caught beforehand, or it would read "0000".
    return adapterId == 0 ? "Unknown Device" : Printed("%04lX", static_cast<long>(adapterId >> 16));
}

}  // namespace

// An open slot that is to run as an access point counts as linked even when nothing is associated.
bool ShowsLinkRows(const AdapterSlotState& slot) {
    return slot.open != 0 && (slot.associated != 0 || slot.desired.desiredMode == kAccessPointMode);
}

StatusRows StatusRowsOf(const AdapterSlotState& slot) {
    if (ShowsLinkRows(slot)) {
        return StatusValues(slot);
    }
    StatusRows rows;
    rows.values[0] = slot.open == 0 ? "Device doesn't insert" : "Disconnect";
    // The filler is a single space, not an empty string, so rows 1 to 16 differ from a value that
    // came out empty, such as an unlisted network type.
    for (int row = 1; row < StatusRowCount; ++row) {
        rows.values[row] = " ";
    }
    return rows;
}

// Does not test the slot itself: for an open slot with neither link nor access point mode, row 0
// would still say "Associated with". StatusRowsOf asks ShowsLinkRows first, and a direct caller
// has to do the same.
StatusRows StatusValues(const AdapterSlotState& slot) {
    const bool accessPoint = slot.desired.desiredMode == kAccessPointMode;
    StatusRows rows;
    std::string* value = rows.values;
    value[0] = accessPoint ? "Operating in AP mode." : "Associated with " + SsidText(slot.ssid);
    // As an access point the page shows the SSID from the desired settings; otherwise it shows the
    // one held in the slot's own state.
    value[1] = SsidText(accessPoint ? slot.desired.desiredSsid : slot.ssid);
    value[2] = FormatMacAddress(slot.bssid);
    value[3] = accessPoint ? "AP Mode" : OperationMode(slot.infrastructureMode);
    value[4] = ChannelNameFromPosition(slot.channel);
    value[5] = MaximumLinkSpeed(slot.linkSpeed);
    // This row shows the desired rate, an index read on the adapter's own scale, and not a
    // measured speed. Row 5 above takes the link speed from the slot.
    value[6] = CurrentDataRate(slot.desired.desiredRate, slot.adapterId);
    value[7] = EncryptionMode(slot.encryptionStatus);
    value[8] = AuthenticationMode(slot.authenticationMode);
    value[9] = NetworkType(slot.networkTypeInUse);
    value[10] = PowerSaveMode(slot.powerMode);
    value[11] = Printed("%ld bytes", AsInt(slot.fragThreshold));
    value[12] = Printed("%ld bytes", AsInt(slot.rtsThreshold));
    value[13] = FormatMacAddress(slot.macAddress);
    value[14] = Antenna(slot.rxAntenna);
    value[15] = Antenna(slot.txAntenna);
    value[16] = DeviceId(slot.adapterId);
    return rows;
}
