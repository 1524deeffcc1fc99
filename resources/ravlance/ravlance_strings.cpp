// RavlanCE's string table. Texts are exact, spaces included.
#include "ravlance_ids.h"
#include "ravlance_resources.h"

namespace ravlance_resources {

std::vector<win32::StringResource> Strings() {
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
    };
}

}  // namespace ravlance_resources
