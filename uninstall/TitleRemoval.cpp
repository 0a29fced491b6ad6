#include "uninstall/TitleRemoval.h"

#include "install/FileCopy.h"
#include "platform/ExactOpen.h"
#include "platform/LateImports.h"

namespace {
// FILE_BASIC_INFO and FILE_RENAME_INFO, which the headers name only for Vista.
struct BasicInfo {
    LARGE_INTEGER creation, access, write, change;  // 0: left as it is
    DWORD attributes;
};
static_assert(sizeof(BasicInfo) == 40, "FILE_BASIC_INFO's layout");
struct RenameInfo {
    BOOLEAN replace;
    HANDLE root;
    DWORD bytes;
    wchar_t name[MAX_PATH];
};

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string WithoutTrailingSeparator(const std::string& path) {
    return EndsWith(path, "\\") ? path.substr(0, path.size() - 1) : path;
}

// Nothing is there, or nothing of ours can be: the setup writes no path the system refuses.
bool Missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
}

enum class Opened { Held, Missing, NotAsNamed, InUse };

// Changes the read-only mark of `path` by name, while a handle checked as named keeps the file
// from being renamed, deleted or swapped. True when it was `from` and is now the other way.
bool FlipReadOnlyByName(const std::string& path, bool from) {
    const FileHandle check = OpenExactly(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (!check) return false;
    const DWORD attributes = AttributesOf(check.get());
    if (((attributes & FILE_ATTRIBUTE_READONLY) != 0) != from) return false;
    const DWORD flipped = attributes ^ FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesA(path.c_str(), flipped ? flipped : FILE_ATTRIBUTE_NORMAL);
}

// Opens `path` to delete it, only as what the path names. A folder is held open while what it
// holds is taken off, so that it cannot be renamed or replaced meanwhile; a file is held with
// no sharing, so that nothing can start or open one in between. Wine run by an ordinary user
// refuses a read-only file to a handle that may change its attributes, where Windows grants it:
// then the mark is taken off by name first, and `clearedReadOnly` says so.
Opened OpenForDeletion(const std::string& path, bool folder, FileHandle* out, bool* clearedReadOnly = nullptr) {
    auto open = [&] {
        *out = OpenExactly(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                           folder ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, OPEN_EXISTING,
                           folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    };
    open();
    if (clearedReadOnly) *clearedReadOnly = false;
    if (!*out && !folder && GetLastError() == ERROR_ACCESS_DENIED && FlipReadOnlyByName(path, true)) {
        open();
        const DWORD error = GetLastError();
        if (*out && clearedReadOnly) {
            *clearedReadOnly = true;
        } else {
            out->reset();
            FlipReadOnlyByName(path, false);
            SetLastError(error ? error : ERROR_ACCESS_DENIED);
        }
    }
    if (*out) return Opened::Held;
    const DWORD error = GetLastError();
    if (Missing(error)) return Opened::Missing;
    return error == kNotAsNamed ? Opened::NotAsNamed : Opened::InUse;
}

bool SetAttributes(HANDLE file, DWORD attributes) {
    BasicInfo info = {};
    info.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, kFileBasicInfo, &info, sizeof info);
}

// Read-only refuses the mark: it is taken off first, and put back when the mark is.
bool Mark(HANDLE file, DWORD attributes) {
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    if (MarkForDeletion(file, true)) return true;
    if (readOnly) SetAttributes(file, attributes);
    return false;
}

void Unmark(HANDLE file, DWORD attributes) {
    MarkForDeletion(file, false);
    if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributes(file, attributes);
}

// Whether the open `file` is still as the setup recorded it.
bool Unchanged(HANDLE file, const uninstall::FileRecord& record) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    const ULONGLONG size = (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return size == record.size && CompareFileTime(&info.ftLastWriteTime, &record.written) == 0;
}

// A file of ours with no one else's use: deleted as its handle closes, else at the next start.
// Only a name the check has just held is given to the system for then.
void DeleteNowOrAtNextStart(const std::string& path) {
    FileHandle file;
    if (OpenForDeletion(path, false, &file) == Opened::Held && Mark(file.get(), AttributesOf(file.get()))) return;
    if (file) MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The files of `folder` (with its trailing separator) whose names `ours` takes: exact names
// only, no folder walked. Listed before the folder is held for deletion, which the listing
// would have to share.
template <class Rule>
std::vector<std::string> Leftovers(const std::string& folder, const char* pattern, Rule ours) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    FindHandle find(FindFirstFileA((folder + pattern).c_str(), &entry));
    if (!find) return found;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ours(entry.cFileName))
            found.push_back(folder + entry.cFileName);
    } while (FindNextFileA(find.get(), &entry));
    return found;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
}  // namespace

bool IsOurMenuFolder(const std::string& folder, const std::string& displayName) {
    const std::string ending = std::string("\\") + paths::kMakerFolder + "\\" + displayName + "\\";
    const bool onADrive = folder.size() > 3 && folder[1] == ':' && folder[2] == '\\';
    // Steps up or aside could lead the name's last part anywhere.
    const bool plain = folder.find("\\..\\") == std::string::npos && folder.find("\\.\\") == std::string::npos &&
                       folder.find('/') == std::string::npos && folder.find("\\\\") == std::string::npos;
    return onADrive && plain && folder.size() > ending.size() + 2 && EndsWith(folder, ending);
}

// "UNI" and four hex digits, as this remover names itself; "uni" and one to four, as the
// system's temporary names that earlier ones took.
bool IsRenamedRemover(const char* name) {
    const std::size_t length = lstrlenA(name);
    if (length < 9 || length > 12 || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name, 3, "UNI", 3) != 2 ||
        lstrcmpiA(name + length - 4, ".tmp") != 0)
        return false;
    for (std::size_t i = 3; i < length - 4; ++i)
        if (!IsHexDigit(name[i])) return false;
    return true;
}

TitleRemoval::TitleRemoval(const std::string& installRoot, const CatalogueEntry& title,
                           const std::string& displayName, const uninstall::Entry& entry,
                           const std::string& programs)
    : m_installRoot(installRoot), m_title(title), m_displayName(displayName), m_entry(entry) {
    if (IsOurMenuFolder(entry.menuFolder, displayName))
        m_menuFolder = entry.menuFolder;
    else if (!programs.empty())
        // Where the setup would have written it for this user.
        m_menuFolder = paths::MenuFolder(programs, displayName) + "\\";
}

void TitleRemoval::Keep(const std::string& folder) {
    for (const std::string& kept : m_kept)
        if (lstrcmpiA(kept.c_str(), folder.c_str()) == 0) return;
    m_kept.push_back(folder);
}

// Holds `path` for deletion when it is ours: there as named, and, when `checked` and the entry
// records its files, as recorded. False when it is there but cannot be held (running, open).
bool TitleRemoval::HoldOurs(const std::string& path, bool checked, bool hasRecord,
                            const uninstall::FileRecord& record, const std::string& folder) {
    FileHandle file;
    bool clearedReadOnly = false;
    switch (OpenForDeletion(path, false, &file, &clearedReadOnly)) {
    case Opened::Missing:
        return true;
    case Opened::NotAsNamed:
        Keep(folder);
        return true;
    case Opened::InUse:
        return false;
    case Opened::Held:
        break;
    }
    // An entry of an earlier build records nothing: its files go by the catalogue's names.
    // As it was before this run looked at it.
    const DWORD attributes = AttributesOf(file.get()) | (clearedReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    if (checked && m_entry.recorded && !(hasRecord && Unchanged(file.get(), record))) {
        if (clearedReadOnly) SetAttributes(file.get(), attributes);
        Keep(folder);
        return true;
    }
    m_files.push_back(Held{std::move(file), attributes, path});
    return true;
}

bool TitleRemoval::HoldFolder(const std::string& folder, FileHandle* out) {
    switch (OpenForDeletion(WithoutTrailingSeparator(folder), true, out)) {
    case Opened::NotAsNamed:
        Keep(folder);
        return true;
    case Opened::InUse:
        return false;
    default:
        return true;
    }
}

bool TitleRemoval::RemoveFiles() {
    m_kept.clear();
    const std::string folder = m_installRoot + m_title.folder + "\\";
    const uninstall::FileRecord none;
    // Unfinished copies of a setup that was ended are the setup's, not the user's. Held before
    // the folder is: Wine reads no long form of a name in a folder held for deletion.
    for (const std::string& path : Leftovers(folder, "~???.tmp", &IsCopyName)) {
        FileHandle file;
        if (OpenForDeletion(path, false, &file) == Opened::Held) m_leftovers.push_back(Held{std::move(file), 0, path});
    }
    bool held = HoldFolder(folder, &m_folder);
    if (m_folder) {
        // The program last: when it runs, its refusal takes back the marks made before it.
        held = HoldOurs(paths::IconFile(m_installRoot, m_title.folder), true, m_entry.hasIcon, m_entry.icon, folder) &&
               HoldOurs(paths::ProgramFile(m_installRoot, m_title.folder), true, m_entry.hasProgram,
                        m_entry.program, folder);
    }
    if (held && !m_menuFolder.empty()) {
        held = HoldFolder(m_menuFolder, &m_menu);
        // The shortcut goes even when the user edited it: it starts the program that goes.
        if (m_menu)
            held = HoldOurs(paths::ShortcutFile(WithoutTrailingSeparator(m_menuFolder), m_displayName), false, false,
                            none, m_menuFolder);
    }
    // All or none: a running program refuses the mark, and the marks already made are taken back.
    for (std::size_t i = 0; held && i < m_files.size(); ++i) {
        if (Mark(m_files[i].file.get(), m_files[i].attributes)) continue;
        while (i-- > 0) Unmark(m_files[i].file.get(), m_files[i].attributes);
        held = false;
    }
    if (!held) {
        // Nothing changed: a read-only mark taken off to open a file is put back.
        for (Held& h : m_files)
            if (h.attributes & FILE_ATTRIBUTE_READONLY) SetAttributes(h.file.get(), h.attributes);
        m_files.clear();
        m_leftovers.clear();
        m_folder.reset();
        m_menu.reset();
        return false;
    }
    // One that refuses the mark goes at the next start.
    for (Held& leftover : m_leftovers)
        if (!Mark(leftover.file.get(), AttributesOf(leftover.file.get())))
            MoveFileExA(leftover.path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return true;
}

void TitleRemoval::RemoveHeldFolder(FileHandle& handle, const std::string& folder) {
    if (!handle) return;
    if (!MarkForDeletion(handle.get(), true)) Keep(folder);
    handle.reset();
}

bool TitleRemoval::RemoveFoldersAndEntry() {
    // The files go as their handles close, before their folders are asked to.
    m_files.clear();
    m_leftovers.clear();
    RemoveHeldFolder(m_folder, m_installRoot + m_title.folder + "\\");
    RemoveHeldFolder(m_menu, m_menuFolder);
    const LONG rc = uninstall::DeleteEntry(m_title.folder);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

void TitleRemoval::RemoveSharedWhenLast() {
    uninstall::Entry other;
    for (const CatalogueEntry& e : kCatalogue)
        if (e.copyFiles && uninstall::ReadEntry(e.folder, &other)) return;

    if (!m_menuFolder.empty()) {
        // The group is the menu folder's parent, "...\Quenvik\"; the Programs folder above it.
        const std::string group = m_menuFolder.substr(0, m_menuFolder.size() - m_displayName.size() - 1);
        const std::string programs = group.substr(0, group.size() - sizeof paths::kMakerFolder - 1);
        FileHandle groupHandle;
        if (OpenForDeletion(WithoutTrailingSeparator(group), true, &groupHandle) == Opened::NotAsNamed) Keep(group);
        for (const CatalogueEntry& e : kCatalogue) {
            if (e.copyFiles || !groupHandle) continue;
            const std::string demo = paths::MenuFolder(programs, e.fixedName);
            FileHandle demoHandle;
            const Opened opened = OpenForDeletion(demo, true, &demoHandle);
            if (opened == Opened::NotAsNamed) Keep(demo + "\\");
            if (!demoHandle) continue;
            FileHandle link;
            const std::string shortcut = paths::ShortcutFile(demo, e.fixedName);
            const Opened linkOpened = OpenForDeletion(shortcut, false, &link);
            if (linkOpened == Opened::NotAsNamed) Keep(demo + "\\");
            if (link) Mark(link.get(), AttributesOf(link.get()));
            link.reset();
            RemoveHeldFolder(demoHandle, demo + "\\");
        }
        // Named only when nothing kept inside it is named already.
        bool keptInside = false;
        for (const std::string& kept : m_kept) keptInside = keptInside || kept.compare(0, group.size(), group) == 0;
        if (groupHandle && !MarkForDeletion(groupHandle.get(), true) && !keptInside) Keep(group);
    }

    // Only a folder of ours: the remover may have been copied somewhere else and started there.
    if (!EndsWith(m_installRoot, std::string("\\") + paths::kMakerFolder + "\\")) return;
    for (const std::string& path : Leftovers(m_installRoot, "~???.tmp", &IsCopyName)) DeleteNowOrAtNextStart(path);
    for (const std::string& path : Leftovers(m_installRoot, "uni*.tmp", &IsRenamedRemover))
        DeleteNowOrAtNextStart(path);

    // A running program cannot delete itself: the system deletes it, and then the emptied root,
    // at its next start. Renamed first, through its own handle, so that a setup run before then
    // puts a remover in place that the restart leaves alone; the rename stays in this folder.
    const std::string self = m_installRoot + paths::kRemoverFile;
    FileHandle file(OpenExactly(self, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                OPEN_EXISTING));
    if (!file) return;
    DWORD n = GetTickCount() ^ GetCurrentProcessId();
    for (int tries = 0; tries < 0x100; ++tries, ++n) {
        char name[16];
        wsprintfA(name, "UNI%04lX.TMP", n & 0xFFFF);
        const std::string renamed = m_installRoot + name;
        RenameInfo info = {};
        const int chars = MultiByteToWideChar(CP_ACP, 0, renamed.c_str(), -1, info.name, MAX_PATH);
        if (chars <= 1) return;
        info.bytes = static_cast<DWORD>(chars - 1) * sizeof(wchar_t);
        if (!SetFileInformationByHandle(file.get(), kFileRenameInfo, &info, sizeof info)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) continue;
            return;  // kept under its name: scheduled so, it would take a later install's remover
        }
        if (IsExactly(file.get(), renamed)) MoveFileExA(renamed.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExA(WithoutTrailingSeparator(m_installRoot).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
}
