// RavlanCE's dialogs for the Site Survey page (134) and the "Add New..." dialog (144).
#include "afxcmn.h"
#include "ravlance_dialog_parts.h"
#include "ravlance_ids.h"

namespace ravlance_resources {

using win32::DialogResource;

namespace {

// The grid of the networks found, with the three buttons below it. The buttons carry pictures
// of their own (owner-drawn); their texts are what the automation and the text view show.
DialogResource SiteSurveyPage() {
    DialogResource dialog = Page(IDD_SITE_SURVEY_PAGE);
    dialog.items = {
        Group("", 3, 1, 346, 154),
        Item(IDC_SURVEY_GRID, "MFCGridCtrl", "", kStop | WS_BORDER, 8, 9, 336, 141),
        Item(IDOK, "BUTTON", "Join Network", kOwnerDrawn, 8, 159, 80, 17),
        Item(IDC_SURVEY_RESCAN, "BUTTON", "Rescan", kOwnerDrawn, 136, 159, 80, 17),
        Item(IDC_SURVEY_ADD_NEW, "BUTTON", "Add New...", kOwnerDrawn, 264, 159, 80, 17),
    };
    return dialog;
}

// The privacy key edits mask their characters: the automation and the text view never show a
// password edit's text. The second key edit stays hidden, and nothing compares it.
DialogResource AddNewNetwork() {
    constexpr DWORD kEdit = kStop | WS_BORDER | ES_AUTOHSCROLL;
    constexpr DWORD kKeyEdit = kEdit | ES_PASSWORD;
    DialogResource dialog;
    dialog.id = IDD_ADD_NEW_NETWORK;
    dialog.caption = "Add New...";
    dialog.style = kModal;
    dialog.cx = 200;
    dialog.cy = 156;
    dialog.items = {
        Label("SSID:", 7, 9, 70),
        Item(IDC_ADD_NEW_SSID, "EDIT", "", kEdit, 80, 7, 113, 12),
        Label("Authentication:", 7, 25, 70),
        Item(IDC_ADD_NEW_AUTHENTICATION, "COMBOBOX", "", kDropList, 80, 23, 113, 60),
        Label("Encryption:", 7, 41, 70),
        Item(IDC_ADD_NEW_ENCRYPTION, "COMBOBOX", "", kDropList, 80, 39, 113, 60),
        Label("Privacy Key:", 7, 57, 70),
        Item(IDC_ADD_NEW_KEY, "EDIT", "", kKeyEdit, 80, 55, 113, 12),
        Label("Privacy Key Again:", 7, 73, 70, IDC_STATIC, 0),
        Item(IDC_ADD_NEW_KEY_AGAIN, "EDIT", "", kKeyEdit & ~WS_VISIBLE, 80, 71, 113, 12),
        Label("Key Index:", 7, 89, 70),
        Item(IDC_ADD_NEW_KEY_INDEX, "EDIT", "", kEdit | ES_NUMBER, 80, 87, 30, 12),
        Item(IDC_ADD_NEW_KEY_INDEX_SPIN, UPDOWN_CLASSA, "",
             kShown | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 110, 87, 10,
             12),
        Item(IDC_ADD_NEW_POINT_TO_POINT, "BUTTON", "This is a point-to-point network only.",
             kStop | BS_AUTOCHECKBOX, 7, 107, 186, 10),
        Item(IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 40, 131, 55, 16),
        Item(IDCANCEL, "BUTTON", "Cancel", kStop, 105, 131, 55, 16),
    };
    return dialog;
}

}  // namespace

std::vector<DialogResource> SurveyDialogs() {
    return {SiteSurveyPage(), AddNewNetwork()};
}

}  // namespace ravlance_resources
