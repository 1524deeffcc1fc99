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
