#pragma once
// Resource IDs of the remover. The titles' display names are the setup's (res/resource.h), from
// the one table both programs carry (res/titles.rc).

// Strings
#define IDS_UNKNOWN_TITLE 201
#define IDS_NOT_INSTALLED 202
#define IDS_CONFIRM_REMOVAL 203
#define IDS_TITLE_RUNNING 204
#define IDS_REMOVED 205
#define IDS_FILES_KEPT 206
#define IDS_ENTRY_KEPT 207
#define IDS_NOT_INSTALL_ROOT 208
#define IDS_BUSY 209
#define IDS_NO_ARGUMENT 210
#define IDS_ACCESS_DENIED 211

// Icons
#define IDI_REMOVER 1
