/*
 * Gathers the strings and dialogs built by the ravlan_resources functions into one bundle and adds
 * the menu, accelerators, picture list and version block. Each call builds a new bundle and keeps
 * no state here. Every kind of resource has its own list, so one number can serve several: 132 is
 * a dialog, a bitmap and a string.
 */
#include "ravlan_resources.h"

#include "afxwin.h"
#include "ravlan_ids.h"
#include "resources/suite_version.h"
#include "win32/resource_menu.h"

#ifndef RAVLAN_ART_DIRECTORY
#define RAVLAN_ART_DIRECTORY "resources/art"
#endif

namespace {

// The frame's menu: the profile dialog as a top-level command, the framework's status-bar toggle,
// the tray program's launcher and the About box.
win32::MenuResource FrameMenu() {
    // A popup entry carries no command of its own, only 0 and its children; ID_PROFILE sits
    // directly on the bar and acts at once.
    win32::MenuResource menu;
    menu.id = IDR_MAINFRAME;
    menu.items = {
        {"&Profile", ID_PROFILE, 0, {}},
        {"&View", 0, MF_POPUP, {{"&Status Bar", ID_VIEW_STATUS_BAR, 0, {}}}},
        {"&Option", 0, MF_POPUP, {{"Launch Skylet", ID_LAUNCH_SKYLET, 0, {}}}},
        {"&Help", 0, MF_POPUP, {{"&About Ravlan...", ID_APP_ABOUT, 0, {}}}},
    };
    return menu;
}

}  // namespace

std::shared_ptr<win32::ResourceBundle> RavlanResources() {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = RavlanModuleName;
    bundle->directory = RAVLAN_ART_DIRECTORY;
    bundle->strings = ravlan_resources::Strings();
    bundle->dialogs = ravlan_resources::FormAndPageDialogs();
    // The returned vector lives until the loop ends, so its dialogs can be moved out.
    for (win32::DialogResource& dialog : ravlan_resources::ProfileDialogs()) {
        bundle->dialogs.push_back(std::move(dialog));
    }
    bundle->dialogs.push_back(ravlan_resources::WepKeyDialog());
    bundle->dialogs.push_back(ravlan_resources::AboutDialog());
    bundle->menus = {FrameMenu()};
    // FVIRTKEY makes 'P' a key code rather than a character, so Ctrl+P works whatever the state of
    // Caps Lock.
    bundle->accelerators = {
        {IDR_MAINFRAME, {{FVIRTKEY | FCONTROL, static_cast<WORD>('P'), ID_PROFILE}}}};
    bundle->images = {
        {win32::ImageKind::Bitmap, IDB_DEVICES_LARGE, "bitmap132_devices32.png"},
        {win32::ImageKind::Bitmap, IDB_DEVICES_SMALL, "bitmap133_devices16.png"},
        {win32::ImageKind::Bitmap, IDB_BUTTON_FACE, "bitmap184_button.png"},
        {win32::ImageKind::Icon, IDI_RADIO_ON, "icon188_radio_on_32.png"},
        {win32::ImageKind::Icon, IDI_RADIO_OFF, "icon181_radio_off_32.png"},
        {win32::ImageKind::Cursor, IDCUR_HAND, "cursor152_hand.png"},
    };
    bundle->version = SuiteVersion("Ravlan", RavlanModuleName);
    return bundle;
}
