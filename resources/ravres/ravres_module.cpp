// The code behind "Ravres.dll": no functions, only resources. LoadLibrary finds the file on the
// emulated drive and hands out this bundle's handle, so LoadString and FindResource work on it.
#include <memory>

#include "win32/module.h"
#include "win32/resource.h"

#ifndef RAVRES_ART_DIRECTORY
#define RAVRES_ART_DIRECTORY "resources/art"
#endif

extern const int ravres_module_registered;
const int ravres_module_registered = [] {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "Ravres.dll";
    bundle->directory = RAVRES_ART_DIRECTORY;
    bundle->strings = {{3, "Wireless LAN utilities for Halvo 802.11a/b/g adapters."}};
    bundle->data = {{"Halvo_BMP", 1, "halvo_bmp1_about.png", {}}};
    win32::RegisterModule({"Ravres.dll", {}, bundle});
    return 1;
}();
