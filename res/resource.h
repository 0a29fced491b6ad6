#pragma once
// Resource IDs of the setup program.

// Dialog templates
#define IDD_SETUP 102
#define IDD_LAUNCH 129
#define IDD_WAIT 133

// Controls of the selection dialog
#define IDC_INSTALL_TITLE1 1012
#define IDC_INSTALL_TITLE2 1013
#define IDC_INSTALL_TITLE3 1014

// Controls of the wait notice
#define IDC_WAIT_TEXT 1013
#define IDC_WAIT_ICON 1014

// Controls of the launch panel
#define IDC_LAUNCH_TITLE1 1015
#define IDC_LAUNCH_TITLE2 1016
#define IDC_LAUNCH_TITLE3 1017
#define IDC_LABEL_TITLE1 1018
#define IDC_LABEL_TITLE2 1019
#define IDC_LABEL_TITLE3 1020
#define IDC_LAUNCH_MESSAGE 1021
#define IDC_LAUNCH_DEMO 1022
#define IDC_LABEL_DEMO 1023

// Strings
#define IDS_SHORTCUT_FAILED 101
#define IDS_INVALID_PATH 102
#define IDS_TITLE1 103
#define IDS_TITLE2 104
#define IDS_TITLE3 105
#define IDS_INSTALL_DONE 107
#define IDS_PLEASE_WAIT 108
#define IDS_START_MENU_HINT 110
#define IDS_CANCEL 111
#define IDS_QUIT 112
#define IDS_COPY_FAILED 113
#define IDS_DISK_FULL 114
#define IDS_TITLE_IN_USE 115
#define IDS_DEMO 116
#define IDS_INSTALL_FAILED 117
#define IDS_SHUTDOWN_REASON 118
#define IDS_ENTRY_FAILED 119
#define IDS_FOLDER_WRITABLE 120
#define IDS_ALREADY_RUNNING 121

// Icons
#define IDI_PROGRAM 1
#define IDI_TITLE3 131
#define IDI_TITLE2 133
#define IDI_TITLE1 143

// Button images: pressed, then normal (also focused)
#define IDB_TITLE1_PRESSED 1000
#define IDB_TITLE1 1001
#define IDB_TITLE2_PRESSED 2000
#define IDB_TITLE2 2001
#define IDB_TITLE3_PRESSED 3000
#define IDB_TITLE3 3001
#define IDB_DEMO_PRESSED 3002
#define IDB_DEMO 3003

// Caption of every window and of the closing hint
#define SETUP_CAPTION "Tolvane Software"
