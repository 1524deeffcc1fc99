/*
 * Turns the last query and the slot's own data into the value column of the Status page.
 * CeStatusValues chooses between three outcomes, which are a missing device, a present but
 * unconnected one, and a full listing, and fills the rows by index. Rows it leaves alone stay
 * empty strings, which blank whatever the grid showed there before. The helpers above it are pure
 * formatting and table lookups, so the result depends only on the arguments and these tables.
 */
#include "ce_status_values.h"

#include <cstdio>

#include "afx/wide_string.h"
#include "ce_adapter_names.h"
#include "channel_table.h"

namespace {

constexpr BYTE kAccessPointMode = 3;

std::string Narrow(const WCHAR* text) {
    return CString(CStringW(text)).str();
}

std::string SsidText(const NDIS_802_11_SSID& ssid) {
    // The SSID bytes carry no terminator, so the length alone ends the text. Capping it at 32
    // keeps a larger reported length from reading past the array.
    const int length = static_cast<int>(ssid.SsidLength > 32 ? 32 : ssid.SsidLength);
    return CString(afx::WidenBytes(ssid.Ssid, length)).str();
}

std::string MacText(const BYTE* mac) {
    // Six pairs of digits, five colons and the terminator make exactly 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

std::string LinkSpeedText(ULONG speed) {
    // Speeds are in units of 100 bit/s and must match exactly: 55000 is 5.5 Mbit/s and gives "5.5M
    // bps", while 55001 gives the unknown text.
    static constexpr struct {
        ULONG speed;
        const char* text;
    } kSpeeds[] = {{10000, "1M "},   {20000, "2M "},   {55000, "5.5M "}, {110000, "11M "},
                   {60000, "6M "},   {90000, "9M "},   {120000, "12M "}, {180000, "18M "},
                   {240000, "24M "}, {360000, "36M "}, {480000, "48M "}, {540000, "54M "}};
    for (const auto& entry : kSpeeds) {
        if (entry.speed == speed) {
            return std::string(entry.text) + "bps";
        }
    }
    return "Unknown Link Speed";
}

// N is deduced from the table, so the bound follows its size: with four infrastructure modes,
// value 3 is the last one looked up and 4 yields the fallback.
template <size_t N>
const char* Named(ULONG value, const char* const (&names)[N], const char* otherwise) {
    return value < N ? names[value] : otherwise;
}

// In this table and the two below, the position is the numeric value the adapter reports, so
// entries may not be reordered; encryption status 4, for example, reads "TKIP Enable".
constexpr const char* kInfrastructureModes[] = {"Ad hoc Mode", "Infrastructure Mode",
                                                "Auto Unknown Mode", "Unknown Mode"};
constexpr const char* kEncryptionStates[] = {
    "WEP Enabled", "WEP Disabled",    "WEP Key Absent", "WEP Not Supported",
    "TKIP Enable", "TKIP Key Absent", "AES Enable",     "AES Key Absent"};
constexpr const char* kAuthenticationModes[] = {"Open Mode", "Shared Mode",  "Auto Switch Mode",
                                                "WPA Mode",  "WPA-PSK Mode", "WPA-None Mode"};

}  // namespace

// The order is tied to the fixed indexes in CeStatusValues: moving a label, such as "Local MAC
// Address" at 9, means changing the index there too.
const std::array<const char*, CeStatusRowCount> CeStatusLabels = {"Device Description",
                                                                  "State",
                                                                  "SSID",
                                                                  "BSSID",
                                                                  "Network Type",
                                                                  "Channel",
                                                                  "Current Link Speed",
                                                                  "Encryption Mode",
                                                                  "Authentication Mode",
                                                                  "Local MAC Address",
                                                                  "DHCP Client",
                                                                  "IP Address",
                                                                  "Subnet Mask",
                                                                  "Signal Strength",
                                                                  "Linking Quality"};

CeStatusRows CeStatusValues(const CeStatusQuery& query, const CeAdapterSlot& slot,
                            BOOL winsockReady) {
    CeStatusRows rows;
    if (!slot.present) {
        rows[1] = "The device is not inserted yet";
        return rows;
    }
    rows[0] = DeviceDescriptionText(slot.adapterId);
    const bool accessPoint = slot.operationMode == kAccessPointMode;
    // A station needs an association for the full listing; an access point gets it regardless of
    // the associated flag.
    if (!query.associated && !accessPoint) {
        rows[1] = "The device is not connected";
        rows[9] = MacText(slot.macAddress);
        return rows;
    }
    // An access point shows the SSID configured in its slot, because query.ssid is only refreshed
    // after the adapter has answered a BSSID query.
    const std::string ssid = SsidText(accessPoint ? slot.desiredSsid : query.ssid);
    if (accessPoint) {
        rows[1] = "The device is operated in AP mode";
    } else {
        // An association without an IP address yet reads "Associated with office" for the SSID
        // "office"; once an address is found it becomes "Connected with office".
        rows[1] = (query.ip.hasAddress ? "Connected with " : "Associated with ") + ssid;
    }
    rows[2] = ssid;
    rows[3] = MacText(query.bssid);
    rows[4] = accessPoint ? "AP Mode"
                          : Named(query.infrastructureMode, kInfrastructureModes, "Unknown Mode");
    rows[5] = ChannelNameFromFrequency(query.configuration.DSConfig);
    rows[6] = LinkSpeedText(query.linkSpeed);
    rows[7] = Named(query.encryptionStatus, kEncryptionStates, "Unknown Encryption Status");
    rows[8] = Named(query.authenticationMode, kAuthenticationModes, "Unknown Authentication Mode");
    rows[9] = MacText(slot.macAddress);
    rows[10] = query.ip.dhcpEnabled ? "Enable" : "Disable";
    rows[11] = Narrow(ShownIpAddress(winsockReady, query.ip));
    rows[12] = Narrow(ShownSubnetMask(winsockReady, query.ip));
    char number[32];
    std::snprintf(number, sizeof number, "%d dBm", static_cast<int>(query.rssi));
    rows[13] = number;
    // The buffer can be reused because rows[13] already holds its own copy. The doubled percent
    // sign prints one, so 87 becomes "87%".
    std::snprintf(number, sizeof number, "%d%%", query.linkQuality);
    rows[14] = number;
    return rows;
}
