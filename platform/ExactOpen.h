#pragma once
// Opening a file or folder in a place an ordinary user can write (the Start menu, a folder outside
// program files), from a program that runs elevated: what is opened is the object the path names,
// never the target of a link on the way there. Act on the handle afterwards, not on the name
// again: a name checked and then used could be swapped in between.

#include <windows.h>

#include <string>

#include "platform/Handles.h"

// The last error when a path led elsewhere than it says: through a link, or to a link itself.
constexpr DWORD kNotAsNamed = ERROR_CANT_RESOLVE_FILENAME;

// Opens `path` (a full ANSI path) as CreateFileA would, without following a reparse point at its
// end, and keeps the handle only when it is at `path` itself: a final path equal to the long form
// of `path` without regard to case, and no reparse point. Otherwise an empty handle, with
// CreateFileA's last error, or kNotAsNamed. Folders are opened with `FILE_FLAG_BACKUP_SEMANTICS`
// in `flags`. A disposition that creates makes the file before the check can refuse it: check the
// folder it goes in first, and hold that folder open.
FileHandle OpenExactly(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0);

// Whether the open `handle` is at `path`, by the rule above.
bool IsExactly(HANDLE handle, const std::string& path);

// Whether the existing paths `a` and `b` (full ANSI paths) name the same place: equal in their
// long forms without regard to case.
bool IsSamePath(const std::string& a, const std::string& b);

// The folder at `path`, made with `security` unless it is there, then opened by the rule above
// and held: it shares reading and writing, not deleting, so it can be neither renamed nor
// swapped while held. Its parent must be held already. `made` tells whether this call made it.
FileHandle HoldFolderExactly(const std::string& path, const SECURITY_ATTRIBUTES* security = nullptr,
                             bool* made = nullptr);

// Marks the open `file` (opened with DELETE) for deletion, or takes the mark back: the file
// acted on is the one the handle holds, whatever its name has become. Where the system has them,
// with POSIX semantics (its name goes as this handle closes, other handles or not, read-only or
// not); elsewhere, as its last handle closes. A folder that holds anything refuses the mark.
// False with the system's error.
bool MarkForDeletion(HANDLE file, bool deleted = true);

// The file at `path` for writing from its start, sharing nothing: the existing one by the rule
// above, else a new one. Nothing that stands at the name is written through, and a link there
// is neither followed nor replaced. Its folder must be held already.
FileHandle WriteExactly(const std::string& path);
