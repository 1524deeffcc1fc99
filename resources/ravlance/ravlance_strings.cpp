// RavlanCE's string table. Texts are exact, spaces included.
#include "ravlance_ids.h"
#include "ravlance_resources.h"

namespace ravlance_resources {

// The first entry is the framework's document string: seven fields separated by line breaks, read
// by position. Here the second, fourth and fifth are empty, so dropping a seemingly spare line
// break would shift the document type names into the wrong fields. The entry numbered
// ID_SELECT_CARD shares the command's number, which is how the framework finds the prompt for a
// menu command. The Winsock text holds %lu, so it must be formatted with one unsigned long
// argument.
std::vector<win32::StringResource> Strings() {
    // The lengths in the WEP help follow from the 24 bits that WEP adds to each key itself: 5
    // characters are 40 bits and make 64, 13 are 104 and make 128, and 29 are 232 and make 256. A
    // hex digit holds 4 bits, so each length needs twice as many digits as characters. The three
    // help lines are adjacent literals that join into one string.
    return {
        {IDR_MAINFRAME, "RavlanCE\n\nRavlanCE\n\n\nRavlanCE.Document\nRavlanCE Document"},
        {ID_SELECT_CARD, "Display a wireless LAN card list"},
        {IDS_ERROR_CAPTION, "RavlanCE Error"},
        {IDS_WINSOCK_FAILED, "Failed to load Window Socket Dll %lu"},
        {IDS_SELECTION_CAPTION, "Selection Card Error"},
        {IDS_TOO_MANY_DEVICES, "Too many devices!"},
        // The Site Survey page and its "Add New..." dialog, as written (misspellings included).
        {IDS_SURVEY_NO_SSID_SELECTED, "No SSID is selected."},
        {IDS_SURVEY_POST_FAILED, "Post message to apply failed!"},
        {IDS_ADD_NEW_SSID_EMPTY, "SSID is empty!"},
        {IDS_ADD_NEW_SSID_CAPTION, "SSID Error"},
        {IDS_ADD_NEW_KEY_INVALID, "WEP key is Invaild!"},
        {IDS_ADD_NEW_KEY_CAPTION, "WEP Key Error"},
        // The Config page and the WEP Config dialog, as they were worded.
        {IDS_CE_QUERY_ZONE_FAILED, "Query Zone code failed!"},
        {IDS_CE_QUERY_TYPE_FAILED, "Query 802.11 type failed!"},
        {IDS_CE_QUERY_MODE_FAILED, "Query 802.11 mode failed!"},
        {IDS_CE_QUERY_CHANNELS_FAILED, "Query channel table failed!"},
        {IDS_CE_RESET_AUTHENTICATION_FAILED, "Reset authentication type failed!"},
        {IDS_CE_RESET_ENCRYPTION_FAILED, "Reset encrypteion type failed!"},
        {IDS_CE_SET_ZONE_FAILED, "Set Zone code failed!"},
        {IDS_CE_SSID_ANY_NOT_ALLOWED, "SSID \"ANY\" is not allowed, please choice another SSID!"},
        {IDS_CE_SET_MODE_FAILED, "Set 802.11 mode failed!"},
        {IDS_CE_SET_IBSS_FAILED, "Set IBSS mode failed!"},
        {IDS_CE_SET_IBSS_CHANNEL_FAILED, "Set channel of IBSS mode failed!"},
        {IDS_CE_SET_INFRASTRUCTURE_FAILED, "Set infrastructure BSS mode failed!"},
        {IDS_CE_SET_AP_FAILED, "Set AP mode failed!"},
        {IDS_CE_SET_AP_CHANNEL_FAILED, "Set channel of AP mode failed!"},
        {IDS_CE_SET_RATE_FAILED, "Set data rate failed!"},
        {IDS_CE_SET_POWER_SAVE_FAILED, "Set power save mode failed!"},
        {IDS_CE_SET_RTS_FAILED, "Set RTS threshold failed!"},
        {IDS_CE_SET_FRAGMENT_FAILED, "Set fragment threshold failed!"},
        {IDS_CE_SET_SSID_FAILED, "Set SSID failed!"},
        {IDS_CE_SET_AUTHENTICATION_FAILED, "Set authentication type failed!"},
        {IDS_CE_SET_ENCRYPTION_FAILED, "Set encrypteion type failed!"},
        {IDS_CE_SET_KEY_FAILED, "Set encryption key failed!"},
        {IDS_CE_RADIO_ON, "Radio is ON    "},
        {IDS_CE_RADIO_OFF, "Radio is OFF    "},
        {IDS_CE_WEP_HELP,
         "64-bit WEP keys: Enter 5 characters or 10 hex digits (0-9, a-f, A-F)\n"
         "128-bit WEP keys: Enter 13 characters or 26 hex digits (0-9, a-f, A-F)\n"
         "256-bit WEP keys: Enter 29 characters or 58 hex digits (0-9, a-f, A-F)"},
        {IDS_CE_WEP_KEY_INVALID, "There are invailed characters in WEP key!"},
        {IDS_CE_WEP_KEY_ERROR_CAPTION, "WEP Key Error"},
        // End of the Config page's block.
    };
}

}  // namespace ravlance_resources
