/*
 * Assembles the program's resource bundle from the string and dialog tables, the command bar menu
 * built here and a list of image files looked up by kind and number.
 */
#include "ravlance_resources.h"

#include "afxwin.h"
#include "ravlance_ids.h"
#include "win32/resource_menu.h"

#ifndef RAVLANCE_ART_DIRECTORY
// Used only when the build does not define the folder; being relative, it depends on the working
// directory.
#define RAVLANCE_ART_DIRECTORY "resources/art"
#endif

namespace {

// The top entries are popups with id 0; the command ids sit on the entries inside them.
win32::MenuResource CommandBarMenu() {
    win32::MenuResource menu;
    menu.id = IDR_MAINFRAME;
    menu.items = {
        {"&Profile", 0, MF_POPUP, {{"Profile Setting...", ID_PROFILE_SETTING, 0, {}}}},
        {"&Setup", 0, MF_POPUP, {{"Select WLAN Card...", ID_SELECT_CARD, 0, {}}}},
        {"&Help", 0, MF_POPUP, {{"&About RavlanCE...", ID_APP_ABOUT, 0, {}}}},
    };
    return menu;
}

}  // namespace

std::shared_ptr<win32::ResourceBundle> RavlanCeResources() {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = RavlanCeModuleName;
    bundle->directory = RAVLANCE_ART_DIRECTORY;
    bundle->strings = ravlance_resources::Strings();
    bundle->dialogs = ravlance_resources::Dialogs();
    bundle->menus = {CommandBarMenu()};
    bundle->images = {
        {win32::ImageKind::Icon, IDR_MAINFRAME, "icon128_ravlance_32.png"},
        {win32::ImageKind::Bitmap, IDB_ABOUT, "bitmap135_ce_about.png"},
        {win32::ImageKind::Icon, IDI_STATISTIC_PAUSE, "icon177_pause_32.png"},
        {win32::ImageKind::Icon, IDI_STATISTIC_RESUME, "icon178_resume_32.png"},
    };
    return bundle;
}
