// The tray program's resource numbers, as its code addresses them.
#pragma once

// Strings.
#define IDS_TRAY_TITLE 10      // "Skylet": TrayWindow's title, which other programs look for
#define IDS_RUN_VALUE_NAME 11  // the value name of the entry under the Run key
#define IDS_RUN_VALUE_DATA 12  // that entry's data
#define IDS_LAUNCH_RAVLAN 13   // the command line that starts the utility
#define IDS_TRAY_TIP 14        // the icon's tooltip
#define IDS_DEVICE_PROFILE_PATH 16
#define IDS_AUTO_CONNECT_PATH 17
#define IDS_ANY_SSID 18

#define IDD_TRAY_WINDOW 106
#define IDR_TRAY_MENU 114
#define IDR_TRAY_TOOLBAR 115         // the toolbar and its bitmap share the number
#define IDI_TRAY_NOT_ASSOCIATED 120  // also the program icon
#define IDI_TRAY_ASSOCIATED 121

// The popup menu's commands.
#define ID_LAUNCH_RAVLAN 32771
#define ID_HIDE_TRAY_ICON 32772
#define ID_TRAY_EXIT 32773
#define ID_EXIT_NO_STARTUP 32774
#define ID_START_AT_STARTUP 32775
