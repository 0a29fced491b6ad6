#pragma once
// The person at the desk: the account signed in at the desktop, whose shell runs unelevated. The
// elevated program runs as the administrator who typed the password (over the shoulder, another
// account) or as the same account elevated; what it makes in the user's own places, and the
// programs it starts for the user, are made and started as the person at the desk.

#include <windows.h>

#include "platform/Handles.h"

// The token of the shell's process, for querying, impersonating and duplicating; null where no
// shell runs (no desktop; Wine has none) or its process or its token cannot be opened.
KernelObject OpenDeskUser();

// For one scope the calling thread acts as `user`, so that the system refuses it what that user
// could not do; with a null `user` it stays as it is. Other threads are not changed.
class ActingAs {
public:
    explicit ActingAs(HANDLE user);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

    // False when `user` could not be taken on: then nothing should be done for that user.
    explicit operator bool() const { return m_ok; }

private:
    bool m_impersonating = false;
    bool m_ok = true;
};
