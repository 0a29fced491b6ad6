#pragma once
// Paths as the system gives them, brought to the ANSI code page without ever bending one. The
// system's readers are passed in, so that the limits can be tried with paths no drive holds.

#include <windows.h>

#include <memory>
#include <string>

#include "platform/PathLimits.h"

namespace pathtext {
// The characters of `path` as the system counts them, read in the ANSI code page: under UTF-8
// an accented letter takes two bytes and is one character.
std::size_t PathChars(const std::string& path);
// Whether `path` is within the system's limit of kMaxPathChars characters.
inline bool Fits(const std::string& path) { return PathChars(path) <= kMaxPathChars; }

// Readers with the shape of GetCurrentDirectory: the length read, or the size needed with its
// terminator when the buffer is too small, or 0 on failure.
using AnsiDirectoryReader = DWORD (*)(DWORD size, char* buffer);
using WideDirectoryReader = DWORD (*)(DWORD size, wchar_t* buffer);

// A directory the system reports, whatever its length: the ANSI form gives up past MAX_PATH, so
// a longer one is read in the wide form and brought to the code page. Empty if neither reads.
std::string ReadDirectory(AnsiDirectoryReader readAnsi, WideDirectoryReader readWide);

// The shape of WideCharToMultiByte.
using WideToAnsi = int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);

// A path as the ANSI functions will read it, only when the code page writes each of its
// characters exactly and it is at most 259 characters long; otherwise empty.
std::string ExactAnsi(const wchar_t* wide, WideToAnsi convert = &WideCharToMultiByte);

// The shape of GetModuleFileNameW for the running program: the length read, or `size` when it
// was cut short; 0 on failure.
using ModulePathReader = DWORD (*)(wchar_t* buffer, DWORD size);

// The full path of the running program, whatever its length; null if the system gives none.
std::unique_ptr<wchar_t[]> ProgramPath(ModulePathReader read);

// The folder of the running program, with its trailing separator, as ExactOrShortAnsi gives it:
// never a look-alike; empty without a form the code page writes exactly.
std::string ProgramFolder();

// The Start menu's Programs folder of `user` (a token), or of the user running the program when
// null, as ExactOrShortAnsi gives it: a user whose profile name the code page cannot write still
// gets the real folder, by its 8.3 form; empty without one.
std::string ProgramsMenuFolder(HANDLE user = nullptr);

// `path` exactly when the code page writes it, else the 8.3 form of the existing path when that
// is written exactly; otherwise empty, and nothing stands in for it.
std::string ExactOrShortAnsi(const wchar_t* path);

// The existing `path` (in the code page) in letters every code page reads alike: itself when it
// is ASCII, else its 8.3 form when that is; else itself.
std::string AsciiOrShort(const std::string& path);
}  // namespace pathtext
