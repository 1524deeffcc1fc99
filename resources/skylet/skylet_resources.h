// The tray program's resource bundle: its strings, the hidden dialog that is its main window,
// the popup menu with the toolbar whose pictures sit beside the menu's items, its two icons and
// its version block. The program registers it first, so a null module handle means it.
#pragma once

#include <memory>

#include "win32/resource.h"

inline constexpr const char* SkyletModuleName = "Skylet.exe";

std::shared_ptr<win32::ResourceBundle> SkyletResources();
