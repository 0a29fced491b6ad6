#pragma once
// Resource IDs of the remover; the titles' display names are the ones both programs carry
// (res/titles.h). Each group takes a new ID from a range of its own, apart from the setup's and
// the titles' (tools/resource_ids.py checks them before anything is compiled).

// Strings: new ones from 200 to 299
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
#define IDS_NOT_OUR_FOLDER 212
#define IDS_FOLDER_UNVERIFIABLE 213

// Icons: new ones from 1 to 99; the program's own is the first
#define IDI_REMOVER 1
