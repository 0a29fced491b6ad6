#pragma once
// The shell of the person at the desk, at the import slots for one scope. Wine runs one user and
// has no shell window (GetShellWindow gives NULL under Wine 8, also with its desktop running), so
// the desktop's own window stands in for the shell's: its process is another real process, Wine's
// explorer, whose real token the program then opens. The opens can be refused, as Windows may.

#include <windows.h>

#include <memory>

class DeskShell {
public:
    DeskShell();
    ~DeskShell();
    DeskShell(const DeskShell&) = delete;
    DeskShell& operator=(const DeskShell&) = delete;

    // The process the stand-in window belongs to.
    DWORD ProcessId() const;
    // The token the program last opened of that process; null before it did.
    HANDLE Token() const;
    // What the program asked for: of the process, of its token (0 when it did not ask).
    DWORD ProcessAccess() const;
    DWORD TokenAccess() const;

    // No shell window at all, as with no desktop.
    bool none = false;
    // The process, or its token, refused with access denied.
    bool refuseProcess = false;
    bool refuseToken = false;

private:
    struct Slots;
    std::unique_ptr<Slots> m_slots;
};
