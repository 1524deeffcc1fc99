// Ravlan's string table. Texts are exact, spaces included: the pages and the shell show them as
// they are and compare some of them.
#include "ravlan_ids.h"
#include "ravlan_resources.h"

namespace ravlan_resources {

// The rate texts are numbered from IDS_RATE_FIRST, not sorted by speed: 1, 2, 5.5 and 11 Mbps come
// first, then 6 to 54. So 1008 + 3 is "11 Mbps", 1008 + 4 is "6 Mbps" and 1008 + 11 = 1019 is "54
// Mbps". Reordering them would change what a number means.
std::vector<win32::StringResource> Strings() {
    // The document string is seven fields parted by newlines, which the framework picks by
    // position; the empty second one counts, so no newline may be dropped. The device path ends in
    // a backslash because the adapter name is appended directly. The radio texts keep their
    // trailing spaces, and the ON text equals the starting caption of the Config page's radio
    // button.
    return {
        {IDS_DOCUMENT,
         "ControlSet\n\nContro\nContro Files (*.pro)\n.pro\nControlSet.Document\nContro Document"},
        {IDS_SKYLET_PROGRAM, "Skylet.exe"},
        {IDS_SKYLET_TITLE, "Skylet"},
        {IDS_WLAN_SERVICE, "WLANSVC"},
        {IDS_RADIO_TOOLTIP, "Turn ON/OF Radio"},
        {IDS_CHANNEL_DEFAULT, "Default"},
        {IDS_AUTO_RATE, "Auto Rate"},
        {IDS_RATE_FIRST + 0, "1 Mbps"},
        {IDS_RATE_FIRST + 1, "2 Mbps"},
        {IDS_RATE_FIRST + 2, "5.5 Mbps"},
        {IDS_RATE_FIRST + 3, "11 Mbps"},
        {IDS_RATE_FIRST + 4, "6 Mbps"},
        {IDS_RATE_FIRST + 5, "9 Mbps"},
        {IDS_RATE_FIRST + 6, "12 Mbps"},
        {IDS_RATE_FIRST + 7, "18 Mbps"},
        {IDS_RATE_FIRST + 8, "24 Mbps"},
        {IDS_RATE_FIRST + 9, "36 Mbps"},
        {IDS_RATE_FIRST + 10, "48 Mbps"},
        {IDS_RATE_FIRST + 11, "54 Mbps"},
        {IDS_RADIO_ON, "Radio is ON    "},
        {IDS_RADIO_OFF, "Radio is OFF    "},
        {IDS_NETWORK_AUTO, "Auto"},
        {IDS_NETWORK_11B, "802.11b only"},
        {IDS_NETWORK_11G, "802.11g"},
        {IDS_NETWORK_11A, "802.11a"},
        {IDS_VERSION_BLOCK, "\\StringFileInfo\\040904b0\\"},
        {IDS_UNKNOWN_RATE, "Unknown Data Rate"},
        {IDS_DEVICE_PROFILE_PATH, "Software\\Halvo\\Ravlan\\Device\\"},
        {IDS_AUTO_CONNECT_PATH, "Software\\Halvo\\Ravlan\\AutoConnect"},
        {IDS_SSID_ANY_REFUSED, "SSID \"ANY\" is not allowed, please choice another SSID!"},
        {IDS_SELECT_PROFILE, "You must select a profile in Profile List!"},
        {IDS_DEFAULT_PROFILE_FIRST, "You must select a profile as Default Profile first!"},
        {IDS_PROFILE_EXISTED, "The profile existed, overwrite it?"},
        {IDS_APP_TITLE, "Halvo Ravlan"},
        {IDS_WEP_KEY_HELP,
         "64-bit WEP keys: Enter 5 characters or 10 hexadecimal digits(0-9, a-f, A-F).\r\n"
         "128-bit WEP keys: Enter 13 characters or 26 hexadecimal digits(0-9, a-f, A-F).\r\n"
         "256-bit WEP keys: Enter 29 characters or 58 hexadecimal digits(0-9, a-f, A-F)."},
    };
}

}  // namespace ravlan_resources
