#pragma once
// System functions newer than the oldest system the build names, declared here since the system
// headers leave them out for it. They are called as any other, through platform/LateImports.cpp.

#include <windows.h>

extern "C" {
__declspec(dllimport) BOOL WINAPI ShutdownBlockReasonCreate(HWND window, LPCWSTR reason);
__declspec(dllimport) BOOL WINAPI ShutdownBlockReasonDestroy(HWND window);
}
