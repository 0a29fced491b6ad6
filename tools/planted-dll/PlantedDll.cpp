// A stand-in for a hostile DLL left beside the setup. Copied under the names of system DLLs;
// when any process loads it, it leaves %TEMP%\planted-<name>.loaded with that process's path.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char module[MAX_PATH], process[MAX_PATH], marker[MAX_PATH];
    if (!GetModuleFileNameA(self, module, MAX_PATH) || !GetModuleFileNameA(nullptr, process, MAX_PATH))
        return TRUE;
    const char* base = module;
    for (const char* p = module; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    const DWORD n = GetTempPathA(MAX_PATH, marker);
    if (n == 0 || n + lstrlenA(base) + 16 >= MAX_PATH) return TRUE;
    lstrcatA(marker, "planted-");
    lstrcatA(marker, base);
    lstrcatA(marker, ".loaded");
    HANDLE f = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(f, process, lstrlenA(process), &written, nullptr);
        CloseHandle(f);
    }
    return TRUE;
}
