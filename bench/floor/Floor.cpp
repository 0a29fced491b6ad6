// The floors for the benchmarks: one dialog from a template, built like the setup. Built with
// FLOOR_LOADS_SHELL it first loads the system DLLs the setup's shortcut work needs, shell32 and
// ole32 (with what they import), from System32 as the setup does.
#include <windows.h>

#ifdef FLOOR_LOADS_SHELL
#include <string>
#endif

namespace {
INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

#ifdef FLOOR_LOADS_SHELL
bool LoadFromSystem(const char* dll) {
    char folder[MAX_PATH];
    const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH && LoadLibraryA((std::string(folder, n) + "\\" + dll).c_str()) != nullptr;
}
#endif
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef FLOOR_LOADS_SHELL
    // A floor without them would not be the floor it says it is.
    if (!LoadFromSystem("shell32.dll") || !LoadFromSystem("ole32.dll")) return 3;
#endif
    return static_cast<int>(DialogBoxParamA(instance, MAKEINTRESOURCEA(1), nullptr, Proc, 0));
}
