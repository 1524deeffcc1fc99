// Ravlan's resource bundle: the menu, accelerators, dialogs, strings, pictures and version block
// the utility's code addresses by the numbers of ravlan_ids.h. The program registers it first
// (win32::RegisterResourceBundle), so a null module handle means it.
#pragma once

#include <memory>

#include "win32/resource.h"

// The module's file name, as GetFileVersionInfo and the About box look it up.
inline constexpr const char* RavlanModuleName = "Ravlan.exe";

std::shared_ptr<win32::ResourceBundle> RavlanResources();

namespace ravlan_resources {
// The pieces of the bundle, one source file each.
std::vector<win32::DialogResource> FormAndPageDialogs();
win32::DialogResource WepKeyDialog();
std::vector<win32::StringResource> Strings();
// The profile dialog (191) and the profile name dialog (192).
std::vector<win32::DialogResource> ProfileDialogs();
win32::DialogResource AboutDialog();
}  // namespace ravlan_resources
