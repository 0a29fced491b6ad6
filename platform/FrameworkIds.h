#pragma once
// The framework's own string table, above every program's IDs: fixed 61474; new ones from
// 57344 to 65535.
#define AFX_IDS_APP_TITLE 57344
#define AFX_IDS_RESOURCE_EXCEPTION 61474
