// The numbers RavlanCE's code addresses its resources by.
#pragma once

// Menu 128 in the command bar, the document's string and the program's icon.
#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDD_CONTROLSET_FORM 130
#define IDD_STATUS_PAGE 131
#define IDD_DEVICE_SELECT 132
#define IDD_CONFIG_PAGE 133
#define IDD_SITE_SURVEY_PAGE 134
#define IDB_ABOUT 135
#define IDD_STATISTIC_PAGE 136

// The form view's tab control; the device selection dialog's list and "Apply" button.
#define IDC_PAGE_TABS 1000
#define IDC_DEVICE_LIST 1003
#define IDC_DEVICE_APPLY 1026
// The About box: the utility's version and the adapter driver's.
#define IDC_ABOUT_VERSION 1004
#define IDC_ABOUT_DRIVER_VERSION 1005
#define IDC_ABOUT_PICTURE 1006

// Commands of menu 128 (the About box is the framework's ID_APP_ABOUT, 57664).
#define ID_SELECT_CARD 32774
#define ID_PROFILE_SETTING 32776

#define IDS_ERROR_CAPTION 200
#define IDS_WINSOCK_FAILED 201
#define IDS_SELECTION_CAPTION 202
#define IDS_TOO_MANY_DEVICES 203

// The Status page's grid; the Statistic page's lists, buttons, unused grids and button icons.
#define IDC_STATUS_GRID 1001
#define IDC_STATISTIC_RESET 1008
#define IDC_STATISTIC_PAUSE 1009
#define IDC_STATISTIC_UNUSED_GRID1 1031
#define IDC_STATISTIC_UNUSED_GRID2 1032
#define IDC_RECEIVE_LIST 1034
#define IDC_TRANSMIT_LIST 1035
#define IDI_STATISTIC_RESET 176
#define IDI_STATISTIC_PAUSE 177
#define IDI_STATISTIC_RESUME 178
// The profile dialog (141) and its add dialog (146).
#define IDD_PROFILE_SETTING 141
#define IDD_PROFILE_ADD 146
#define IDC_PROFILE_LIST 1024
#define IDC_PROFILE_DELETE 1027
#define IDC_PROFILE_ADD 1028
#define IDC_PROFILE_AUTO_CONNECT 1029
#define IDC_PROFILE_ADD_SSID 1065
#define IDC_PROFILE_ADD_NETWORK_TYPE 1066
#define IDC_PROFILE_ADD_ENCRYPTION 1067
#define IDC_PROFILE_ADD_AUTHENTICATION 1068
#define IDC_PROFILE_ADD_DEFAULT 1069
// The Site Survey page (134): its grid and buttons ("Join Network" is the dialog's OK, 1); the
// "Add New..." dialog (144) it opens.
#define IDD_ADD_NEW_NETWORK 144
#define IDC_SURVEY_RESCAN 1033
#define IDC_SURVEY_GRID 1034
#define IDC_SURVEY_ADD_NEW 1038
#define IDC_ADD_NEW_SSID 1039
#define IDC_ADD_NEW_AUTHENTICATION 1040
#define IDC_ADD_NEW_ENCRYPTION 1041
#define IDC_ADD_NEW_KEY 1042
#define IDC_ADD_NEW_KEY_AGAIN 1043
#define IDC_ADD_NEW_POINT_TO_POINT 1047
#define IDC_ADD_NEW_KEY_INDEX_SPIN 1048
#define IDC_ADD_NEW_KEY_INDEX 1049
#define IDS_SURVEY_NO_SSID_SELECTED 3401
#define IDS_SURVEY_POST_FAILED 3402
#define IDS_ADD_NEW_SSID_EMPTY 3403
#define IDS_ADD_NEW_SSID_CAPTION 3404
#define IDS_ADD_NEW_KEY_INVALID 3405
#define IDS_ADD_NEW_KEY_CAPTION 3406
