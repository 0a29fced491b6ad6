#include "platform/DeskUser.h"

#include <cstdlib>

KernelObject OpenDeskUser() {
    const HWND shell = GetShellWindow();
    DWORD id = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &id) || !id) return {};
    const KernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    HANDLE token = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token))
        return {};
    return KernelObject(token);
}

ActingAs::ActingAs(HANDLE user) {
    if (!user) return;
    m_impersonating = ImpersonateLoggedOnUser(user) != FALSE;
    m_ok = m_impersonating;
}

ActingAs::~ActingAs() {
    // A thread left acting as the user would do the rest of the run's work as that user: the
    // system's advice is to end the process then.
    if (m_impersonating && !RevertToSelf()) std::abort();
}
