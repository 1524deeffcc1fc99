// RavlanCE's dialogs for the Config page (133) and the WEP Config dialog (145). The page fills its
// network type, data rate and channel lists at run time; the WEP Config dialog its encryption
// and authentication lists.
#include "ravlance_dialog_parts.h"
#include "ravlance_ids.h"

namespace ravlance_resources {

namespace {

using win32::DialogResource;

// WS_GROUP marks the start of a radio group. Checking one automatic radio button clears the others
// up to the next control with WS_GROUP, so only the first button of a set may carry it.
constexpr DWORD kFirstRadio = kStop | WS_GROUP | BS_AUTORADIOBUTTON;

// Page supplies the style and size common to the pages, so only the controls are listed here. A
// label is given an id of its own where it must be reachable by number, as with Tx Power and Zone
// Code.
DialogResource ConfigPage() {
    DialogResource dialog = Page(IDD_CONFIG_PAGE);
    // Order matters for the mode buttons: Ad Hoc opens the group, and Infrastructure and AP Mode
    // follow it without WS_GROUP, so the three exclude each other. The radio switch carries
    // WS_GROUP and so stands outside them. It is a BS_CHECKBOX, not an automatic one, so a click
    // does not change its mark until code sets it. The zone list starts without WS_VISIBLE.
    dialog.items = {
        Label("SSID:", 6, 6, 60),
        Item(IDC_CE_CONFIG_SSID, "EDIT", "", kStop | WS_BORDER | ES_AUTOHSCROLL, 72, 4, 110, 12),
        Label("Network Type:", 192, 6, 64),
        Item(IDC_CE_CONFIG_NETWORK_TYPE, "COMBOBOX", "", kDropList, 260, 4, 84, 60),
        Label("Power Save Mode:", 6, 24, 64),
        Item(IDC_CE_CONFIG_POWER_SAVE, "COMBOBOX", "", kDropList, 72, 22, 110, 60,
             {"CAM (Continuous Access Mode)", "Max PSP [Max Power Saving Mode]",
              "Fast PSP [Fast Power Saving Mode]"}),
        Label("Data Rate:", 192, 24, 64),
        Item(IDC_CE_CONFIG_DATA_RATE, "COMBOBOX", "", kDropList, 260, 22, 84, 90),
        Label("Tx Power:", 6, 42, 64, IDC_CE_CONFIG_TX_POWER_LABEL),
        Item(IDC_CE_CONFIG_TX_POWER, "COMBOBOX", "", kDropList, 72, 40, 110, 70,
             {"1   mW", "3   mW", "6   mW", "12 mW", "25 mW", "50 mW"}),
        Label("Channel:", 192, 42, 64),
        Item(IDC_CE_CONFIG_CHANNEL, "COMBOBOX", "", kDropList, 260, 40, 84, 90),
        Label("Fragment Threshold:", 6, 60, 64),
        Item(IDC_CE_CONFIG_FRAG_THRESHOLD, "EDIT", "", kStop | WS_BORDER, 72, 58, 50, 12),
        Label("RTS Threshold:", 192, 60, 64),
        Item(IDC_CE_CONFIG_RTS_THRESHOLD, "EDIT", "", kStop | WS_BORDER, 260, 58, 50, 12),
        Group("Operation Mode", 6, 76, 176, 28),
        Item(IDC_CE_CONFIG_AD_HOC, "BUTTON", "Ad Hoc", kFirstRadio, 12, 88, 48, 10),
        Item(IDC_CE_CONFIG_INFRASTRUCTURE, "BUTTON", "Infrastructure", kStop | BS_AUTORADIOBUTTON,
             62, 88, 62, 10),
        // Hidden and disabled until the first refresh shows it.
        Item(IDC_CE_CONFIG_AP_MODE, "BUTTON", "AP Mode",
             WS_TABSTOP | WS_DISABLED | BS_AUTORADIOBUTTON, 126, 88, 50, 10),
        Label("Zone Code", 192, 80, 64, IDC_CE_CONFIG_ZONE_LABEL, 0),
        Item(IDC_CE_CONFIG_ZONE, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 260,
             78, 84, 60),
        Item(IDC_CE_CONFIG_RADIO, "BUTTON", "Radio is ON    ", kStop | WS_GROUP | BS_CHECKBOX, 6,
             112, 90, 10),
        Item(IDC_CE_CONFIG_AUTO_CONNECT, "BUTTON", "Auto connect", kStop | BS_AUTOCHECKBOX, 100,
             112, 80, 10),
        Item(IDC_CE_CONFIG_WEP, "BUTTON", "WEP Config...", kStop, 200, 150, 70, 16),
        Item(IDC_CE_CONFIG_APPLY, "BUTTON", "Apply", kStop, 278, 150, 66, 16),
    };
    return dialog;
}

// The fixed controls come first, then one row for each of the four keys, then the help text and
// buttons. Tab order follows the order of this list.
DialogResource WepConfig() {
    DialogResource dialog;
    dialog.id = IDD_WEP_CONFIG;
    dialog.caption = "WEP Config...";
    dialog.style = kModal;
    dialog.cx = 260;
    dialog.cy = 190;
    dialog.items = {
        Label("Encryption:", 7, 8, 60),
        Item(IDC_CE_WEP_ENCRYPTION, "COMBOBOX", "", kDropList, 70, 6, 80, 50),
        Label("Authentication:", 7, 24, 60),
        Item(IDC_CE_WEP_AUTHENTICATION, "COMBOBOX", "", kDropList, 70, 22, 80, 50),
    };
    // Entry 0 is a single space, so the real types have indexes 1 to 6, ASCII before hex for each
    // length: index 1 is 64 bit ASCII and index 6 is 256 bit HEX.
    const std::vector<std::string> types = {
        " ",           "64 bit ASCII",  "64 bit HEX", "128 bit ASCII",
        "128 bit HEX", "256 bit ASCII", "256 bit HEX"};
    static const char* const names[] = {"WEP Key 1:", "WEP Key 2:", "WEP Key 3:", "WEP Key 4:"};
    for (int key = 0; key < 4; ++key) {
        // The rows start at y = 42, 58, 74 and 90, so the last edit ends at 102, above the help
        // text at 108.
        const short y = static_cast<short>(42 + 16 * key);
        // Only key 0 opens a group, which makes the four buttons a single choice. The radio ids
        // rise by one for each key.
        dialog.items.push_back(Item(IDC_CE_WEP_KEY_RADIO_FIRST + key, "BUTTON", names[key],
                                    key == 0 ? kFirstRadio : kStop | BS_AUTORADIOBUTTON, 7, y, 55,
                                    10));
        // The text and type ids rise by two for each key, at offsets 0, 2, 4 and 6. Code that
        // finds a row's controls must use the same step: key 3 has its text at offset 6 but its
        // radio button at offset 3.
        dialog.items.push_back(Item(IDC_CE_WEP_KEY_TEXT_FIRST + 2 * key, "EDIT", "",
                                    kStop | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 65, y, 110,
                                    12));
        // The type box starts disabled, so it cannot be opened until code enables it.
        dialog.items.push_back(Item(IDC_CE_WEP_KEY_TYPE_FIRST + 2 * key, "COMBOBOX", "",
                                    kDropList | WS_DISABLED, 180, y, 73, 90, types));
    }
    dialog.items.push_back(Item(IDC_CE_WEP_HELP, "STATIC", "", kShown, 7, 108, 246, 50));
    dialog.items.push_back(Item(IDOK, "BUTTON", "OK", kStop | BS_DEFPUSHBUTTON, 140, 168, 50, 14));
    dialog.items.push_back(Item(IDCANCEL, "BUTTON", "Cancel", kStop, 200, 168, 50, 14));
    return dialog;
}

}  // namespace

std::vector<win32::DialogResource> ConfigDialogs() {
    return {ConfigPage(), WepConfig()};
}

}  // namespace ravlance_resources
