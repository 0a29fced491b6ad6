#include "tests/support/DeskShell.h"

#include "tests/support/ImportSlot.h"

extern "C" void* g_getShellWindowSlot __asm__("__imp__GetShellWindow@0");
extern "C" void* g_openProcessSlot __asm__("__imp__OpenProcess@12");
extern "C" void* g_openProcessTokenSlot __asm__("__imp__OpenProcessToken@12");

namespace {
using OpenProcessFn = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);

// The one shell in place, and the real functions it hands calls on to.
DeskShell* g_shell = nullptr;
OpenProcessFn g_realOpenProcess = nullptr;
OpenProcessTokenFn g_realOpenProcessToken = nullptr;
DWORD g_processAccess = 0, g_tokenAccess = 0;
HANDLE g_token = nullptr;

HWND WINAPI ShellWindow() { return g_shell->none ? nullptr : GetDesktopWindow(); }

HANDLE WINAPI OpenShellProcess(DWORD access, BOOL inherit, DWORD id) {
    if (id != g_shell->ProcessId()) return g_realOpenProcess(access, inherit, id);
    g_processAccess = access;
    if (g_shell->refuseProcess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return g_realOpenProcess(access, inherit, id);
}

BOOL WINAPI OpenShellToken(HANDLE process, DWORD access, PHANDLE token) {
    if (GetProcessId(process) != g_shell->ProcessId()) return g_realOpenProcessToken(process, access, token);
    g_tokenAccess = access;
    if (g_shell->refuseToken) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const BOOL opened = g_realOpenProcessToken(process, access, token);
    if (opened) g_token = *token;
    return opened;
}
}  // namespace

struct DeskShell::Slots {
    ImportSwap window{g_getShellWindowSlot, reinterpret_cast<void*>(&ShellWindow)};
    ImportSwap process{g_openProcessSlot, reinterpret_cast<void*>(&OpenShellProcess)};
    ImportSwap token{g_openProcessTokenSlot, reinterpret_cast<void*>(&OpenShellToken)};
};

DeskShell::DeskShell() {
    g_shell = this;
    g_processAccess = g_tokenAccess = 0;
    g_token = nullptr;
    m_slots = std::make_unique<Slots>();
    g_realOpenProcess = reinterpret_cast<OpenProcessFn>(m_slots->process.real());
    g_realOpenProcessToken = reinterpret_cast<OpenProcessTokenFn>(m_slots->token.real());
}

DeskShell::~DeskShell() {
    m_slots.reset();
    g_shell = nullptr;
}

DWORD DeskShell::ProcessId() const {
    DWORD id = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &id);
    return id;
}

HANDLE DeskShell::Token() const { return g_token; }
DWORD DeskShell::ProcessAccess() const { return g_processAccess; }
DWORD DeskShell::TokenAccess() const { return g_tokenAccess; }
