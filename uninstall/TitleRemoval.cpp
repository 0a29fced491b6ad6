#include "uninstall/TitleRemoval.h"

#include "install/FileCopy.h"

namespace {
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string WithoutTrailingSeparator(const std::string& path) {
    return EndsWith(path, "\\") ? path.substr(0, path.size() - 1) : path;
}

// Nothing is there, or nothing of ours can be: the setup writes no path the system refuses.
bool Missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_HANDLE;
}

// How long the removal waits, in all, for files and folders that someone holds for a moment (a
// scanner, the indexer, a delete another handle keeps pending) before it tells the user.
constexpr DWORD kHoldWaitMs = 5000;
constexpr DWORD kRetryMs = 100;

// What a short hold by another program gives.
bool IsShortHold(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

// Changes the read-only mark of `name` in `folder` through a handle opened there. True when it
// was `from` and is now the other way.
bool FlipReadOnly(const HeldFolder& folder, const char* name, bool from) {
    const FileHandle file = folder.OpenAttributes(name, FILE_SHARE_READ | FILE_SHARE_WRITE, kFileOnly);
    if (!file) return false;
    const DWORD attributes = AttributesOf(file.get());
    if (((attributes & FILE_ATTRIBUTE_READONLY) != 0) != from) return false;
    return SetAttributesOf(file.get(), attributes ^ FILE_ATTRIBUTE_READONLY);
}

constexpr DWORD kDeleting = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

// Opens `name` in `folder` to delete it; ERROR_SUCCESS or the system's error. A file is held with
// no sharing, so that nothing can start or open it in between, and for reading, so that its bytes
// can be checked. It is asked for writing too: a running program refuses that with a sharing
// violation, so that a mark refused later is a denial. It opens whatever stands at the name, a
// file or a folder. Wine run by an ordinary user and Windows refuse a read-only file to a handle
// that may write it: then the mark is taken off first, and `clearedReadOnly` says so.
DWORD OpenForDeletion(const HeldFolder& folder, const char* name, FileHandle* out, bool* clearedReadOnly = nullptr) {
    auto open = [&] { *out = folder.Open(name, kDeleting | FILE_READ_DATA | FILE_WRITE_DATA, 0, kOpen); };
    open();
    if (clearedReadOnly) *clearedReadOnly = false;
    if (!*out && GetLastError() == ERROR_ACCESS_DENIED && FlipReadOnly(folder, name, true)) {
        open();
        const DWORD error = GetLastError();
        if (*out && clearedReadOnly) {
            *clearedReadOnly = true;
        } else {
            out->reset();
            FlipReadOnly(folder, name, false);
            SetLastError(error ? error : ERROR_ACCESS_DENIED);
        }
    }
    return *out ? ERROR_SUCCESS : GetLastError();
}

// Read-only refuses the old mark: it is taken off first, and put back when the mark is. False
// with the mark's error.
bool Mark(HANDLE file, DWORD attributes) {
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !SetAttributesOf(file, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    if (MarkForDeletion(file, true)) return true;
    const DWORD error = GetLastError();
    if (readOnly) SetAttributesOf(file, attributes);
    SetLastError(error);
    return false;
}

void Unmark(HANDLE file, DWORD attributes) {
    MarkForDeletion(file, false);
    if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributesOf(file, attributes);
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

// A file of ours in `folder` (at `path`) with no one else's use: deleted as its handle closes,
// else at the next start. Only a name the check has just held is given to the system for then.
void DeleteNowOrAtNextStart(const HeldFolder& folder, const char* name, const std::string& path) {
    FileHandle file;
    if (OpenForDeletion(folder, name, &file) == ERROR_SUCCESS &&
        !(AttributesOf(file.get()) & FILE_ATTRIBUTE_DIRECTORY) && Mark(file.get(), AttributesOf(file.get())))
        return;
    if (file) MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

// The names of the files of `folder` (with its trailing separator) that `ours` takes: exact names
// only, no folder walked. Listed by the folder's path, before the folder is held for deletion,
// which the listing would have to share; each is then opened in the held folder.
template <class Rule>
std::vector<std::string> Leftovers(const std::string& folder, const char* pattern, Rule ours) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    FindHandle find(FindFirstFileA((folder + pattern).c_str(), &entry));
    if (!find) return found;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && ours(entry.cFileName))
            found.push_back(entry.cFileName);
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

TitleRemoval::Opened TitleRemoval::Classify(DWORD error) {
    if (error == ERROR_SUCCESS) return Opened::Held;
    if (Missing(error)) return Opened::Missing;
    if (error == kNotAsNamed) return Opened::NotAsNamed;
    // A file at a folder's name.
    if (error == ERROR_DIRECTORY) return Opened::NotAFile;
    if (IsShortHold(error) && WaitAMoment()) return Opened::Retry;
    return error == ERROR_ACCESS_DENIED ? Opened::Denied : Opened::InUse;
}

TitleRemoval::Opened TitleRemoval::Open(const HeldFolder& folder, const char* name, FileHandle* out,
                                        bool* clearedReadOnly) {
    for (;;) {
        const Opened opened = Classify(OpenForDeletion(folder, name, out, clearedReadOnly));
        if (opened == Opened::Retry) continue;
        if (opened != Opened::Held) return opened;
        // A folder at a file's name is the user's.
        if (!(AttributesOf(out->get()) & FILE_ATTRIBUTE_DIRECTORY)) return Opened::Held;
        if (clearedReadOnly && *clearedReadOnly)
            SetAttributesOf(out->get(), AttributesOf(out->get()) | FILE_ATTRIBUTE_READONLY);
        out->reset();
        return Opened::NotAFile;
    }
}

TitleRemoval::Opened TitleRemoval::OpenFolder(const HeldFolder& parent, const char* name, DWORD access,
                                              HeldFolder* out) {
    for (;;) {
        *out = parent.Folder(name, kOpen, access, FILE_SHARE_READ | FILE_SHARE_WRITE);
        const Opened opened = Classify(*out ? ERROR_SUCCESS : GetLastError());
        if (opened != Opened::Retry) return opened;
    }
}

bool TitleRemoval::Refused(Opened why, const std::string& folder) {
    return Refused(why == Opened::Denied ? kDenied : kInUse, folder);
}

bool TitleRemoval::Refused(RemoverExit code, const std::string& folder) {
    m_refusal = code;
    m_refusedFolder = WithoutTrailingSeparator(folder);
    return false;
}

// Holds `name` in `folder` for deletion when it is ours: a file there where `folder` says, and,
// when `checked` and the entry records its files, as recorded. False when it is there but cannot
// be held (running, open, denied). `path` is the folder's, with its trailing separator, for the user.
bool TitleRemoval::HoldOurs(const HeldFolder& folder, const char* name, bool checked,
                            const uninstall::FileRecord& record, const std::string& path) {
    FileHandle file;
    bool clearedReadOnly = false;
    const Opened opened = Open(folder, name, &file, &clearedReadOnly);
    switch (opened) {
    case Opened::Missing:
        return true;
    case Opened::NotAsNamed:
    case Opened::NotAFile:
        Keep(path);
        return true;
    case Opened::InUse:
    case Opened::Denied:
        return Refused(opened, path);
    default:
        break;
    }
    // An entry of an earlier build records nothing: its files go by the catalogue's names.
    // As it was before this run looked at it.
    const DWORD attributes = AttributesOf(file.get()) | (clearedReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    if (checked && m_entry.recorded && !Unchanged(file.get(), record)) {
        if (clearedReadOnly) SetAttributesOf(file.get(), attributes);
        Keep(path);
        return true;
    }
    m_files.push_back(Held{std::move(file), attributes, path + name});
    return true;
}

bool TitleRemoval::HoldFolder(const HeldFolder& parent, const char* name, const std::string& path,
                              HeldFolder* out) {
    const Opened opened = OpenFolder(parent, name, kDeleting, out);
    switch (opened) {
    case Opened::NotAsNamed:
        // Under the install root that is no folder of the user's: what the entry names may be elsewhere.
        if (&parent == &m_root) return Refused(kNotOurFolder, path);
        Keep(path);
        return true;
    case Opened::NotAFile:
        Keep(FolderOf(WithoutTrailingSeparator(path)));
        return true;
    case Opened::InUse:
    case Opened::Denied:
        return Refused(opened, path);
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
    // Unfinished copies of a setup that was ended are the setup's, not the user's.
    const std::vector<std::string> leftovers = Leftovers(folder, "~???.tmp", &IsCopyName);
    // The install root is a level below the folder it is in, which is taken as it is.
    std::string rootName;
    const HeldFolder base = HeldFolder::BaseOf(m_installRoot, &rootName);
    const Opened root = base ? OpenFolder(base, rootName.c_str(), HeldFolder::kHoldAccess, &m_root) : Opened::Missing;
    // The remover runs from the install root: one that cannot be found or checked says nothing
    // of what is left there, and one elsewhere may hold files that are not ours.
    bool held = true;
    if (root == Opened::Missing) held = Refused(kUnverifiable, m_installRoot);
    if (root == Opened::NotAsNamed || root == Opened::NotAFile) held = Refused(kNotOurFolder, m_installRoot);
    if (root == Opened::InUse || root == Opened::Denied) held = Refused(root, m_installRoot);
    if (held && m_root) held = HoldFolder(m_root, m_title.folder, folder, &m_folder);
    if (held && m_folder) {
        for (const std::string& name : leftovers) {
            FileHandle file;
            if (OpenForDeletion(m_folder, name.c_str(), &file) == ERROR_SUCCESS &&
                !(AttributesOf(file.get()) & FILE_ATTRIBUTE_DIRECTORY))
                m_leftovers.push_back(Held{std::move(file), 0, folder + name});
        }
        // The program last: when it runs, its refusal takes back the marks made before it.
        const std::string icon = std::string(m_title.folder) + paths::kIconExt;
        const std::string program = std::string(m_title.folder) + paths::kProgramExt;
        held = HoldOurs(m_folder, icon.c_str(), true, m_entry.icon, folder) &&
               HoldOurs(m_folder, program.c_str(), true, m_entry.program, folder);
    }
    if (held && !m_menuFolder.empty()) {
        // The menu folder's group is a level below the Programs folder, which is taken as it is.
        const std::string group = m_menuFolder.substr(0, m_menuFolder.size() - m_displayName.size() - 1);
        std::string groupName;
        const Opened opened =
            OpenFolder(HeldFolder::BaseOf(group, &groupName), groupName.c_str(), HeldFolder::kHoldAccess, &m_group);
        if (opened == Opened::NotAsNamed || opened == Opened::NotAFile) Keep(m_menuFolder);
        held = opened == Opened::InUse || opened == Opened::Denied ? Refused(opened, group) : true;
        if (m_group) held = HoldFolder(m_group, m_displayName.c_str(), m_menuFolder, &m_menu);
        // The shortcut goes even when the user edited it: it starts the program that goes.
        const std::string shortcut = m_displayName + paths::kShortcutExt;
        if (m_menu) held = HoldOurs(m_menu, shortcut.c_str(), false, none, m_menuFolder);
    }
    // All or none.
    if (held) held = MarkAll();
    if (!held) {
        // Nothing changed: a read-only mark taken off to open a file is put back.
        for (Held& h : m_files)
            if (h.attributes & FILE_ATTRIBUTE_READONLY) SetAttributesOf(h.file.get(), h.attributes);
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

void TitleRemoval::RemoveHeldFolder(HeldFolder& held, const std::string& folder) {
    if (!held) return;
    if (!MarkForDeletion(held.get(), true)) Keep(folder);
    held.reset();
}

bool TitleRemoval::RemoveFoldersAndEntry() {
    // The files go as their handles close, before their folders are asked to.
    m_files.clear();
    m_leftovers.clear();
    RemoveHeldFolder(m_folder, m_installRoot + m_title.folder + "\\");
    RemoveHeldFolder(m_menu, m_menuFolder);
    // With the last title the remover and the root are due at the next start before the entry
    // goes: a remover ended in between leaves the title listed or, after a restart, nothing.
    if (IsLastTitle()) RemoveRootWhenLast();
    const LONG rc = uninstall::DeleteEntry(m_title.folder);
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return true;
    // The entry stays and names the remover: back under its name for a later try.
    if (m_renamed && m_root.MoveHere(m_self.get(), paths::kRemoverFile, false)) m_renamed = false;
    return false;
}

bool TitleRemoval::IsLastTitle() const {
    uninstall::Entry other;
    for (const CatalogueEntry& e : kCatalogue)
        if (e.copyFiles && &e != &m_title && uninstall::ReadEntry(e.folder, &other)) return false;
    return true;
}

void TitleRemoval::RemoveSharedWhenLast() {
    if (!IsLastTitle()) return;

    if (!m_menuFolder.empty()) {
        // The group is the menu folder's parent, "...\Quenvik\", a level below the Programs folder.
        const std::string group = m_menuFolder.substr(0, m_menuFolder.size() - m_displayName.size() - 1);
        const std::string programs = group.substr(0, group.size() - sizeof paths::kMakerFolder - 1);
        // Held so far without sharing its deletion: let go before it is opened to be deleted.
        m_group.reset();
        HeldFolder groupHandle;
        std::string groupName;
        const HeldFolder base = HeldFolder::BaseOf(group, &groupName);
        const Opened groupOpened = OpenFolder(base, groupName.c_str(), kDeleting, &groupHandle);
        if (groupOpened == Opened::NotAsNamed) Keep(group);
        if (groupOpened == Opened::NotAFile) Keep(programs + "\\");
        for (const CatalogueEntry& e : kCatalogue) {
            if (e.copyFiles || !groupHandle) continue;
            const std::string demo = paths::MenuFolder(programs, e.fixedName) + "\\";
            HeldFolder demoHandle;
            const Opened opened = OpenFolder(groupHandle, e.fixedName, kDeleting, &demoHandle);
            if (opened == Opened::NotAsNamed) Keep(demo);
            if (opened == Opened::NotAFile) Keep(group);
            if (!demoHandle) continue;
            FileHandle link;
            const std::string shortcut = std::string(e.fixedName) + paths::kShortcutExt;
            const Opened linkOpened = Open(demoHandle, shortcut.c_str(), &link);
            if (linkOpened == Opened::NotAsNamed || linkOpened == Opened::NotAFile) Keep(demo);
            if (link) Mark(link.get(), AttributesOf(link.get()));
            link.reset();
            RemoveHeldFolder(demoHandle, demo);
        }
        // Named only when nothing kept inside it is named already.
        bool keptInside = false;
        for (const std::string& kept : m_kept) keptInside = keptInside || kept.compare(0, group.size(), group) == 0;
        if (groupHandle && !MarkForDeletion(groupHandle.get(), true) && !keptInside) Keep(group);
    }
}

void TitleRemoval::RemoveRootWhenLast() {
    // Only a folder of ours: the remover may have been copied somewhere else and started there.
    if (!m_root || !EndsWith(m_installRoot, std::string("\\") + paths::kMakerFolder + "\\")) return;
    for (const std::string& name : Leftovers(m_installRoot, "~???.tmp", &IsCopyName))
        DeleteNowOrAtNextStart(m_root, name.c_str(), m_installRoot + name);
    for (const std::string& name : Leftovers(m_installRoot, "uni*.tmp", &IsRenamedRemover))
        DeleteNowOrAtNextStart(m_root, name.c_str(), m_installRoot + name);

    // A running program cannot delete itself: the system deletes it, and then the emptied root,
    // at its next start. Renamed first, through its own handle, so that a setup run before then
    // puts a remover in place that the restart leaves alone; the rename stays in the held root.
    FileHandle& file = m_self;
    file = m_root.Open(paths::kRemoverFile, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, kOpen,
                       kFileOnly);
    if (!file) return;
    DWORD n = GetTickCount() ^ GetCurrentProcessId();
    for (int tries = 0; tries < 0x100; ++tries, ++n) {
        char name[16];
        wsprintfA(name, "UNI%04lX.TMP", n & 0xFFFF);
        // Scheduled before the rename, so that no moment leaves the renamed copy unscheduled; a
        // name already taken is an earlier remover's, due then too.
        MoveFileExA((m_installRoot + name).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        if (!m_root.MoveHere(file.get(), name, false)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) continue;
            file.reset();
            return;  // kept under its name: scheduled so, it would take a later install's remover
        }
        m_renamed = true;
        MoveFileExA(WithoutTrailingSeparator(m_installRoot).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
}
