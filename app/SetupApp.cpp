#include "app/SetupApp.h"

#include <string>
#include <utility>

#include "dialogs/SetupDlg.h"
#include "install/UninstallEntry.h"
#include "platform/Handles.h"
#include "platform/LateImports.h"
#include "platform/PathLimits.h"
#include "res/resource.h"

CSetupApp theApp;

namespace {
// Apart from the machine's name: in session 0, Local\ and Global\ are one namespace.
constexpr char kSessionName[] = "Local\\TolvaneSoftware.QuenvikSetup.Session";

// Makes the name `name` this process's own; false when it is taken or may not be opened.
bool TakeName(const char* name, KernelObject* held) {
    SetLastError(ERROR_SUCCESS);
    held->reset(CreateMutexA(nullptr, FALSE, name));
    return *held && GetLastError() != ERROR_ALREADY_EXISTS;
}

// The full path of the program `process` runs; empty when it cannot be read.
std::string ImageOf(HANDLE process) {
    char path[kMaxAnsiPathBytes];
    DWORD size = kMaxAnsiPathBytes;
    return QueryFullProcessImageNameA(process, 0, path, &size) ? std::string(path, size) : std::string();
}

struct RunningSetup {
    std::string image;
    bool hiddenToo;  // any window of it, not only one it works in
    HWND window;
};

BOOL CALLBACK FindRunningSetup(HWND w, LPARAM found) {
    auto* setup = reinterpret_cast<RunningSetup*>(found);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // From the top down, the first window it works in: a box it shows, else the window itself.
    if (pid == GetCurrentProcessId() || (!setup->hiddenToo && (!IsWindowVisible(w) || !IsWindowEnabled(w))))
        return TRUE;
    KernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process || lstrcmpiA(ImageOf(process.get()).c_str(), setup->image.c_str()) != 0) return TRUE;
    setup->window = w;
    return FALSE;
}

// Brings forward the window the setup already running works in: a window of a process that
// runs this very program file, never one that only has the same caption (a title started from
// the panel may well have). False when this session has no such setup: the name is then held by
// a remover, a setup of another session or of another program file, or someone else.
bool BringRunningSetupForward() {
    RunningSetup setup{ImageOf(GetCurrentProcess()), false, nullptr};
    if (setup.image.empty()) return false;
    EnumWindows(&FindRunningSetup, reinterpret_cast<LPARAM>(&setup));
    if (!setup.window) {
        // Between two of its windows it shows none for a moment; it is at work all the same. This
        // process may give the foreground away: the first may bring its next window forward.
        setup.hiddenToo = true;
        EnumWindows(&FindRunningSetup, reinterpret_cast<LPARAM>(&setup));
        if (!setup.window) return false;
        DWORD pid = 0;
        GetWindowThreadProcessId(setup.window, &pid);
        AllowSetForegroundWindow(pid);
        return true;
    }
    if (IsIconic(setup.window)) ShowWindow(setup.window, SW_RESTORE);
    // The user has just started this process, which may therefore give the foreground away;
    // the first setup, asked to take it itself, would only flash.
    SetForegroundWindow(setup.window);
    return true;
}
}  // namespace

BOOL CSetupApp::InitInstance() {
    // The session's name is held to the end, panel included, so that a second start here brings
    // this one's window forward; the machine's only while there is work (the dialog lets it go).
    // A name that is taken, or that this process may not open (the first one runs with other
    // rights), means another setup or a remover is at work: this one leaves everything to it, and
    // says so unless that setup's window comes forward.
    KernelObject session, machine;
    if (!TakeName(kSessionName, &session) || !TakeName(uninstall::kRunningName, &machine)) {
        if (!BringRunningSetupForward()) AfxMessageBox(IDS_ALREADY_RUNNING);
        return FALSE;
    }

    Enable3dControlsStatic();
    CSetupDlg dlg;
    dlg.HoldWhileWorking(std::move(machine));
    m_pMainWnd = &dlg;
    if (dlg.DoModal() == -1) m_nExitCode = 1;
    m_pMainWnd = nullptr;
    // The selection dialog was the whole program; no message loop follows.
    return FALSE;
}
