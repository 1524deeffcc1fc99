// RavlanCE's resource bundle: menu 128 for the command bar, the form view's and the four pages'
// dialogs, the device selection dialog, the About box, the strings, the icon and the About
// picture. The program registers it first, so a null module handle means it.
#pragma once

#include <memory>
#include <vector>

#include "win32/resource.h"

inline constexpr const char* RavlanCeModuleName = "RavlanCE.exe";

std::shared_ptr<win32::ResourceBundle> RavlanCeResources();

namespace ravlance_resources {
std::vector<win32::DialogResource> Dialogs();
std::vector<win32::StringResource> Strings();
}  // namespace ravlance_resources
