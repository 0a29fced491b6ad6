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

// How long the removal waits, in all, for files and folders that someone holds for a moment (a
// scanner, the indexer, a delete another handle keeps pending) before it tells the user.
constexpr DWORD kHoldWaitMs = 5000;
constexpr DWORD kRetryMs = 100;

// What a short hold by another program gives.
bool IsShortHold(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

DWORD AttributesOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) ? info.dwFileAttributes : 0;
}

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

// Opens `path` to delete it, only as what the path names; ERROR_SUCCESS or the system's error. A
// folder is held open while what it holds is taken off, so that it cannot be renamed or replaced
// meanwhile; a file is held with no sharing, so that nothing can start or open one in between,
// and for reading, so that its bytes can be checked. A file is asked for writing too: a running
// program refuses that with a sharing violation, so that a mark refused later is a denial.
// Either opens whatever stands at the name, a file or a folder. Wine run by an ordinary user and
// Windows refuse a read-only file to a handle that may write it: then the mark is taken off by
// name first, and `clearedReadOnly` says so.
DWORD OpenForDeletion(const std::string& path, bool folder, FileHandle* out, bool* clearedReadOnly = nullptr) {
    auto open = [&] {
        *out = OpenExactly(path,
                           DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES |
                               (folder ? 0 : FILE_READ_DATA | FILE_WRITE_DATA),
                           folder ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | (folder ? 0 : FILE_FLAG_SEQUENTIAL_SCAN));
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
    return *out ? ERROR_SUCCESS : GetLastError();
}

bool SetAttributes(HANDLE file, DWORD attributes) {
    BasicInfo info = {};
    info.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, kFileBasicInfo, &info, sizeof info);
}

// Read-only refuses the old mark: it is taken off first, and put back when the mark is. False
// with the mark's error.
bool Mark(HANDLE file, DWORD attributes) {
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    if (MarkForDeletion(file, true)) return true;
    const DWORD error = GetLastError();
    if (readOnly) SetAttributes(file, attributes);
    SetLastError(error);
    return false;
}

void Unmark(HANDLE file, DWORD attributes) {
    MarkForDeletion(file, false);
    if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributes(file, attributes);
}

// Whether the open `file` still holds what the setup recorded: the same size and bytes, read
// only when the size is the same. A record of an earlier build has the time of last writing
// instead of the bytes; one that cannot be read says nothing is ours.
bool Unchanged(HANDLE file, const uninstall::FileRecord& record) {
    using Kind = uninstall::FileRecord::Kind;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    const ULONGLONG size = (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if ((record.kind != Kind::Bytes && record.kind != Kind::SizeAndTime) || size != record.bytes.size) return false;
    if (record.kind == Kind::SizeAndTime) return CompareFileTime(&info.ftLastWriteTime, &record.written) == 0;
    return SameBytes(DigestOf(file), record.bytes);
}

// A file of ours with no one else's use: deleted as its handle closes, else at the next start.
// Only a name the check has just held is given to the system for then.
void DeleteNowOrAtNextStart(const std::string& path) {
    FileHandle file;
    if (OpenForDeletion(path, false, &file) == ERROR_SUCCESS &&
        !(AttributesOf(file.get()) & FILE_ATTRIBUTE_DIRECTORY) && Mark(file.get(), AttributesOf(file.get())))
        return;
    if (file) MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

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

bool TitleRemoval::WaitAMoment() {
    if (!m_waiting) {
        m_waiting = true;
        m_waitingSince = GetTickCount();
    }
    if (GetTickCount() - m_waitingSince >= kHoldWaitMs) return false;
    Sleep(kRetryMs);
    return true;
}

TitleRemoval::Opened TitleRemoval::Open(const std::string& path, bool folder, FileHandle* out,
                                        bool* clearedReadOnly) {
    for (;;) {
        const DWORD error = OpenForDeletion(path, folder, out, clearedReadOnly);
        if (error == ERROR_SUCCESS) {
            // A folder at a file's name, or a file at a folder's, is the user's.
            if (((AttributesOf(out->get()) & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder) return Opened::Held;
            if (clearedReadOnly && *clearedReadOnly) SetAttributes(out->get(), AttributesOf(out->get()) | FILE_ATTRIBUTE_READONLY);
            out->reset();
            return Opened::NotAFile;
        }
        if (Missing(error)) return Opened::Missing;
        if (error == kNotAsNamed) return Opened::NotAsNamed;
        if (!IsShortHold(error) || !WaitAMoment())
            return error == ERROR_ACCESS_DENIED ? Opened::Denied : Opened::InUse;
    }
}

bool TitleRemoval::Refused(Opened why, const std::string& folder) {
    m_refusal = why == Opened::Denied ? kDenied : kInUse;
    m_refusedFolder = WithoutTrailingSeparator(folder);
    return false;
}

// Holds `path` for deletion when it is ours: a file there as named, and, when `checked` and the
// entry records its files, as recorded. False when it is there but cannot be held (running,
// open, denied).
bool TitleRemoval::HoldOurs(const std::string& path, bool checked, const uninstall::FileRecord& record,
                            const std::string& folder) {
    FileHandle file;
    bool clearedReadOnly = false;
    const Opened opened = Open(path, false, &file, &clearedReadOnly);
    switch (opened) {
    case Opened::Missing:
        return true;
    case Opened::NotAsNamed:
    case Opened::NotAFile:
        Keep(folder);
        return true;
    case Opened::InUse:
    case Opened::Denied:
        return Refused(opened, folder);
    case Opened::Held:
        break;
    }
    // An entry of an earlier build records nothing: its files go by the catalogue's names.
    // As it was before this run looked at it.
    const DWORD attributes = AttributesOf(file.get()) | (clearedReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    if (checked && m_entry.recorded && !Unchanged(file.get(), record)) {
        if (clearedReadOnly) SetAttributes(file.get(), attributes);
        Keep(folder);
        return true;
    }
    m_files.push_back(Held{std::move(file), attributes, path});
    return true;
}

bool TitleRemoval::HoldFolder(const std::string& folder, FileHandle* out) {
    const Opened opened = Open(WithoutTrailingSeparator(folder), true, out);
    switch (opened) {
    case Opened::NotAsNamed:
        Keep(folder);
        return true;
    case Opened::NotAFile:
        Keep(FolderOf(WithoutTrailingSeparator(folder)));
        return true;
    case Opened::InUse:
    case Opened::Denied:
        return Refused(opened, folder);
    default:
        return true;
    }
}

// A running program refuses the mark, and the marks already made are taken back; a short hold is
// waited out.
bool TitleRemoval::MarkAll() {
    for (;;) {
        std::size_t i = 0;
        while (i < m_files.size() && Mark(m_files[i].file.get(), m_files[i].attributes)) ++i;
        if (i == m_files.size()) return true;
        const DWORD error = GetLastError();
        const std::string folder = FolderOf(m_files[i].path);
        while (i-- > 0) Unmark(m_files[i].file.get(), m_files[i].attributes);
        if (!IsShortHold(error) || !WaitAMoment())
            return Refused(error == ERROR_ACCESS_DENIED ? Opened::Denied : Opened::InUse, folder);
    }
}

RemoverExit TitleRemoval::RemoveFiles() {
    m_kept.clear();
    m_refusal = kRemoved;
    m_refusedFolder.clear();
    const std::string folder = m_installRoot + m_title.folder + "\\";
    const uninstall::FileRecord none;
    // Unfinished copies of a setup that was ended are the setup's, not the user's. Held before
    // the folder is: Wine reads no long form of a name in a folder held for deletion.
    for (const std::string& path : Leftovers(folder, "~???.tmp", &IsCopyName)) {
        FileHandle file;
        if (OpenForDeletion(path, false, &file) == ERROR_SUCCESS &&
            !(AttributesOf(file.get()) & FILE_ATTRIBUTE_DIRECTORY))
            m_leftovers.push_back(Held{std::move(file), 0, path});
    }
    bool held = HoldFolder(folder, &m_folder);
    if (m_folder) {
        // The program last: when it runs, its refusal takes back the marks made before it.
        held = HoldOurs(paths::IconFile(m_installRoot, m_title.folder), true, m_entry.icon, folder) &&
               HoldOurs(paths::ProgramFile(m_installRoot, m_title.folder), true, m_entry.program, folder);
    }
    if (held && !m_menuFolder.empty()) {
        held = HoldFolder(m_menuFolder, &m_menu);
        // The shortcut goes even when the user edited it: it starts the program that goes.
        if (m_menu)
            held = HoldOurs(paths::ShortcutFile(WithoutTrailingSeparator(m_menuFolder), m_displayName), false, none,
                            m_menuFolder);
    }
    // All or none.
    if (held) held = MarkAll();
    if (!held) {
        // Nothing changed: a read-only mark taken off to open a file is put back.
        for (Held& h : m_files)
            if (h.attributes & FILE_ATTRIBUTE_READONLY) SetAttributes(h.file.get(), h.attributes);
        m_files.clear();
        m_leftovers.clear();
        m_folder.reset();
        m_menu.reset();
        return m_refusal;
    }
    // One that refuses the mark goes at the next start.
    for (Held& leftover : m_leftovers)
        if (!Mark(leftover.file.get(), AttributesOf(leftover.file.get())))
            MoveFileExA(leftover.path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return kRemoved;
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
        const Opened groupOpened = Open(WithoutTrailingSeparator(group), true, &groupHandle);
        if (groupOpened == Opened::NotAsNamed) Keep(group);
        if (groupOpened == Opened::NotAFile) Keep(programs + "\\");
        for (const CatalogueEntry& e : kCatalogue) {
            if (e.copyFiles || !groupHandle) continue;
            const std::string demo = paths::MenuFolder(programs, e.fixedName);
            FileHandle demoHandle;
            const Opened opened = Open(demo, true, &demoHandle);
            if (opened == Opened::NotAsNamed) Keep(demo + "\\");
            if (opened == Opened::NotAFile) Keep(group);
            if (!demoHandle) continue;
            FileHandle link;
            const std::string shortcut = paths::ShortcutFile(demo, e.fixedName);
            const Opened linkOpened = Open(shortcut, false, &link);
            if (linkOpened == Opened::NotAsNamed || linkOpened == Opened::NotAFile) Keep(demo + "\\");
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
