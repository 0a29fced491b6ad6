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

enum class Opened { Held, Missing, NotAsNamed, InUse };

Opened HowOpened(bool held) {
    if (held) return Opened::Held;
    const DWORD error = GetLastError();
    if (Missing(error)) return Opened::Missing;
    return error == kNotAsNamed ? Opened::NotAsNamed : Opened::InUse;
}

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

// Opens the file `name` in `folder` to delete it, held with no sharing, so that nothing can start
// or open it in between. Wine run by an ordinary user refuses a read-only file to a handle that
// may change its attributes, where Windows grants it: then the mark is taken off first, and
// `clearedReadOnly` says so.
Opened OpenForDeletion(const HeldFolder& folder, const char* name, FileHandle* out,
                       bool* clearedReadOnly = nullptr) {
    auto open = [&] { *out = folder.Open(name, kDeleting, 0, kOpen, kFileOnly); };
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
    return HowOpened(static_cast<bool>(*out));
}

// Holds the folder `name` in `parent` to delete it, open while what it holds is taken off, so
// that it cannot be renamed or replaced meanwhile.
Opened HoldForDeletion(const HeldFolder& parent, const char* name, HeldFolder* out) {
    *out = parent.Folder(name, kOpen, kDeleting, FILE_SHARE_READ | FILE_SHARE_WRITE);
    return HowOpened(static_cast<bool>(*out));
}

// Read-only refuses the mark: it is taken off first, and put back when the mark is.
bool Mark(HANDLE file, DWORD attributes) {
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !SetAttributesOf(file, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    if (MarkForDeletion(file, true)) return true;
    if (readOnly) SetAttributesOf(file, attributes);
    return false;
}

void Unmark(HANDLE file, DWORD attributes) {
    MarkForDeletion(file, false);
    if (attributes & FILE_ATTRIBUTE_READONLY) SetAttributesOf(file, attributes);
}

// Whether the open `file` is still as the setup recorded it.
bool Unchanged(HANDLE file, const uninstall::FileRecord& record) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    const ULONGLONG size = (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return size == record.size && CompareFileTime(&info.ftLastWriteTime, &record.written) == 0;
}

// Whether `name` in `folder` is the open `file` itself.
bool IsThere(const HeldFolder& folder, const char* name, HANDLE file) {
    const FileHandle there =
        folder.Open(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen, kFileOnly);
    BY_HANDLE_FILE_INFORMATION a, b;
    return there && GetFileInformationByHandle(there.get(), &a) && GetFileInformationByHandle(file, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// A file of ours in `folder` (at `path`) with no one else's use: deleted as its handle closes,
// else at the next start. Only a name the check has just held is given to the system for then.
void DeleteNowOrAtNextStart(const HeldFolder& folder, const char* name, const std::string& path) {
    FileHandle file;
    if (OpenForDeletion(folder, name, &file) == Opened::Held && Mark(file.get(), AttributesOf(file.get()))) return;
    if (file) MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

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

// Holds `name` in `folder` for deletion when it is ours: there where `folder` says, and, when
// `checked` and the entry records its files, as recorded. False when it is there but cannot be
// held (running, open). `path` is the folder's, with its trailing separator, for the user.
bool TitleRemoval::HoldOurs(const HeldFolder& folder, const char* name, bool checked, bool hasRecord,
                            const uninstall::FileRecord& record, const std::string& path) {
    FileHandle file;
    bool clearedReadOnly = false;
    switch (OpenForDeletion(folder, name, &file, &clearedReadOnly)) {
    case Opened::Missing:
        return true;
    case Opened::NotAsNamed:
        Keep(path);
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
        if (clearedReadOnly) SetAttributesOf(file.get(), attributes);
        Keep(path);
        return true;
    }
    m_files.push_back(Held{std::move(file), attributes, path + name});
    return true;
}

bool TitleRemoval::HoldFolder(const HeldFolder& parent, const char* name, const std::string& path,
                              HeldFolder* out) {
    switch (HoldForDeletion(parent, name, out)) {
    case Opened::NotAsNamed:
        Keep(path);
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
    // Unfinished copies of a setup that was ended are the setup's, not the user's.
    const std::vector<std::string> leftovers = Leftovers(folder, "~???.tmp", &IsCopyName);
    // The install root is a level below the folder it is in, which is taken as it is.
    std::string rootName;
    m_root = HeldFolder::BaseOf(m_installRoot, &rootName).Folder(rootName.c_str(), kOpen);
    // A folder reached only through a link is named as the folder below it would be.
    const Opened root = HowOpened(static_cast<bool>(m_root));
    if (root == Opened::NotAsNamed) Keep(folder);
    bool held = root != Opened::InUse;
    if (m_root) held = HoldFolder(m_root, m_title.folder, folder, &m_folder);
    if (m_folder) {
        for (const std::string& name : leftovers) {
            FileHandle file;
            if (OpenForDeletion(m_folder, name.c_str(), &file) == Opened::Held)
                m_leftovers.push_back(Held{std::move(file), 0, folder + name});
        }
        // The program last: when it runs, its refusal takes back the marks made before it.
        const std::string icon = std::string(m_title.folder) + paths::kIconExt;
        const std::string program = std::string(m_title.folder) + paths::kProgramExt;
        held = HoldOurs(m_folder, icon.c_str(), true, m_entry.hasIcon, m_entry.icon, folder) &&
               HoldOurs(m_folder, program.c_str(), true, m_entry.hasProgram, m_entry.program, folder);
    }
    if (held && !m_menuFolder.empty()) {
        // The menu folder's group is a level below the Programs folder, which is taken as it is.
        const std::string group = m_menuFolder.substr(0, m_menuFolder.size() - m_displayName.size() - 1);
        std::string groupName;
        m_group = HeldFolder::BaseOf(group, &groupName).Folder(groupName.c_str(), kOpen);
        const Opened opened = HowOpened(static_cast<bool>(m_group));
        if (opened == Opened::NotAsNamed) Keep(m_menuFolder);
        held = opened != Opened::InUse;
        if (m_group) held = HoldFolder(m_group, m_displayName.c_str(), m_menuFolder, &m_menu);
        // The shortcut goes even when the user edited it: it starts the program that goes.
        const std::string shortcut = m_displayName + paths::kShortcutExt;
        if (m_menu) held = HoldOurs(m_menu, shortcut.c_str(), false, false, none, m_menuFolder);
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
            if (h.attributes & FILE_ATTRIBUTE_READONLY) SetAttributesOf(h.file.get(), h.attributes);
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
    const LONG rc = uninstall::DeleteEntry(m_title.folder);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

void TitleRemoval::RemoveSharedWhenLast() {
    uninstall::Entry other;
    for (const CatalogueEntry& e : kCatalogue)
        if (e.copyFiles && uninstall::ReadEntry(e.folder, &other)) return;

    if (!m_menuFolder.empty()) {
        // The group is the menu folder's parent, "...\Quenvik\", a level below the Programs folder.
        const std::string group = m_menuFolder.substr(0, m_menuFolder.size() - m_displayName.size() - 1);
        const std::string programs = group.substr(0, group.size() - sizeof paths::kMakerFolder - 1);
        // Held so far without sharing its deletion: let go before it is opened to be deleted.
        m_group.reset();
        HeldFolder groupHandle;
        std::string groupName;
        const HeldFolder base = HeldFolder::BaseOf(group, &groupName);
        if (HoldForDeletion(base, groupName.c_str(), &groupHandle) == Opened::NotAsNamed) Keep(group);
        for (const CatalogueEntry& e : kCatalogue) {
            if (e.copyFiles || !groupHandle) continue;
            const std::string demo = paths::MenuFolder(programs, e.fixedName) + "\\";
            HeldFolder demoHandle;
            if (HoldForDeletion(groupHandle, e.fixedName, &demoHandle) == Opened::NotAsNamed) Keep(demo);
            if (!demoHandle) continue;
            FileHandle link;
            const std::string shortcut = std::string(e.fixedName) + paths::kShortcutExt;
            if (OpenForDeletion(demoHandle, shortcut.c_str(), &link) == Opened::NotAsNamed) Keep(demo);
            if (link) Mark(link.get(), AttributesOf(link.get()));
            link.reset();
            RemoveHeldFolder(demoHandle, demo);
        }
        // Named only when nothing kept inside it is named already.
        bool keptInside = false;
        for (const std::string& kept : m_kept) keptInside = keptInside || kept.compare(0, group.size(), group) == 0;
        if (groupHandle && !MarkForDeletion(groupHandle.get(), true) && !keptInside) Keep(group);
    }

    // Only a folder of ours: the remover may have been copied somewhere else and started there.
    if (!m_root || !EndsWith(m_installRoot, std::string("\\") + paths::kMakerFolder + "\\")) return;
    for (const std::string& name : Leftovers(m_installRoot, "~???.tmp", &IsCopyName))
        DeleteNowOrAtNextStart(m_root, name.c_str(), m_installRoot + name);
    for (const std::string& name : Leftovers(m_installRoot, "uni*.tmp", &IsRenamedRemover))
        DeleteNowOrAtNextStart(m_root, name.c_str(), m_installRoot + name);

    // A running program cannot delete itself: the system deletes it, and then the emptied root,
    // at its next start. Renamed first, through its own handle, so that a setup run before then
    // puts a remover in place that the restart leaves alone; the rename stays in the held root.
    FileHandle file(m_root.Open(paths::kRemoverFile, DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, kOpen, kFileOnly));
    if (!file) return;
    DWORD n = GetTickCount() ^ GetCurrentProcessId();
    for (int tries = 0; tries < 0x100; ++tries, ++n) {
        char name[16];
        wsprintfA(name, "UNI%04lX.TMP", n & 0xFFFF);
        if (!m_root.MoveHere(file.get(), name, false)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) continue;
            return;  // kept under its name: scheduled so, it would take a later install's remover
        }
        if (IsThere(m_root, name, file.get()))
            MoveFileExA((m_installRoot + name).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExA(WithoutTrailingSeparator(m_installRoot).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
}
