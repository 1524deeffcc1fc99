// Ravlan's resource numbers: menus, dialogs, controls, strings and bitmaps as the program's code
// addresses them.
#pragma once

// Menu, accelerators, document string and frame title.
#define IDR_MAINFRAME 128
// Dialogs.
#define IDD_ABOUTBOX 100
#define IDD_CONTROLSET_FORM 130
#define IDD_CONFIG_PAGE 131
#define IDD_STATISTIC_PAGE 133
#define IDD_STATUS_PAGE 134
#define IDD_SITE_SURVEY_PAGE 135
#define IDD_SIGNAL_PAGE 149
#define IDD_PROFILE 191
// Bitmaps of the device list's image lists.
#define IDB_DEVICES_LARGE 132
#define IDB_DEVICES_SMALL 133
// Controls of the form view.
#define IDC_PAGE_TABS 1000
#define IDC_DEVICE_GROUP 1001
#define IDC_DEVICE_LIST 1002
// Controls of the pages named by the shell and the plug monitor.
#define IDC_STATUS_LIST 1135
#define IDC_STATISTIC_PAUSE 1031
#define IDC_STATISTIC_RESET 1037
// Menu commands.
#define ID_PROFILE 32777
#define ID_LAUNCH_SKYLET 32772
// Strings.
#define IDS_DOCUMENT 128        // "ControlSet\n\nContro\nContro Files (*.pro)\n.pro\n..."
#define IDS_SKYLET_PROGRAM 131  // "Skylet.exe"
#define IDS_SKYLET_TITLE 132    // "Skylet"
#define IDS_WLAN_SERVICE 133    // "WLANSVC"
#define IDS_AUTO_RATE 1007      // "Auto Rate"
#define IDS_RATE_FIRST 1008     // "1 Mbps" ... 1019 "54 Mbps"
#define IDS_NETWORK_AUTO 1023   // "Auto"
#define IDS_NETWORK_11B 1024    // "802.11b only"
#define IDS_NETWORK_11G 1025    // "802.11g"
#define IDS_NETWORK_11A 1026    // "802.11a"
#define IDS_VERSION_BLOCK 57632 // "\StringFileInfo\040904b0\"
#define IDS_UNKNOWN_RATE 57635  // "Unknown Data Rate"
#define IDS_APP_TITLE 59142     // "Halvo Ravlan"
