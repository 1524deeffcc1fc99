// RavlanCE's dialogs for the Status page (131) and the Statistic page (136); the profile dialog
// (141) and its add dialog (146). Positions are dialog units.
#include "afxcmn.h"
#include "ravlance_dialog_parts.h"
#include "ravlance_ids.h"

namespace ravlance_resources {
namespace {

using win32::DialogResource;

// The grid starts out covering the whole page, 352 by 180, the same size that Page sets.
DialogResource StatusPage() {
    DialogResource dialog = Page(IDD_STATUS_PAGE);
    // The page places the grid over its whole client area when it is sized.
    dialog.items = {Item(IDC_STATUS_GRID, "MFCGridCtrl", "", kStop | WS_BORDER, 0, 0, 352, 180)};
    return dialog;
}

// The two lists sit side by side: Transmit covers 4 to 174 and Receive 178 to 348, which leaves a
// margin of 4 units on a page 352 wide. The buttons below end at the same right edge.
DialogResource StatisticPage() {
    DialogResource dialog = Page(IDD_STATISTIC_PAGE);
    // Both lists share this style so that they look alike: report rows without a header line, with
    // one row selectable at a time. Columns still have to be inserted by code before the rows can
    // show any text.
    constexpr DWORD kReport = kStop | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL;
    dialog.items = {
        Label("Transmit", 4, 2, 60),
        Item(IDC_TRANSMIT_LIST, "SysListView32", "", kReport, 4, 12, 170, 146),
        Label("Receive", 178, 2, 60),
        Item(IDC_RECEIVE_LIST, "SysListView32", "", kReport, 178, 12, 170, 146),
        Item(IDC_STATISTIC_RESET, "BUTTON", "Reset", kStop, 226, 162, 58, 14),
        Item(IDC_STATISTIC_PAUSE, "BUTTON", "Pause", kStop, 290, 162, 58, 14),
        // Two grids the template carries that nothing uses; never shown.
        Item(IDC_STATISTIC_UNUSED_GRID1, "MFCGridCtrl", "", WS_BORDER, 4, 12, 170, 146),
        Item(IDC_STATISTIC_UNUSED_GRID2, "MFCGridCtrl", "", WS_BORDER, 178, 12, 170, 146),
    };
    return dialog;
}

// Sets what the two profile dialogs have in common, so that each one states only its number,
// caption, size and controls. The control list is taken by value and moved into the dialog.
DialogResource Modal(UINT id, const char* caption, short cx, short cy,
                     std::vector<win32::DialogItemResource> items) {
    DialogResource dialog;
    dialog.id = id;
    dialog.caption = caption;
    dialog.style = kModal;
    dialog.cx = cx;
    dialog.cy = cy;
    dialog.items = std::move(items);
    return dialog;
}

// Apply Profile is IDOK and the default button, so Enter triggers it, and Close is IDCANCEL, so
// Esc does the same as that button. Add and Delete have ids of their own, so they do not end the
// dialog by default. The list keeps its selection visible while a button has the focus.
DialogResource ProfileDialog() {
    return Modal(
        IDD_PROFILE_SETTING, "Profile Setting", 260, 150,
        {
            Item(IDC_PROFILE_LIST, "SysListView32", "",
                 kStop | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 7, 7, 246, 96),
            Item(IDC_PROFILE_AUTO_CONNECT, "BUTTON", "Auto Connect with Default Profile",
                 kStop | BS_AUTOCHECKBOX, 7, 108, 160, 10),
            Item(IDC_PROFILE_ADD, "BUTTON", "Add...", kStop, 7, 126, 54, 16),
            Item(IDC_PROFILE_DELETE, "BUTTON", "Delete", kStop, 68, 126, 54, 16),
            Item(IDOK, "BUTTON", "Apply Profile", kStop | BS_DEFPUSHBUTTON, 138, 126, 56, 16),
            Item(IDCANCEL, "BUTTON", "Close", kStop, 199, 126, 54, 16),
        });
}

// The three lists are created without entries, so code has to fill them before the user can
// choose. Their height of 60 includes the dropped part, which is why it overlaps the rows below.
DialogResource ProfileAddDialog() {
    return Modal(
        IDD_PROFILE_ADD, "Add...", 190, 118,
        {
            Item(IDC_PROFILE_ADD_DEFAULT, "BUTTON", "Default", kStop | BS_AUTOCHECKBOX, 7, 7, 60,
                 10),
            Label("SSID:", 7, 24, 60),
            Item(IDC_PROFILE_ADD_SSID, "EDIT", "", kStop | WS_BORDER | ES_AUTOHSCROLL, 70, 22, 113,
                 12),
            Label("Network Type:", 7, 42, 60),
            Item(IDC_PROFILE_ADD_NETWORK_TYPE, "COMBOBOX", "", kDropList, 70, 40, 113, 60),
            Label("Encryption:", 7, 60, 60),
            Item(IDC_PROFILE_ADD_ENCRYPTION, "COMBOBOX", "", kDropList, 70, 58, 113, 60),
            Label("Authentication:", 7, 78, 60),
            Item(IDC_PROFILE_ADD_AUTHENTICATION, "COMBOBOX", "", kDropList, 70, 76, 113, 60),
            Item(IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 70, 97, 54, 14),
            Item(IDCANCEL, "BUTTON", "Cancel", kStop, 129, 97, 54, 14),
        });
}

}  // namespace

// These two pages and two dialogs are returned by value, so the caller may move them into its own
// table.
std::vector<DialogResource> StatusAndProfileDialogs() {
    return {StatusPage(), StatisticPage(), ProfileDialog(), ProfileAddDialog()};
}

}  // namespace ravlance_resources
