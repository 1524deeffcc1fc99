// The dialog tables of RavlanCE, one file per part of the program: the shell's (form view, device
// selection, About box) in ravlance_dialogs.cpp, the Status and Statistic pages with the profile
// dialogs in ravlance_status_dialogs.cpp, the Config page with the WEP Config dialog in
// ravlance_config_dialogs.cpp, the Site Survey page with the "Add New..." dialog in
// ravlance_survey_dialogs.cpp.
#pragma once

#include <vector>

#include "resources/dialog_items.h"

namespace ravlance_resources {

using namespace dialog_items;

// A page: a child dialog the form view places inside its tab control.
win32::DialogResource Page(UINT id);

std::vector<win32::DialogResource> StatusAndProfileDialogs();
std::vector<win32::DialogResource> ConfigDialogs();
std::vector<win32::DialogResource> SurveyDialogs();

}  // namespace ravlance_resources
