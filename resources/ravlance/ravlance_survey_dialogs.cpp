// RavlanCE's dialogs for the Site Survey page (134) and the "Add New..." dialog (144).
#include "ravlance_dialog_parts.h"
#include "ravlance_ids.h"

namespace ravlance_resources {

std::vector<win32::DialogResource> SurveyDialogs() {
    return {Page(IDD_SITE_SURVEY_PAGE)};
}

}  // namespace ravlance_resources
