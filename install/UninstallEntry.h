#pragma once
// The entry in the system's list of installed programs that each installed title gets: the
// setup writes it, the remover reads it and takes it off. Under the local machine, in the
// 32-bit view on 64-bit Windows, where the system looks for 32-bit programs.

#include <windows.h>

#include <string>

namespace uninstall {
constexpr char kListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Where Windows looks for a 32-bit program's entry; the same key on 32-bit Windows.
constexpr REGSAM kListView = KEY_WOW64_32KEY;
// Our entries are named after the maker and the title's folder: "Quenvik.Pimlo".
constexpr char kEntryPrefix[] = "Quenvik.";
constexpr char kPublisher[] = "Tolvane Software";
// The remover's switch for a run with no window; accepted in any case, before or after the folder.
constexpr char kQuietSwitch[] = "/quiet";
// A value of our own: the Start-menu folder of the user who installed, with its trailing separator.
constexpr char kMenuFolderValue[] = "QuenvikMenuFolder";

// The key of a title's entry under HKLM.
std::string EntryKey(const std::string& folder);

// Writes (or rewrites) the entry of the title installed as `folder` under `installRoot` (with
// its trailing separator), named `displayName`, whose shortcut is in `menuFolder` (with its
// trailing separator; empty without one), with every one of its values: the size of its files
// now, today's date. The system's status of the first step that failed; then no entry is left.
LONG WriteEntry(const std::string& displayName, const std::string& installRoot, const std::string& folder,
                const std::string& menuFolder);
// Whether the title has an entry; its recorded menu folder in `menuFolder` (empty without one).
// In UninstallEntryRead.cpp, which only the remover is built with.
bool ReadEntry(const std::string& folder, std::string* menuFolder);
// Takes the title's entry off; ERROR_FILE_NOT_FOUND when there was none.
LONG DeleteEntry(const std::string& folder);

}  // namespace uninstall
