// The WEP key dialog (132). A popup that is never visible in the template: the Config page's
// Apply creates it hidden to send the slot's keys without a person; DoModal shows it.
#include "afxwin.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"

namespace ravlan_resources {
namespace {

using win32::DialogItemResource;

// Controls built without this flag start hidden; here these are the 802.1x check box, the empty
// static below it and the Cancel button.
constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kStop = WS_VISIBLE | WS_TABSTOP;

// Builds one table entry from the class name, text, style and position. Only the combo boxes pass
// a list of items; the other controls use the empty default. The list is taken by value and moved
// on, so a caller's own list stays intact.
DialogItemResource Item(int id, const char* className, const char* text, DWORD style, short x,
                        short y, short cx, short cy, std::vector<std::string> items = {}) {
    return {id, className, text, style, 0, x, y, cx, cy, std::move(items)};
}

}  // namespace

win32::DialogResource WepKeyDialog() {
    win32::DialogResource dialog;
    dialog.id = IDD_WEP_KEY;
    dialog.caption = "WEP Key Setting";
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.cx = 300;
    dialog.cy = 200;
    // One list serves all four size boxes. Entry 0 is blank, so the six sizes sit at indexes 1 to
    // 6, with ASCII at the odd indexes and hex at the even ones: index 3 is 128 bit ASCII and
    // index 4 is 128 bit Hex. Reordering it changes what a selected index means.
    const std::vector<std::string> sizes = {
        "",           "40 bit ASCII", "40 bit Hex", "128 bit ASCII", "128 bit Hex", "256 bit ASCII",
        "256 bit Hex"};
    dialog.items = {
        Item(IDC_WEP_ENCRYPTION_LABEL, "STATIC", "Encryption state:", kShown, 8, 10, 80, 8),
        Item(IDC_WEP_ENCRYPTION, "COMBOBOX", "", kStop | WS_VSCROLL | CBS_DROPDOWNLIST, 90, 8, 70,
             40, {"None", "WEP"}),
        Item(IDC_WEP_AUTHENTICATION_LABEL, "STATIC", "Authentication Mode:", kShown, 8, 26, 80, 8),
        Item(IDC_WEP_AUTHENTICATION, "COMBOBOX", "", kStop | WS_VSCROLL | CBS_DROPDOWNLIST, 90, 24,
             70, 40, {"Open", "Shared"}),
        Item(IDC_WEP_KEY_INDEX_LABEL, "STATIC", "Key Index :", kShown, 170, 10, 50, 8),
        Item(IDC_WEP_KEY_INDEX, "COMBOBOX", "", kStop | WS_VSCROLL | CBS_DROPDOWN, 222, 8, 40, 60,
             {"1", "2", "3", "4"}),
        Item(IDC_WEP_8021X, "BUTTON", "802.1x supported", WS_TABSTOP | BS_AUTOCHECKBOX, 170, 26, 90,
             10),
        Item(IDC_STATIC, "STATIC", "", 0, 170, 38, 90, 8),
        Item(IDC_WEP_SET_HEADING, "STATIC", "Set / Not Set", kShown, 8, 44, 60, 8),
        Item(IDC_WEP_MATERIAL_HEADING, "STATIC", "Key Material", kShown, 72, 44, 140, 8),
        Item(IDC_WEP_SIZE_HEADING, "STATIC", "Key Size", kShown, 218, 44, 70, 8),
    };
    // Each key gets a check box, a text edit and a size box. Their ids are a first id plus the
    // key, so each run needs four consecutive numbers that no other control uses.
    for (int key = 0; key < 4; ++key) {
        // Rows are 16 units apart, giving y = 56, 72, 88 and 104. The last row ends at 115, just
        // above the help text at 122.
        const short y = static_cast<short>(56 + key * 16);
        // Keys count from 0 but labels from 1: key 0 reads "WEP Key 1 : ".
        const std::string label = "WEP Key " + std::to_string(key + 1) + " : ";
        dialog.items.push_back(Item(IDC_WEP_KEY_SET_FIRST + key, "BUTTON", label.c_str(),
                                    kStop | BS_AUTOCHECKBOX, 8, y, 60, 10));
        // Starting at y - 1 centres the edit, 12 units high, on the check box, which is 10 high.
        dialog.items.push_back(Item(IDC_WEP_KEY_TEXT_FIRST + key, "EDIT", "",
                                    kStop | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 72, y - 1,
                                    140, 12));
        // The size box starts disabled and is not a tab stop. Its height of 80 includes the
        // dropped list.
        dialog.items.push_back(Item(IDC_WEP_KEY_SIZE_FIRST + key, "COMBOBOX", "",
                                    kShown | WS_DISABLED | WS_VSCROLL | CBS_DROPDOWN, 218, y - 1,
                                    70, 80, sizes));
    }
    dialog.items.push_back(Item(IDC_WEP_HELP, "EDIT", "",
                                kShown | WS_BORDER | ES_MULTILINE | ES_READONLY, 8, 122, 284, 40));
    // Owner-drawn buttons get no picture from the system: the dialog has to paint them on
    // WM_DRAWITEM.
    dialog.items.push_back(Item(IDOK, "BUTTON", "OK", kStop | BS_OWNERDRAW, 115, 172, 70, 18));
    dialog.items.push_back(
        Item(IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP | BS_OWNERDRAW, 200, 172, 70, 18));
    return dialog;
}

}  // namespace ravlan_resources
