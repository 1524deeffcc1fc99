// RavlanCE's dialogs for the Status page (131) and the Statistic page (136); the profile dialog
// (141) and its add dialog (146).
#include "ravlance_dialog_parts.h"
#include "ravlance_ids.h"

namespace ravlance_resources {

std::vector<win32::DialogResource> StatusAndProfileDialogs() {
    return {Page(IDD_STATUS_PAGE), Page(IDD_STATISTIC_PAGE)};
}

}  // namespace ravlance_resources
