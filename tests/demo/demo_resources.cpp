/*
 * Builds the templates of the main dialog and its note dialog in memory, where a program would
 * otherwise link a compiled resource script. Each row gives a control's id, window class, text,
 * styles, position and size, and the strings a combo box starts with. The caller registers the
 * returned bundle before it creates a dialog, since the dialog classes find their template by id.
 */
#include "demo/demo_resources.h"

#include "afxcmn.h"
#include "afxwin.h"

namespace demo {

std::shared_ptr<win32::ResourceBundle> DemoResources() {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "demo_dialog.exe";
    win32::DialogResource dialog;
    dialog.id = IDD_DEMO;
    dialog.caption = "Demonstration";
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    dialog.cx = 320;
    dialog.cy = 230;
    // For controls the Tab key stops at. Labels go without it, and so does the second radio
    // button, which the arrow keys reach within its group.
    constexpr DWORD kStop = WS_TABSTOP | WS_VISIBLE;
    // The order of rows matters. The spin control follows the channel edit because UDS_AUTOBUDDY
    // pairs it with the control just before it. WS_GROUP on Infrastructure starts the radio group
    // and WS_GROUP on the rate combo ends it, so `mode` counts only 0 and 1. Mnemonics must stay
    // distinct: "A&pply" and "R&eset..." use P and E because "&Ad hoc" and "&Radio on" hold A and
    // R.
    dialog.items = {
        {IDC_STATIC, "STATIC", "Name:", WS_VISIBLE, 0, 7, 9, 40, 8, {}},
        {IDC_NAME, "EDIT", "", kStop | ES_AUTOHSCROLL, 0, 50, 7, 90, 12, {}},
        {IDC_STATIC, "STATIC", "Channel:", WS_VISIBLE, 0, 7, 25, 40, 8, {}},
        {IDC_CHANNEL, "EDIT", "", kStop | ES_NUMBER, 0, 50, 23, 30, 12, {}},
        {IDC_CHANNEL_SPIN,
         "msctls_updown32",
         "",
         WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY,
         0,
         80,
         23,
         10,
         12,
         {}},
        {IDC_STATIC, "STATIC", "Key:", WS_VISIBLE, 0, 7, 41, 40, 8, {}},
        {IDC_KEY, "EDIT", "", kStop | ES_PASSWORD | ES_AUTOHSCROLL, 0, 50, 39, 90, 12, {}},
        {IDC_RADIO_ON, "BUTTON", "&Radio on", kStop | BS_AUTOCHECKBOX, 0, 7, 56, 80, 10, {}},
        {IDC_STATIC, "BUTTON", "Mode", WS_VISIBLE | BS_GROUPBOX, 0, 7, 70, 133, 40, {}},
        {IDC_INFRASTRUCTURE,
         "BUTTON",
         "&Infrastructure",
         kStop | WS_GROUP | BS_AUTORADIOBUTTON,
         0,
         14,
         82,
         110,
         10,
         {}},
        {IDC_AD_HOC, "BUTTON", "&Ad hoc", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 14, 95, 110, 10, {}},
        {IDC_RATE,
         "COMBOBOX",
         "",
         kStop | WS_GROUP | CBS_DROPDOWNLIST,
         0,
         7,
         116,
         80,
         60,
         {"1 Mbps", "2 Mbps", "5.5 Mbps", "11 Mbps"}},
        {IDC_SSID, "COMBOBOX", "", kStop | CBS_DROPDOWN, 0, 92, 116, 48, 60, {"home", "office"}},
        {IDC_NETWORKS,
         "SysListView32",
         "",
         kStop | LVS_REPORT | LVS_SINGLESEL,
         0,
         150,
         7,
         163,
         60,
         {}},
        {IDC_TABS, "SysTabControl32", "", kStop, 0, 150, 72, 163, 14, {}},
        {IDC_PAGE, "STATIC", "Page: Status", WS_VISIBLE, 0, 150, 90, 163, 8, {}},
        {IDC_SIGNAL, "msctls_progress32", "", WS_VISIBLE, 0, 150, 102, 163, 8, {}},
        {IDC_LOGO, "BUTTON", "Logo", kStop | BS_OWNERDRAW, 0, 150, 114, 40, 14, {}},
        {IDC_APPLY, "BUTTON", "A&pply", kStop, 0, 7, 140, 50, 14, {}},
        {IDC_RESET, "BUTTON", "R&eset...", kStop, 0, 62, 140, 50, 14, {}},
        {IDC_DETAILS, "BUTTON", "&Details...", kStop, 0, 117, 140, 50, 14, {}},
        {IDC_STATUS, "STATIC", "Ready", WS_VISIBLE, 0, 7, 160, 306, 8, {}},
        {IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 0, 208, 208, 50, 14, {}},
        {IDCANCEL, "BUTTON", "Cancel", kStop, 0, 263, 208, 50, 14, {}},
    };
    win32::DialogResource details;
    details.id = IDD_DETAILS;
    details.caption = "Details";
    details.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    details.cx = 160;
    details.cy = 60;
    // IDOK and IDCANCEL are handled by CDialog itself, so these buttons close the dialog without
    // message map entries.
    details.items = {
        {IDC_STATIC, "STATIC", "Note:", WS_VISIBLE, 0, 7, 9, 30, 8, {}},
        {IDC_NOTE, "EDIT", "", kStop | ES_AUTOHSCROLL, 0, 40, 7, 110, 12, {}},
        {IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 0, 45, 40, 50, 14, {}},
        {IDCANCEL, "BUTTON", "Cancel", kStop, 0, 100, 40, 50, 14, {}},
    };
    bundle->dialogs = {dialog, details};
    return bundle;
}

}  // namespace demo
