#pragma once
// The titles' display names (res/titles.rc), in the string table of both programs.

// Strings, fixed 103-105; new ones from 300 to 399
#define IDS_TITLE1 103
#define IDS_TITLE2 104
#define IDS_TITLE3 105
