#pragma once
// Resource IDs of the setup program; the titles' names are in res/titles.h. Each group keeps its
// fixed IDs as they are and takes a new one from a range of its own, so that IDs added to two
// groups never meet. tools/resource_ids.py, run before anything is compiled, fails on a new ID
// outside its group's range and on two resources of one kind with one ID.

// The remover's build has IDs of its own and none of these.
#if !defined(SETUP_BUILD) && !defined(RC_INVOKED)
#error "res/resource.h belongs to the setup's build (SETUP_BUILD), not the remover's"
#endif

// Dialog templates, fixed 102, 129 and 133; new ones from 140 to 149
#define IDD_SETUP 102
#define IDD_LAUNCH 129
#define IDD_WAIT 133

// Controls of the selection dialog, fixed 1012-1014; new ones from 1100 to 1199
#define IDC_INSTALL_TITLE1 1012
#define IDC_INSTALL_TITLE2 1013
#define IDC_INSTALL_TITLE3 1014

// Controls of the wait notice, fixed 1013-1014; new ones from 1200 to 1299
#define IDC_WAIT_TEXT 1013
#define IDC_WAIT_ICON 1014

// Controls of the launch panel, fixed 1015-1023; new ones from 1300 to 1399
#define IDC_LAUNCH_TITLE1 1015
#define IDC_LAUNCH_TITLE2 1016
#define IDC_LAUNCH_TITLE3 1017
#define IDC_LABEL_TITLE1 1018
#define IDC_LABEL_TITLE2 1019
#define IDC_LABEL_TITLE3 1020
#define IDC_LAUNCH_MESSAGE 1021
#define IDC_LAUNCH_DEMO 1022
#define IDC_LABEL_DEMO 1023

// Strings, fixed 101, 102, 107, 108, 110-112 and 116; new ones from 113 to 199
#define IDS_SHORTCUT_FAILED 101
#define IDS_INVALID_PATH 102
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

// Icons, fixed 1, 131, 133 and 143; new ones from 144 to 199
#define IDI_PROGRAM 1
#define IDI_TITLE3 131
#define IDI_TITLE2 133
#define IDI_TITLE1 143

// Button images, pressed then normal (also focused); fixed 1000-1001, 2000-2001 and
// 3000-3003; new ones from 4000 to 4999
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
