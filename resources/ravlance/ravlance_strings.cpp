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
    };
}

}  // namespace ravlance_resources
