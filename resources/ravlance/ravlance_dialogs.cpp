// RavlanCE's shell dialogs: the form view (130) with its tab control, the device selection
// dialog (132) and the About box (100), with the pages' common frame. Positions are dialog
// units; the form view places the tab control and the pages again on WM_SIZE.
#include "afxcmn.h"
#include "afxwin.h"
#include "ravlance_dialog_parts.h"
#include "ravlance_ids.h"
#include "ravlance_resources.h"

namespace ravlance_resources {

using win32::DialogResource;

// The pages in the other tables start from this frame, so it stays outside the unnamed namespace.
// DS_CONTROL lets the Tab key move through a page's controls as if they belonged to the parent
// dialog. WS_VISIBLE is not set, so a page appears only when it is shown.
DialogResource Page(UINT id) {
    DialogResource dialog;
    dialog.id = id;
    dialog.style = WS_CHILD | DS_CONTROL;
    dialog.cx = 352;
    dialog.cy = 180;
    return dialog;
}

namespace {

// The tab control nearly fills the form, and TCS_OWNERDRAWFIXED leaves the drawing of its tabs to
// the parent window. Its class comes from the common controls, which must be registered before the
// form is created.
DialogResource FormView() {
    DialogResource dialog;
    dialog.id = IDD_CONTROLSET_FORM;
    dialog.style = WS_CHILD | DS_CONTROL;
    dialog.cx = 356;
    dialog.cy = 200;
    dialog.items = {
        Item(IDC_PAGE_TABS, "SysTabControl32", "", kStop | TCS_OWNERDRAWFIXED, 1, 1, 354, 197),
    };
    return dialog;
}

// LVS_SHOWSELALWAYS keeps the chosen card marked when the focus moves to Apply. That button has
// its own id rather than IDOK, so the dialog's default OK handling does not answer it.
DialogResource DeviceSelect() {
    DialogResource dialog;
    dialog.id = IDD_DEVICE_SELECT;
    dialog.caption = "Halvo Wireless Device Lists";
    dialog.style = kModal;
    dialog.cx = 220;
    dialog.cy = 120;
    dialog.items = {
        Item(IDC_DEVICE_LIST, "SysListView32", "",
             kStop | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 7, 7, 206, 84),
        Item(IDC_DEVICE_APPLY, "BUTTON", "Apply", kStop | BS_OWNERDRAW, 160, 97, 53, 16),
    };
    return dialog;
}

// The picture and the two version fields are empty in the template and have ids of their own so
// that code can fill them. The fixed texts share IDC_STATIC.
DialogResource About() {
    DialogResource dialog;
    dialog.id = IDD_ABOUTBOX;
    dialog.caption = "About RavlanCE";
    dialog.style = kModal;
    dialog.cx = 200;
    dialog.cy = 110;
    dialog.items = {
        Item(IDC_ABOUT_PICTURE, "STATIC", "", kShown | SS_BITMAP, 7, 7, 60, 60),
        Item(IDC_STATIC, "STATIC", "WirelessLAN RavlanCE", kShown, 75, 10, 118, 8),
        Item(IDC_STATIC, "STATIC", "Utility version:", kShown, 75, 24, 60, 8),
        Item(IDC_ABOUT_VERSION, "STATIC", "", kShown, 140, 24, 53, 8),
        Item(IDC_STATIC, "STATIC", "Driver version:", kShown, 75, 36, 60, 8),
        Item(IDC_ABOUT_DRIVER_VERSION, "STATIC", "", kShown, 140, 36, 53, 8),
        Item(IDC_STATIC, "STATIC", "Kestrin Networking Inc.", kShown, 75, 52, 118, 8),
        Item(IDC_STATIC, "STATIC", "http://www.kestrin-networking.example", kShown, 7, 72, 186, 8),
        Item(IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 143, 89, 50, 14),
    };
    return dialog;
}

}  // namespace

std::vector<DialogResource> Dialogs() {
    std::vector<DialogResource> dialogs{FormView(), DeviceSelect(), About()};
    // The three functions have the same signature, so they can sit in one list and be called in
    // turn. They add 4, 2 and 2 dialogs to the 3 above, 11 in all.
    for (auto part : {StatusAndProfileDialogs, ConfigDialogs, SurveyDialogs}) {
        // The returned vector is a temporary that lives until the loop ends, so its dialogs can be
        // moved out instead of copied.
        for (auto& dialog : part())
            dialogs.push_back(std::move(dialog));
    }
    return dialogs;
}

}  // namespace ravlance_resources
