#include "app/SetupApp.h"

#include <string>

#include "dialogs/SetupDlg.h"
#include "platform/Handles.h"
#include "platform/LateImports.h"

CSetupApp theApp;

namespace {
// One name for the whole machine, not one per session: every user's setup copies into the same
// program-files folder, where a second one would race the first, and clear what it writes.
constexpr char kRunningName[] = "Global\\TolvaneSoftware.QuenvikSetup";

// The full path of the program `process` runs; empty when it cannot be read.
std::string ImageOf(HANDLE process) {
    char path[MAX_PATH];
    DWORD size = MAX_PATH;
    return QueryFullProcessImageNameA(process, 0, path, &size) ? std::string(path, size) : std::string();
}

struct RunningSetup {
    std::string image;
    HWND window;
};

BOOL CALLBACK FindRunningSetup(HWND w, LPARAM found) {
    auto* setup = reinterpret_cast<RunningSetup*>(found);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // From the top down, the first window it works in: a box it shows, else the window itself.
    if (pid == GetCurrentProcessId() || !IsWindowVisible(w) || !IsWindowEnabled(w)) return TRUE;
    KernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process || lstrcmpiA(ImageOf(process.get()).c_str(), setup->image.c_str()) != 0) return TRUE;
    setup->window = w;
    return FALSE;
}

// Brings forward the window the setup already running works in: a window of a process that
// runs this very program file, never one that only has the same caption (a title started from
// the panel may well have).
void BringRunningSetupForward() {
    RunningSetup setup{ImageOf(GetCurrentProcess()), nullptr};
    if (setup.image.empty()) return;
    EnumWindows(&FindRunningSetup, reinterpret_cast<LPARAM>(&setup));
    if (!setup.window) return;
    if (IsIconic(setup.window)) ShowWindow(setup.window, SW_RESTORE);
    // The user has just started this process, which may therefore give the foreground away;
    // the first setup, asked to take it itself, would only flash.
    SetForegroundWindow(setup.window);
}
}  // namespace

BOOL CSetupApp::InitInstance() {
    // Held until the program ends. A name that is taken, or that this process may not open
    // (the first one runs with other rights), means another setup is at work: this one leaves
    // everything to it.
    SetLastError(ERROR_SUCCESS);
    const KernelObject running(CreateMutexA(nullptr, FALSE, kRunningName));
    if (!running || GetLastError() == ERROR_ALREADY_EXISTS) {
        BringRunningSetupForward();
        return FALSE;
    }

    Enable3dControlsStatic();
    CSetupDlg dlg;
    m_pMainWnd = &dlg;
    if (dlg.DoModal() == -1) m_nExitCode = 1;
    m_pMainWnd = nullptr;
    // The selection dialog was the whole program; no message loop follows.
    return FALSE;
}
