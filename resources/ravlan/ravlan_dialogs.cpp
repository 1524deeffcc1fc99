// The form view's dialog (130) and the five pages' dialogs. Positions are dialog units; the view
// and the pages place their controls again on WM_SIZE, so these are the starting layout. Every
// page is a child dialog sized to the tab control's page area of the fixed 535 x 343 client.
#include "afx/controls/control_state.h"
#include "afxcmn.h"
#include "afxwin.h"
#include "ravlan_dialog_items.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"

namespace ravlan_resources {
namespace {

using win32::DialogItemResource;
using win32::DialogResource;

// The page area of the tab control: (535 - 100 - 4) x (343 - 3 - 27) pixels.
constexpr short kPageWidth = 287;
// At 4 units to 6 pixels across and 8 units to 13 pixels down, 431 x 313 pixels come to 287.3 x
// 192.6 units; the fractions are dropped.
constexpr short kPageHeight = 192;

// Gives the pages their common size and style. There is no WS_VISIBLE, so a page stays hidden
// until it is shown by code, and DS_CONTROL lets the Tab key move between the page's controls and
// those of the window around it.
DialogResource Page(UINT id, std::vector<DialogItemResource> items) {
    DialogResource dialog;
    dialog.id = id;
    dialog.style = WS_CHILD | DS_CONTROL;
    dialog.cx = kPageWidth;
    dialog.cy = kPageHeight;
    dialog.items = std::move(items);
    return dialog;
}

// The tabbed view: "Device Lists" with the adapters on the left, the owner-drawn tabs right.
DialogResource FormView() {
    // The same scale as for the pages turns the 535 x 343 client into 357 x 211 units. The tab
    // control starts at 67, which is the 100 pixels left for the device group, and its 290 units
    // reach the right edge: 67 + 290 = 357.
    DialogResource dialog;
    dialog.id = IDD_CONTROLSET_FORM;
    dialog.style = WS_CHILD | DS_CONTROL;
    dialog.cx = 357;
    dialog.cy = 211;
    dialog.items = {
        Group("Device Lists", 2, 3, 63, 205, IDC_DEVICE_GROUP),
        Item(IDC_DEVICE_LIST, "SysListView32", "",
             kStop | WS_BORDER | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 5, 12, 57, 193),
        Item(IDC_PAGE_TABS, "SysTabControl32", "", kStop | TCS_OWNERDRAWFIXED, 67, 1, 290, 209),
    };
    return dialog;
}

// The list covers the page from corner to corner, so it follows kPageWidth and kPageHeight when
// they change. The template holds no columns; a report list shows nothing until code inserts them.
DialogResource StatusPage() {
    return Page(IDD_STATUS_PAGE, {Item(IDC_STATUS_LIST, "SysListView32", "",
                                       kStop | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0, 0,
                                       kPageWidth, kPageHeight)});
}

// The order of the items matters. WS_GROUP on "Ad Hoc" opens the radio group and WS_GROUP on the
// power save list ends it, so checking one mode clears the other two; a radio button placed
// outside that run would not take part. Only "Ad Hoc" has a tab stop in the template, the arrow
// keys reach the rest. The rate, channel, network type and zone lists start empty, while power
// save and transmit power bring their entries, whose positions are the selection indexes. A
// drop-down's height includes its opened list.
DialogResource ConfigPage() {
    return Page(
        IDD_CONFIG_PAGE,
        {
            Label("SSID :", 7, 9, 40),
            Item(IDC_CONFIG_SSID, "EDIT", "", kStop | WS_BORDER | ES_AUTOHSCROLL, 50, 7, 120, 12),
            Item(IDC_CONFIG_AUTO_CONNECT, "BUTTON", "Auto Connect", kStop | BS_AUTOCHECKBOX, 180, 8,
                 90, 10),
            Group("Operation Mode", 7, 24, 130, 48),
            Item(IDC_CONFIG_AD_HOC, "BUTTON", "Ad Hoc", kStop | WS_GROUP | BS_AUTORADIOBUTTON, 14,
                 35, 110, 10),
            Item(IDC_CONFIG_INFRASTRUCTURE, "BUTTON", "Infrastructure", kShown | BS_AUTORADIOBUTTON,
                 14, 46, 110, 10),
            Item(IDC_CONFIG_ACCESS_POINT, "BUTTON", "Access Point", kShown | BS_AUTORADIOBUTTON, 14,
                 57, 110, 10),
            Group("Power Save Mode", 145, 24, 135, 30),
            Item(IDC_CONFIG_POWER_SAVE, "COMBOBOX", "", kDropList | WS_GROUP, 152, 36, 122, 60,
                 {"CAM (Continuous Access Mode)", "Max PSP (Max Power Saving Mode)",
                  "Fast PSP (Fast Power Saving Mode)"}),
            Label("Data Rate :", 7, 80, 70),
            Item(IDC_CONFIG_DATA_RATE, "COMBOBOX", "", kDropList, 80, 78, 60, 100),
            Label("Channel :", 7, 96, 70),
            Item(IDC_CONFIG_CHANNEL, "COMBOBOX", "", kDropList, 80, 94, 60, 100),
            Label("Transmit Power Level :", 7, 112, 72, IDC_CONFIG_TX_POWER_LABEL),
            Item(IDC_CONFIG_TX_POWER, "COMBOBOX", "", kDropList, 80, 110, 60, 80,
                 {"1 mW", "3 mW", "6 mW", "12 mW", "25 mW", "50 mW"}),
            Label("Fragment Threshold :", 150, 62, 80),
            Item(IDC_CONFIG_FRAG_THRESHOLD, "EDIT", "", kStop | WS_BORDER | ES_AUTOHSCROLL, 232, 60,
                 42, 12),
            Label("RTS Threshold :", 150, 78, 80),
            Item(IDC_CONFIG_RTS_THRESHOLD, "EDIT", "", kStop | WS_BORDER | ES_AUTOHSCROLL, 232, 76,
                 42, 12),
            Group("Radio Status", 145, 94, 135, 34),
            Item(IDC_CONFIG_RADIO_SWITCH, "BUTTON", "Radio is ON    ", kOwnerDrawn, 152, 106, 122,
                 18),
            // Never shown: the network type follows the mode, the zone is chosen elsewhere.
            Label("Network Type:", 7, 130, 60, IDC_CONFIG_NETWORK_TYPE_LABEL, 0),
            Item(IDC_CONFIG_NETWORK_TYPE, "COMBOBOX", "",
                 WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 70, 128, 70, 80),
            Label("Zone Type:", 150, 130, 50, IDC_CONFIG_ZONE_LABEL, 0),
            Item(IDC_CONFIG_ZONE, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 204,
                 128, 70, 100),
            Item(IDC_CONFIG_ZERO_CONFIG, "BUTTON", "Windows Zero Config", kStop | BS_AUTOCHECKBOX,
                 7, 150, 100, 10),
            Item(IDC_CONFIG_WEP, "BUTTON", "WEP config", kOwnerDrawn, 130, 166, 70, 18),
            Item(IDOK, "BUTTON", "Apply", kOwnerDrawn, 208, 166, 70, 18),
        });
}

// The grid's window class is not one of the system's, so it must be registered before this dialog
// is created. IDC_SURVEY_RESCAN has the same number, 1018, as the Config page's IDC_CONFIG_ZONE;
// that works because control numbers need to differ only within one dialog.
DialogResource SiteSurveyPage() {
    return Page(IDD_SITE_SURVEY_PAGE,
                {
                    Item(IDC_SURVEY_GRID, "MFCGridCtrl", "", kStop | WS_BORDER, 4, 4, 279, 158),
                    Item(IDC_SURVEY_RESCAN, "BUTTON", "Re-Scan it!", kOwnerDrawn, 130, 168, 70, 18),
                    Item(IDOK, "BUTTON", "Join Network", kOwnerDrawn, 208, 168, 70, 18),
                });
}

DialogResource StatisticPage() {
    constexpr DWORD kList = kStop | WS_BORDER | LVS_REPORT | LVS_SINGLESEL;
    // The two buttons are never shown; the zero-configuration handling still switches them.
    constexpr DWORD kHidden = WS_TABSTOP;
    // Each list sits 4 units inside its frame at the left and right, as in 2 + 4 = 6 for the left
    // one. The hidden buttons lie over the lower part of the receive list, so giving them
    // WS_VISIBLE also means finding them another place.
    return Page(IDD_STATISTIC_PAGE,
                {
                    Group("Transmit Statistics", 2, 2, 141, 188),
                    Item(IDC_TRANSMIT_LIST, "SysListView32", "", kList, 6, 12, 133, 174),
                    Group("Receive Statistics", 145, 2, 140, 188),
                    Item(IDC_RECEIVE_LIST, "SysListView32", "", kList, 149, 12, 132, 174),
                    Item(IDC_STATISTIC_RESET, "BUTTON", "Reset      ", kHidden, 160, 176, 50, 14),
                    Item(IDC_STATISTIC_PAUSE, "BUTTON", "Pause      ", kHidden, 220, 176, 50, 14),
                });
}

// Two equal halves, the lower one 96 units further down: frame 2 and 98, bar 12 and 108, text 82
// and 178, history 4 and 100. Move an item in both halves to keep them alike. Bar and text share
// the frame's middle at 24, since 14 + 20 / 2 = 8 + 32 / 2 = 24. The "0%" texts stand until code
// replaces them.
DialogResource SignalPage() {
    constexpr DWORD kBar = kShown | PBS_VERTICAL;
    constexpr DWORD kText = kShown | SS_CENTER;
    return Page(
        IDD_SIGNAL_PAGE,
        {
            Group("SS", 4, 2, 40, 92),
            Item(IDC_SIGNAL_STRENGTH_BAR, afx::GRADIENTBAR_CLASSA, "", kBar, 14, 12, 20, 66),
            Label("0%", 8, 82, 32, IDC_SIGNAL_STRENGTH_TEXT, kText),
            Item(IDC_SIGNAL_STRENGTH_HISTORY, "STATIC", "Signal Strength History",
                 kShown | SS_SUNKEN, 50, 4, 233, 90),
            Group("SQ", 4, 98, 40, 92),
            Item(IDC_SIGNAL_QUALITY_BAR, afx::GRADIENTBAR_CLASSA, "", kBar, 14, 108, 20, 66),
            Label("0%", 8, 178, 32, IDC_SIGNAL_QUALITY_TEXT, kText),
            Item(IDC_SIGNAL_QUALITY_HISTORY, "STATIC", "Signal Quality History", kShown | SS_SUNKEN,
                 50, 100, 233, 90),
        });
}

}  // namespace

// The builders above are local to this source, so a new page reaches the bundle only when it is
// added here.
std::vector<DialogResource> FormAndPageDialogs() {
    return {FormView(),       StatusPage(),    ConfigPage(),
            SiteSurveyPage(), StatisticPage(), SignalPage()};
}

}  // namespace ravlan_resources
