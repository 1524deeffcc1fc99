// The profile dialog (191) and the profile name dialog (192). Positions are dialog units.
#include "afxwin.h"
#include "ravlan_dialog_items.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"

namespace ravlan_resources {
namespace {

using win32::DialogResource;

// The counterpart of a page: a window of its own with caption and close box, whose size each
// caller chooses.
DialogResource Modal(UINT id, const char* caption, short cx, short cy,
                     std::vector<win32::DialogItemResource> items) {
    DialogResource dialog;
    dialog.id = id;
    dialog.caption = caption;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.cx = cx;
    dialog.cy = cy;
    dialog.items = std::move(items);
    return dialog;
}

// The frame and the last button both end at 323, which leaves the same 7 units at the right as at
// the left. "Delete All" lacks BS_OWNERDRAW, so the system paints it and no WM_DRAWITEM comes for
// it, unlike the other three buttons.
DialogResource ProfileDialog() {
    return Modal(IDD_PROFILE, "Profile", 330, 196,
                 {
                     Group("Profile List", 7, 5, 316, 140),
                     Item(IDC_PROFILE_GRID, "MFCGridCtrl", "", kStop | WS_BORDER, 13, 16, 304, 123),
                     Item(IDC_PROFILE_AUTO_CONNECT, "BUTTON", "Auto Connect with Default Profile",
                          kStop | BS_AUTOCHECKBOX, 9, 152, 150, 10),
                     // Never shown and never used.
                     Label("Profile Select :", 170, 152, 55, IDC_STATIC, 0),
                     Item(IDC_PROFILE_SELECT, "COMBOBOX", "",
                          WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 228, 150, 95, 60),
                     Item(IDC_PROFILE_ADD, "BUTTON", "Add", kOwnerDrawn, 7, 170, 70, 18),
                     Item(IDC_PROFILE_DELETE, "BUTTON", "Delete", kOwnerDrawn, 88, 170, 70, 18),
                     Item(IDC_PROFILE_DELETE_ALL, "BUTTON", "Delete All", kStop, 169, 170, 70, 18),
                     Item(IDOK, "BUTTON", "Apply Profile", kOwnerDrawn, 253, 170, 70, 18),
                 });
}

// The edit is the first tab stop and so gets the focus when the dialog opens. Enter presses OK as
// the default button, and Escape sends the same IDCANCEL as the Cancel button. The button row is
// centred: 40 + 50 + 6 + 50 + 40 = 186.
DialogResource ProfileNameDialog() {
    return Modal(
        IDD_PROFILE_NAME, "Profile Name", 186, 52,
        {
            Item(IDC_PROFILE_NAME, "EDIT", "", kStop | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 172, 12),
            Item(IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 40, 28, 50, 14),
            Item(IDCANCEL, "BUTTON", "Cancel", kStop, 96, 28, 50, 14),
        });
}

}  // namespace

std::vector<DialogResource> ProfileDialogs() {
    return {ProfileDialog(), ProfileNameDialog()};
}

}  // namespace ravlan_resources
