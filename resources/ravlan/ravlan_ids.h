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
#define IDD_PROFILE_NAME 192
#define IDD_WEP_KEY 132
// Bitmaps of the device list's image lists.
#define IDB_DEVICES_LARGE 132
#define IDB_DEVICES_SMALL 133
// Pictures of the Config page's owner-drawn buttons and the About box's hyperlink.
#define IDB_BUTTON_FACE 184
#define IDI_RADIO_ON 188
#define IDI_RADIO_OFF 181
#define IDCUR_HAND 152
// Controls of the form view.
#define IDC_PAGE_TABS 1000
#define IDC_DEVICE_GROUP 1001
#define IDC_DEVICE_LIST 1002
// Controls of the pages named by the shell and the plug monitor.
#define IDC_STATUS_LIST 1135
#define IDC_STATISTIC_PAUSE 1031
#define IDC_STATISTIC_RESET 1037
// Statistic page: the two counter lists.
#define IDC_TRANSMIT_LIST 1136
#define IDC_RECEIVE_LIST 1137
// Site Survey page: "Re-Scan it!" (the "Join Network" button is IDOK) and the network grid.
#define IDC_SURVEY_RESCAN 1018
#define IDC_SURVEY_GRID 1138
// Signal page: bars, their texts, and the statics whose place the history charts take.
#define IDC_SIGNAL_STRENGTH_HISTORY 1042
#define IDC_SIGNAL_QUALITY_HISTORY 1043
#define IDC_SIGNAL_STRENGTH_BAR 1044
#define IDC_SIGNAL_QUALITY_BAR 1045
#define IDC_SIGNAL_QUALITY_TEXT 1047
#define IDC_SIGNAL_STRENGTH_TEXT 1048
// Config page (Apply is IDOK).
#define IDC_CONFIG_WEP 99
#define IDC_CONFIG_SSID 1003
#define IDC_CONFIG_AD_HOC 1004
#define IDC_CONFIG_INFRASTRUCTURE 1005
#define IDC_CONFIG_ACCESS_POINT 1009
#define IDC_CONFIG_CHANNEL 1014
#define IDC_CONFIG_TX_POWER 1015
#define IDC_CONFIG_FRAG_THRESHOLD 1016
#define IDC_CONFIG_RTS_THRESHOLD 1017
#define IDC_CONFIG_ZONE 1018
#define IDC_CONFIG_RADIO_SWITCH 1082
#define IDC_CONFIG_DATA_RATE 1083
#define IDC_CONFIG_TX_POWER_LABEL 1102
#define IDC_CONFIG_ZONE_LABEL 1110
#define IDC_CONFIG_POWER_SAVE 1126
#define IDC_CONFIG_NETWORK_TYPE_LABEL 1127
#define IDC_CONFIG_NETWORK_TYPE 1128
#define IDC_CONFIG_AUTO_CONNECT 1131
#define IDC_CONFIG_ZERO_CONFIG 1134
// Profile dialog (Apply Profile is IDOK) and the profile name dialog.
#define IDC_PROFILE_ADD 1084
#define IDC_PROFILE_DELETE 1085
#define IDC_PROFILE_DELETE_ALL 1087
#define IDC_PROFILE_GRID 1122
#define IDC_PROFILE_SELECT 1124
#define IDC_PROFILE_NAME 1125
#define IDC_PROFILE_AUTO_CONNECT 1130
// Menu commands (the status-bar toggle and the About box are the framework's 59393 and 57664).
#define ID_PROFILE 32777
#define ID_LAUNCH_SKYLET 32772
// Strings.
#define IDS_DOCUMENT 128                 // "ControlSet\n\nContro\nContro Files (*.pro)\n.pro\n..."
#define IDS_SKYLET_PROGRAM 131           // "Skylet.exe"
#define IDS_SKYLET_TITLE 132             // "Skylet"
#define IDS_WLAN_SERVICE 133             // "WLANSVC"
#define IDS_RADIO_TOOLTIP 1005           // "Turn ON/OF Radio"
#define IDS_CHANNEL_DEFAULT 1006         // "Default"
#define IDS_AUTO_RATE 1007               // "Auto Rate"
#define IDS_RATE_FIRST 1008              // "1 Mbps" ... 1019 "54 Mbps"
#define IDS_RADIO_ON 1021                // "Radio is ON    "
#define IDS_RADIO_OFF 1022               // "Radio is OFF    "
#define IDS_NETWORK_AUTO 1023            // "Auto"
#define IDS_NETWORK_11B 1024             // "802.11b only"
#define IDS_NETWORK_11G 1025             // "802.11g"
#define IDS_NETWORK_11A 1026             // "802.11a"
#define IDS_VERSION_BLOCK 57632          // "\StringFileInfo\040904b0\"
#define IDS_UNKNOWN_RATE 57635           // "Unknown Data Rate"
#define IDS_DEVICE_PROFILE_PATH 57639    // "Software\Halvo\Ravlan\Device\" + adapter name
#define IDS_AUTO_CONNECT_PATH 57641      // "Software\Halvo\Ravlan\AutoConnect"
#define IDS_SSID_ANY_REFUSED 57648       // "SSID \"ANY\" is not allowed, ..."
#define IDS_SELECT_PROFILE 57666         // "You must select a profile in Profile List!"
#define IDS_DEFAULT_PROFILE_FIRST 57671  // "You must select a profile as Default Profile first!"
#define IDS_PROFILE_EXISTED 57669        // "The profile existed, overwrite it?"
#define IDS_APP_TITLE 59142              // "Halvo Ravlan"
// WEP key dialog (132; OK and the hidden Cancel are IDOK and IDCANCEL).
#define IDC_WEP_ENCRYPTION 1019
#define IDC_WEP_AUTHENTICATION 1020
#define IDC_WEP_KEY_INDEX 1021
#define IDC_WEP_KEY_SET_FIRST 1022   // 1022 to 1025: "WEP Key 1 : " to "WEP Key 4 : "
#define IDC_WEP_KEY_TEXT_FIRST 1026  // 1026 to 1029: the password-style key edits
#define IDC_WEP_KEY_SIZE_FIRST 1030  // 1030 to 1033: the always disabled Key Size lists
#define IDC_WEP_8021X 1080
#define IDC_WEP_HELP 1081
#define IDC_WEP_ENCRYPTION_LABEL 1110
#define IDC_WEP_AUTHENTICATION_LABEL 1111
#define IDC_WEP_SET_HEADING 1112
#define IDC_WEP_MATERIAL_HEADING 1113
#define IDC_WEP_SIZE_HEADING 1114
#define IDC_WEP_KEY_INDEX_LABEL 1115
#define IDS_WEP_KEY_HELP 57663  // three lines on how long a key is

// The About box (dialog 100): its fields, the maker's text and the hyperlink. 1133 and 1039 are
// the numbers the box's code names; the version fields' numbers nobody names.
#define IDC_ABOUT_HYPERLINK 1039
#define IDC_ABOUT_LIBRARY_TEXT 1133
#define IDC_ABOUT_UTILITY_VERSION 1139
#define IDC_ABOUT_DRIVER_VERSION 1140
#define IDS_RAVRES_TEXT 3  // in "Ravres.dll"
