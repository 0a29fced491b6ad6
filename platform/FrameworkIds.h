#pragma once
// The framework's own string table; program IDs stay below these.
#define AFX_IDS_APP_TITLE 57344
#define AFX_IDS_RESOURCE_EXCEPTION 61474
