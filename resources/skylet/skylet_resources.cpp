/*
 * Builds the tray program's resources in memory, as one bundle that code can look up by number.
 * Strings, TrayDialog and PopupMenu each return their part by value, and SkyletResources joins
 * these with the toolbar, the images and the version block. The parts are tied together by shared
 * ids, so a command number has to agree between the menu and the toolbar. Nothing is cached: each
 * call makes a new bundle.
 */
#include "skylet_resources.h"

#include "afxwin.h"
#include "resources/suite_version.h"
#include "skylet_ids.h"
#include "win32/resource_menu.h"

#ifndef SKYLET_ART_DIRECTORY
// A relative default, used when the build does not define the directory itself.
#define SKYLET_ART_DIRECTORY "resources/art"
#endif

namespace {

std::vector<win32::StringResource> Strings() {
    // The device path ends in a backslash, ready for a subkey name to be appended; the
    // auto-connect path does not.
    return {
        {IDS_TRAY_TITLE, "Skylet"},
        {IDS_RUN_VALUE_NAME, "Skylet"},
        {IDS_RUN_VALUE_DATA, "Skylet.exe"},
        {IDS_LAUNCH_RAVLAN, "Ravlan.exe"},
        {IDS_TRAY_TIP, "Double click to launch Ravlan"},
        {IDS_DEVICE_PROFILE_PATH, "Software\\Halvo\\Ravlan\\Device\\"},
        {IDS_AUTO_CONNECT_PATH, "Software\\Halvo\\Ravlan\\AutoConnect"},
        {IDS_ANY_SSID, "ANY"},
    };
}

// The main window is never shown: it owns the icon, the menu and the monitor thread.
win32::DialogResource TrayDialog() {
    win32::DialogResource dialog;
    dialog.id = IDD_TRAY_WINDOW;
    // WS_VISIBLE is left out, so the style itself does not show the window.
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.exStyle = WS_EX_APPWINDOW;
    dialog.cx = 157;
    dialog.cy = 89;
    return dialog;
}

win32::MenuResource PopupMenu() {
    win32::MenuResource menu;
    menu.id = IDR_TRAY_MENU;
    // The single top-level item is only a holder with id 0. The commands lie one level down, in
    // its submenu.
    menu.items = {{"Popup Menu",
                   0,
                   MF_POPUP,
                   {
                       {"&Launch Ravlan", ID_LAUNCH_RAVLAN, 0, {}},
                       {"&Hide Tray Icon", ID_HIDE_TRAY_ICON, 0, {}},
                       {"", 0, MF_SEPARATOR, {}},
                       {"&Exit", ID_TRAY_EXIT, 0, {}},
                       {"E&xit and do not Launch at Start Up", ID_EXIT_NO_STARTUP, 0, {}},
                       {"&Start Tray Icon at Start Up", ID_START_AT_STARTUP, 0, {}},
                   }}};
    return menu;
}

}  // namespace

std::shared_ptr<win32::ResourceBundle> SkyletResources() {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = SkyletModuleName;
    bundle->directory = SKYLET_ART_DIRECTORY;
    bundle->strings = Strings();
    bundle->dialogs = {TrayDialog()};
    bundle->menus = {PopupMenu()};
    // The same five commands as in the popup menu and in the same order, without the separator.
    bundle->toolbars = {{IDR_TRAY_TOOLBAR,
                         24,
                         16,
                         {ID_LAUNCH_RAVLAN, ID_HIDE_TRAY_ICON, ID_TRAY_EXIT, ID_EXIT_NO_STARTUP,
                          ID_START_AT_STARTUP}}};
    bundle->images = {
        {win32::ImageKind::Bitmap, IDR_TRAY_TOOLBAR, "bitmap115_toolbar.png"},
        {win32::ImageKind::Icon, IDI_TRAY_NOT_ASSOCIATED, "icon120_skylet_32.png"},
        {win32::ImageKind::Icon, IDI_TRAY_ASSOCIATED, "icon121_skylet_associated_32.png"},
    };
    bundle->version = SuiteVersion("Skylet", SkyletModuleName);
    return bundle;
}
