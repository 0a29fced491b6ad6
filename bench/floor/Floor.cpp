// The floors for the benchmarks: one dialog from a template, built like the setup. Built with
// FLOOR_LOADS_SHELL it first loads the system DLLs the setup's shortcut work needs, shell32 and
// ole32 (with what they import), from System32 as the setup does. With FLOOR_RUNS_WORKER as
// well, a second thread waits beside the dialog, as the setup's copy runs on one while the
// notice answers: what the system keeps for a thread is no part of the setup.
#include <windows.h>

#ifdef FLOOR_RUNS_WORKER
#define FLOOR_LOADS_SHELL
#endif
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

#ifdef FLOOR_RUNS_WORKER
DWORD WINAPI Worker(LPVOID done) { return WaitForSingleObject(static_cast<HANDLE>(done), INFINITE); }
#endif
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef FLOOR_LOADS_SHELL
    // A floor without them would not be the floor it says it is.
    if (!LoadFromSystem("shell32.dll") || !LoadFromSystem("ole32.dll")) return 3;
#endif
#ifdef FLOOR_RUNS_WORKER
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE worker = done ? CreateThread(nullptr, 0, Worker, done, 0, nullptr) : nullptr;
    if (!worker) return 4;
#endif
    const int result = static_cast<int>(DialogBoxParamA(instance, MAKEINTRESOURCEA(1), nullptr, Proc, 0));
#ifdef FLOOR_RUNS_WORKER
    SetEvent(done);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    CloseHandle(done);
#endif
    return result;
}
