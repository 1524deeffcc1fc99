// RavlanCE's dialogs for the Config page (133) and the WEP Config dialog (145).
#include "ravlance_dialog_parts.h"
#include "ravlance_ids.h"

namespace ravlance_resources {

std::vector<win32::DialogResource> ConfigDialogs() {
    return {Page(IDD_CONFIG_PAGE)};
}

}  // namespace ravlance_resources
