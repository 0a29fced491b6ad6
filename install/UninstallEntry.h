#pragma once
// The entry in the system's list of installed programs that each installed title gets: the
// setup writes it, the remover reads it and takes it off. Under the local machine, in the
// 32-bit view on 64-bit Windows, where the system looks for 32-bit programs.

#include <windows.h>

#include <string>

#include "platform/Sha256.h"

namespace uninstall {
constexpr char kListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Where Windows looks for a 32-bit program's entry; the same key on 32-bit Windows.
constexpr REGSAM kListView = KEY_WOW64_32KEY;
// Our entries are named after the maker and the title's folder: "Quenvik.Pimlo".
constexpr char kEntryPrefix[] = "Quenvik.";
constexpr char kPublisher[] = "Tolvane Software";
// The remover's switch for a run with no window; accepted in any case, before or after the folder.
constexpr char kQuietSwitch[] = "/quiet";
// Where the title's files are, with its trailing separator; the remover's own folder must be its parent.
constexpr char kInstallLocationValue[] = "InstallLocation";
// A value of our own: the Start-menu folder of the user who installed, with its trailing separator.
constexpr char kMenuFolderValue[] = "QuenvikMenuFolder";
// Values of our own: what each file the setup put in place held, the rule by which the remover
// tells a file the user changed from ours. Each is 40 bytes: the size, little-endian, then the
// SHA-256 of the bytes written. An earlier build wrote 16: the size, then the FILETIME of last
// writing. Empty, the file's bytes could not be hashed.
constexpr char kProgramRecordValue[] = "QuenvikProgramRecord";
constexpr char kIconRecordValue[] = "QuenvikIconRecord";
constexpr DWORD kRecordBytes = 8 + kSha256Bytes;
constexpr DWORD kTimedRecordBytes = 16;
// The one name for the machine that a setup or a remover holds while it works: whoever takes it
// first keeps every other one from changing the installation meanwhile. A setup lets it go once
// its run's work is done, before its launch panel shows.
constexpr char kRunningName[] = "Global\\TolvaneSoftware.QuenvikSetup";

// A file as the setup left it, as its record says.
struct FileRecord {
    enum class Kind {
        None,        // no record
        Bytes,       // its size and SHA-256 (this build's)
        SizeAndTime, // its size and time of last writing (an earlier build's)
        Unreadable,  // there, but of another type or length, or written without a hash
    };
    Kind kind = Kind::None;
    FileDigest bytes;       // Bytes: the size and hash; SizeAndTime: the size
    FILETIME written = {};  // SizeAndTime
};

// What the remover reads of a title's entry.
struct Entry {
    std::string menuFolder;        // as recorded; empty when missing, of another type or too long
    std::string installLocation;   // as recorded, when the code page writes it exactly; else empty
    // Written with a record of its files, readable or not: only an entry of a build before the
    // records has none.
    bool recorded = false;
    FileRecord program, icon;
};

// The key of a title's entry under HKLM.
std::string EntryKey(const std::string& folder);

// Writes (or rewrites) the entry of the title installed as `folder` under `installRoot` (with
// its trailing separator), named `displayName`, whose shortcut is in `menuFolder` (with its
// trailing separator; empty without one), with every one of its values: the size of its files
// now, today's date, the record of the program just put in place, `program`, and of the icon
// when this run put one in place, `icon` (else the icon's earlier record stays, or none). A value
// this build does not write goes. The system's status of the first step that failed; then no
// entry is left.
LONG WriteEntry(const std::string& displayName, const std::string& installRoot, const std::string& folder,
                const std::string& menuFolder, const FileDigest& program, const FileDigest* icon);
// Whether the title has an entry; what it records in `entry`.
// In UninstallEntryRead.cpp, which only the remover is built with.
bool ReadEntry(const std::string& folder, Entry* entry);
// Whether the title has an entry now, whatever it holds.
bool HasEntry(const std::string& folder);
// Takes the title's entry off; ERROR_FILE_NOT_FOUND when there was none.
LONG DeleteEntry(const std::string& folder);

}  // namespace uninstall
