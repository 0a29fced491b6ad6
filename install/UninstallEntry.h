#pragma once
// The entry in the system's list of installed programs that each installed title gets: the
// setup writes it, the remover reads it and takes it off. Under the local machine, in the
// 32-bit view on 64-bit Windows, where the system looks for 32-bit programs.

#include <windows.h>

#include <string>

namespace uninstall {
constexpr char kListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Our entries are named after the maker and the title's folder: "Quenvik.Pimlo".
constexpr char kEntryPrefix[] = "Quenvik.";
constexpr char kPublisher[] = "Tolvane Software";
// The remover's switch for a run with no window; accepted in any case, before or after the folder.
constexpr char kQuietSwitch[] = "/quiet";
// A value of our own: the Start-menu folder of the user who installed, with its trailing separator.
constexpr char kMenuFolderValue[] = "QuenvikMenuFolder";

// The key of a title's entry under HKLM.
std::string EntryKey(const std::string& folder);

struct Entry {
    std::string displayName;
    std::string installRoot;  // with its trailing separator
    std::string folder;       // the title's folder and program base name
    std::string menuFolder;   // where its shortcut was written, with its trailing separator; may be empty
    DWORD sizeKiB = 0;
    std::string installDate;  // YYYYMMDD
};

// Writes (or rewrites) the entry and every one of its values; the system's status of the first
// step that failed.
LONG WriteEntry(const Entry& entry);
// Whether the title has an entry; its recorded menu folder in `menuFolder` (empty without one).
bool ReadEntry(const std::string& folder, std::string* menuFolder);
// Takes the title's entry off; ERROR_FILE_NOT_FOUND when there was none.
LONG DeleteEntry(const std::string& folder);

// The KiB the files take, rounded up; files that are not there count for nothing.
DWORD SizeInKiB(const std::string& first, const std::string& second);
// Today as YYYYMMDD, by the local clock.
std::string Today();
}  // namespace uninstall
