// The About box (dialog 100): the versions on the left, the text and picture of the maker's
// resource library, the web address, and OK. The picture is drawn by the dialog into the pixel
// rectangle (240, 20)-(332, 138), so the template keeps that area free.
#include "afxwin.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"

namespace ravlan_resources {

win32::DialogResource AboutDialog() {
    constexpr DWORD kShown = WS_VISIBLE;
    win32::DialogResource dialog;
    dialog.id = IDD_ABOUTBOX;
    dialog.caption = "About Ravlan";
    dialog.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.cx = 230;
    dialog.cy = 112;
    dialog.items = {
        {IDC_STATIC, "STATIC", "Halvo Ravlan", kShown, 0, 7, 7, 140, 8, {}},
        {IDC_STATIC, "STATIC", "Utility Version :", kShown, 0, 7, 24, 60, 8, {}},
        {IDC_ABOUT_UTILITY_VERSION, "STATIC", "", kShown, 0, 70, 24, 80, 8, {}},
        {IDC_STATIC, "STATIC", "Driver Version :", kShown, 0, 7, 36, 60, 8, {}},
        {IDC_ABOUT_DRIVER_VERSION, "STATIC", "", kShown, 0, 70, 36, 80, 8, {}},
        {IDC_ABOUT_LIBRARY_TEXT, "STATIC", "", kShown, 0, 7, 50, 145, 24, {}},
        {IDC_ABOUT_HYPERLINK, "STATIC", "", kShown | SS_NOTIFY, 0, 7, 78, 145, 8, {}},
        {IDOK, "BUTTON", "OK", kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 93, 50, 14, {}},
    };
    return dialog;
}

}  // namespace ravlan_resources
