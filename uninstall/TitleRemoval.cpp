#include "uninstall/TitleRemoval.h"

#include <vector>

#include "install/UninstallEntry.h"
#include "platform/Handles.h"
#include "platform/LateImports.h"

namespace {
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Marks the open `file` for deletion when its last handle closes, or takes the mark back.
bool MarkForDeletion(HANDLE file, bool deleted) {
    constexpr int kFileDispositionInfo = 4;
    BOOLEAN disposition = deleted;
    return SetFileInformationByHandle(file, kFileDispositionInfo, &disposition, sizeof disposition);
}

// Deletes every one of `paths` that exists, or none. Each is held open with no sharing while
// all are marked, so nothing can start or open one in between; a running program refuses the
// mark, and the marks already made are taken back.
bool DeleteAllOrNone(const std::vector<std::string>& paths) {
    std::vector<FileHandle> held;
    for (const std::string& path : paths) {
        FileHandle file(CreateFileA(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) {
            if (Missing(GetLastError())) continue;
            return false;
        }
        held.push_back(std::move(file));
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (MarkForDeletion(held[i].get(), true)) continue;
        while (i-- > 0) MarkForDeletion(held[i].get(), false);
        return false;
    }
    return true;  // deleted as the handles close
}

// An empty folder goes; one that holds anything stays, with what it holds.
bool RemoveIfEmpty(const std::string& folder) {
    return RemoveDirectoryA(folder.c_str()) || Missing(GetLastError());
}

std::string WithoutTrailingSeparator(const std::string& path) {
    return EndsWith(path, "\\") ? path.substr(0, path.size() - 1) : path;
}
}  // namespace

bool IsOurMenuFolder(const std::string& folder, const std::string& displayName) {
    const std::string ending = std::string("\\") + paths::kMakerFolder + "\\" + displayName + "\\";
    const bool onADrive = folder.size() > 3 && folder[1] == ':' && folder[2] == '\\';
    // Steps up or aside could lead the name's last part anywhere.
    const bool plain = folder.find("\\..\\") == std::string::npos && folder.find("\\.\\") == std::string::npos &&
                       folder.find('/') == std::string::npos && folder.find("\\\\") == std::string::npos;
    return onADrive && plain && folder.size() > ending.size() + 2 && EndsWith(folder, ending);
}

TitleRemoval::TitleRemoval(const std::string& installRoot, const CatalogueEntry& title,
                           const std::string& displayName, const std::string& menuFolder)
    : m_installRoot(installRoot),
      m_title(title),
      m_menuFolder(IsOurMenuFolder(menuFolder, displayName) ? menuFolder : std::string()),
      m_displayName(displayName) {}

bool TitleRemoval::RemoveFiles() {
    std::vector<std::string> files = {paths::ProgramFile(m_installRoot, m_title.folder),
                                      paths::IconFile(m_installRoot, m_title.folder)};
    if (!m_menuFolder.empty())
        files.push_back(paths::ShortcutFile(WithoutTrailingSeparator(m_menuFolder), m_displayName));
    return DeleteAllOrNone(files);
}

bool TitleRemoval::RemoveFoldersAndEntry() {
    const std::string folder = m_installRoot + m_title.folder;
    if (!RemoveIfEmpty(folder)) m_kept = folder + "\\";
    if (!m_menuFolder.empty()) RemoveIfEmpty(WithoutTrailingSeparator(m_menuFolder));
    const LONG rc = uninstall::DeleteEntry(m_title.folder);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

void TitleRemoval::RemoveSharedWhenLast() {
    std::string ignored;
    for (const CatalogueEntry& e : kCatalogue)
        if (e.copyFiles && uninstall::ReadEntry(e.folder, &ignored)) return;

    if (!m_menuFolder.empty()) {
        // The group is the recorded folder's parent, "...\Quenvik\"; the Programs folder above it.
        const std::string group = m_menuFolder.substr(0, m_menuFolder.size() - m_displayName.size() - 1);
        const std::string programs = group.substr(0, group.size() - sizeof paths::kMakerFolder - 1);
        for (const CatalogueEntry& e : kCatalogue) {
            if (e.copyFiles) continue;
            const std::string demo = paths::MenuFolder(programs, e.fixedName);
            DeleteAllOrNone({paths::ShortcutFile(demo, e.fixedName)});
            RemoveIfEmpty(demo);
        }
        RemoveIfEmpty(WithoutTrailingSeparator(group));
    }

    // Only a folder of ours: the remover may have been copied somewhere else and started there.
    if (!EndsWith(m_installRoot, std::string("\\") + paths::kMakerFolder + "\\")) return;
    // A running program cannot delete itself: the system deletes it, and then the emptied root,
    // at its next start. Renamed first, so that a setup run before then puts a remover in place
    // that the restart leaves alone; the rename stays in this folder, which only administrators
    // can write.
    const std::string self = m_installRoot + paths::kRemoverFile;
    std::string doomed = self;
    char renamed[MAX_PATH];
    if (GetTempFileNameA(m_installRoot.c_str(), "uni", 0, renamed)) {
        if (MoveFileExA(self.c_str(), renamed, MOVEFILE_REPLACE_EXISTING))
            doomed = renamed;
        else
            DeleteFileA(renamed);
    }
    MoveFileExA(doomed.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExA(WithoutTrailingSeparator(m_installRoot).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
