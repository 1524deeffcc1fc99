// The profile dialog (191) and the profile name dialog (192). Positions are dialog units.
#include "afxwin.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"

namespace ravlan_resources {
namespace {

using win32::DialogItemResource;
using win32::DialogResource;

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kStop = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kOwnerDrawn = kStop | BS_OWNERDRAW;
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

DialogItemResource Item(int id, const char* className, const char* text, DWORD style, short x,
                        short y, short cx, short cy) {
    return {id, className, text, style, 0, x, y, cx, cy, {}};
}

DialogResource ProfileDialog() {
    DialogResource dialog;
    dialog.id = IDD_PROFILE;
    dialog.caption = "Profile";
    dialog.style = kModal;
    dialog.cx = 330;
    dialog.cy = 196;
    dialog.items = {
        Item(IDC_STATIC, "BUTTON", "Profile List", kShown | BS_GROUPBOX, 7, 5, 316, 140),
        Item(IDC_PROFILE_GRID, "MFCGridCtrl", "", kStop | WS_BORDER, 13, 16, 304, 123),
        Item(IDC_PROFILE_AUTO_CONNECT, "BUTTON", "Auto Connect with Default Profile",
             kStop | BS_AUTOCHECKBOX, 9, 152, 150, 10),
        // Never shown and never used.
        Item(IDC_STATIC, "STATIC", "Profile Select :", 0, 170, 152, 55, 8),
        Item(IDC_PROFILE_SELECT, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 228,
             150, 95, 60),
        Item(IDC_PROFILE_ADD, "BUTTON", "Add", kOwnerDrawn, 7, 170, 70, 18),
        Item(IDC_PROFILE_DELETE, "BUTTON", "Delete", kOwnerDrawn, 88, 170, 70, 18),
        Item(IDC_PROFILE_DELETE_ALL, "BUTTON", "Delete All", kStop, 169, 170, 70, 18),
        Item(IDOK, "BUTTON", "Apply Profile", kOwnerDrawn, 253, 170, 70, 18),
    };
    return dialog;
}

DialogResource ProfileNameDialog() {
    DialogResource dialog;
    dialog.id = IDD_PROFILE_NAME;
    dialog.caption = "Profile Name";
    dialog.style = kModal;
    dialog.cx = 186;
    dialog.cy = 52;
    dialog.items = {
        Item(IDC_PROFILE_NAME, "EDIT", "", kStop | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 172, 12),
        Item(IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 40, 28, 50, 14),
        Item(IDCANCEL, "BUTTON", "Cancel", kStop, 96, 28, 50, 14),
    };
    return dialog;
}

}  // namespace

std::vector<DialogResource> ProfileDialogs() {
    return {ProfileDialog(), ProfileNameDialog()};
}

}  // namespace ravlan_resources
