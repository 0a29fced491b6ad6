// The installation operations of the selection dialog: folders, directories, shortcuts and
// the installation of one catalogue entry.

#include <shlobj.h>

#include <cwchar>
#include <iterator>

#include "dialogs/SetupDlg.h"
#include "install/Catalogue.h"
#include "install/FileCopy.h"
#include "install/PathText.h"
#include "install/RemoverCopy.h"
#include "install/UninstallEntry.h"
#include "platform/DeskUser.h"
#include "platform/ExactOpen.h"
#include "platform/Handles.h"
#include "platform/WinApp.h"
#include "res/resource.h"

namespace {
using pathtext::Fits;

// What the user is told of a title whose files could not be put in place: the cause, so that
// they know whether to free room, close the title or look at the disc.
std::string CopyFailure(CopyOutcome outcome, const std::string& displayName, const std::string& folder) {
    switch (outcome) {
    case CopyOutcome::DiskFull:
        return LoadResString(IDS_DISK_FULL, {displayName});
    case CopyOutcome::InUse:
        return LoadResString(IDS_TITLE_IN_USE, {displayName});
    case CopyOutcome::TargetFailed:
        return LoadResString(IDS_INSTALL_FAILED, {displayName, folder});
    default:
        return LoadResString(IDS_COPY_FAILED, {displayName});
    }
}

// A copy from the medium may take seconds: the notice keeps answering meanwhile.
void PumpWhileCopying() { AfxGetApp()->PumpPendingMessages(); }

std::string WithoutTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// Each level of the menu folder, from the Programs folder down, made by `ops` if need be (a level
// that cannot be made is told as such) and held by the exact rule before the next is made inside
// it; false at the first that is not as named, or cannot be made. The user's own Start menu is
// the user's to change: a level turned into a link would have the setup make folders and write
// into whatever it points to. All of it is done as `user`, the person at the desk, so the system
// refuses what that user could not do there.
bool HoldMenuFolders(CSetupDlg& ops, HANDLE user, const std::string& programs, const std::string& menuFolder,
                     FileHandle (&held)[3]) {
    const ActingAs asUser(user);
    if (!asUser) return false;
    std::size_t end = programs.size();
    for (FileHandle& level : held) {
        const std::string path = menuFolder.substr(0, end);
        if (!ops.DirectoryExists(path) && !ops.MakeDirectory(path)) return false;
        level = HoldFolderExactly(path);
        if (!level) return false;
        end = menuFolder.find('\\', end + 1);
    }
    return true;
}

// The drive letter part of a directory: everything before the first colon.
std::string DrivePart(std::string directory) {
    const std::size_t colon = directory.find(':');
    if (colon != std::string::npos) directory.erase(colon);
    return directory;
}
}  // namespace

LONG CSetupDlg::GetProgramFilesDir(std::string& out) {
    static_assert(KEY_READ == 0x20019, "read access as the key is opened on every version");
    RegKey key;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                            KEY_READ, key.put());
    if (rc != ERROR_SUCCESS) return rc;

    // The wide form: the ANSI one comes back bent to fit the code page, naming a folder that is
    // not the machine's. At most 255 characters, as the ANSI form's 256 bytes held.
    wchar_t value[256];
    DWORD type = 0;
    DWORD size = sizeof value;
    rc = RegQueryValueExW(key.get(), L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ) return ERROR_INVALID_DATATYPE;
    // The system stores what it was given: a string that fills the buffer with no terminator
    // may have been cut, so it is not used.
    const std::size_t length = wcsnlen(value, size / sizeof *value);
    if (length == std::size(value)) return ERROR_MORE_DATA;
    // Empty, it would put the install root on the current drive, the medium: as if missing.
    if (length == 0) return ERROR_FILE_NOT_FOUND;
    value[length] = L'\0';
    // A relative value ("\\Programs", "C:Programs") would put the root wherever the setup was
    // started, the medium or a stick: only a drive's root and below, or a share, is a folder.
    const bool driveRoot = length >= 3 && ((value[0] | 0x20) >= L'a' && (value[0] | 0x20) <= L'z') &&
                           value[1] == L':' && value[2] == L'\\';
    const bool share = length >= 3 && value[0] == L'\\' && value[1] == L'\\' && value[2] != L'\\';
    if (!driveRoot && !share) return ERROR_BAD_PATHNAME;
    // Without a form the code page writes exactly, the caller falls back to the Windows drive.
    const std::string folder = pathtext::ExactOrShortAnsi(value);
    if (folder.empty()) return ERROR_NO_UNICODE_TRANSLATION;
    out = folder;
    return ERROR_SUCCESS;
}

// The folder that holds the running program, wherever the disc's files were put. When the
// code page cannot write its name, its 8.3 form stands in; with neither it is unavailable
// (empty), and nothing is read from or pointed at instead.
std::string CSetupDlg::GetSourceRoot() { return pathtext::ProgramFolder(); }

std::string CSetupDlg::GetWindowsDrive() {
    auto ansi = [](DWORD size, char* buffer) -> DWORD { return GetWindowsDirectoryA(buffer, size); };
    auto wide = [](DWORD size, wchar_t* buffer) -> DWORD { return GetWindowsDirectoryW(buffer, size); };
    return DrivePart(pathtext::ReadDirectory(ansi, wide)) + ":";
}

std::string CSetupDlg::GetProgramsFolder() { return pathtext::ProgramsMenuFolder(m_deskUser.get()); }

HRESULT CSetupDlg::CreateShortcut(const std::string& description, const std::string& target,
                                  const std::string& linkPath, const std::string& iconPath,
                                  const std::string& arguments) {
    // Each failed step is told, and the link is still written as far as it goes.
    auto report = [](HRESULT status) {
        if (FAILED(status)) AfxMessageBox(IDS_SHORTCUT_FAILED);
        return status;
    };
    // Without the link object, or a way to save it, nothing of this shortcut is written: told once.
    ComPtr<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  link.put_void());
    if (FAILED(hr)) return report(hr);
    ComPtr<IPersistStream> persist;
    hr = link->QueryInterface(IID_IPersistStream, persist.put_void());
    if (FAILED(hr)) return report(hr);

    // A link keeps its target in the code page of the program that writes it, and the shell reads
    // it in its own: outside ASCII the target is given by its 8.3 form, which reads alike in all.
    report(link->SetPath(pathtext::AsciiOrShort(target).c_str()));
    // Started from the menu, the title is in its own folder, where it finds its files by relative paths.
    report(link->SetWorkingDirectory(paths::FolderOf(target).c_str()));
    report(link->SetDescription(description.c_str()));
    if (!iconPath.empty()) report(link->SetIconLocation(iconPath.c_str(), 0));
    if (!arguments.empty()) report(link->SetArguments(arguments.c_str()));

    if (!Fits(linkPath)) return report(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    // Saved by path, the link would be written wherever the name leads by then: it is saved into
    // memory, and its bytes into the file opened and checked here.
    ComPtr<IStream> memory;
    hr = CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(memory.put_void()));
    if (SUCCEEDED(hr)) hr = persist->Save(memory.get(), TRUE);
    ULARGE_INTEGER size{};
    if (SUCCEEDED(hr)) hr = memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &size);
    if (SUCCEEDED(hr)) hr = memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    ULONG read = 0;
    if (SUCCEEDED(hr)) hr = memory->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &read);
    if (SUCCEEDED(hr) && read != bytes.size()) hr = E_FAIL;
    if (FAILED(hr)) return report(hr);
    // Written as the person at the desk, as the folders it goes in were made.
    const ActingAs user(m_deskUser.get());
    const FileHandle file = user ? WriteExactly(linkPath) : FileHandle();
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), read, &written, nullptr) || written != read) {
        const DWORD error = GetLastError();
        return report(HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT));
    }
    return S_OK;
}

BOOL CSetupDlg::CreateDirectoryTree(const std::string& path) {
    if (!Fits(path)) {
        AfxMessageBox(IDS_INVALID_PATH);
        return FALSE;
    }
    const std::string whole = WithoutTrailingSeparator(path);
    std::size_t separator = whole.find('\\');
    if (separator == std::string::npos) return FALSE;
    // The first component (the drive) is taken as given; every level below it is made.
    for (separator = whole.find('\\', separator + 1); separator != std::string::npos;
         separator = whole.find('\\', separator + 1)) {
        const std::string level = whole.substr(0, separator);
        if (!DirectoryExists(level) && !MakeDirectory(level)) return FALSE;
    }
    return DirectoryExists(whole) ? TRUE : MakeDirectory(whole);
}

BOOL CSetupDlg::DirectoryExists(const std::string& path) {
    if (!Fits(path)) return FALSE;
    const std::string name = WithoutTrailingSeparator(path);
    // An empty drive must answer "not there", not ask for a disk.
    ErrorModeScope quiet;
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

BOOL CSetupDlg::MakeDirectory(const std::string& path) {
    if (Fits(path) &&
        CreateDirectoryA(WithoutTrailingSeparator(path).c_str(), nullptr))
        return TRUE;
    AfxMessageBox(IDS_INVALID_PATH);
    return FALSE;
}

std::string CSetupDlg::InstallTitle(std::string sourceRoot, std::string installRoot,
                                    std::string folderName, std::string displayName,
                                    BOOL copyFiles) {
    // No source root: nothing is read through, or points at, a path relative to the current
    // directory. The demo, which runs from there, then has no program and no shortcut.
    if (installRoot.empty()) {
        AfxMessageBox(IDS_SHORTCUT_FAILED);
        return {};
    }
    const std::string program = paths::ProgramFile(installRoot, folderName);
    const std::string icon = paths::IconFile(installRoot, folderName);
    // Past 259 characters the system's ANSI forms cut a path, the shortcut's target among them:
    // the entry is refused as a folder that cannot be made is, and nothing of it is written.
    if (!Fits(program) || !Fits(icon)) {
        AfxMessageBox(IDS_INVALID_PATH);
        return {};
    }
    // Outside program files every user may have been at the root before: nothing there is
    // made or written through a link (the run holds the root itself).
    std::string programFiles;
    const bool exact = GetProgramFilesDir(programFiles) != ERROR_SUCCESS || installRoot != paths::InstallRoot(programFiles);
    // Whether the program and the icon are in place from this run, and the bytes they were written with.
    bool programCopied = false, iconCopied = false;
    FileDigest programBytes, iconBytes;
    if (copyFiles) {
        // A title whose files could not be copied is told once, by the first failure's cause;
        // its shortcut is made all the same.
        const std::string folder = installRoot + folderName;
        FileHandle held;
        if (exact) {
            CreateDirectoryTree(installRoot);
            held = HoldFolderExactly(folder);
        } else {
            CreateDirectoryTree(folder);
        }
        CopyOutcome failure = CopyOutcome::Copied;
        auto copy = [&](const std::string& from, const std::string& to, FileDigest* bytes) {
            // A source past 259 characters is no file the ANSI forms can read.
            const bool readable = !sourceRoot.empty() && Fits(from);
            const CopyOutcome outcome = exact && !held ? CopyOutcome::TargetFailed
                                        : readable     ? ReplaceWithCopy(from, to, &PumpWhileCopying, exact, bytes)
                                                       : CopyOutcome::SourceUnreadable;
            if (failure == CopyOutcome::Copied) failure = outcome;
            return outcome == CopyOutcome::Copied;
        };
        programCopied = copy(paths::ProgramFile(sourceRoot, folderName), program, &programBytes);
        iconCopied = copy(paths::IconFile(sourceRoot, folderName), icon, &iconBytes);
        // Read from the disc once for the run, for the first title put in place: a run that puts
        // none in place leaves no remover behind.
        if (programCopied && !m_bRemoverTried) {
            m_bRemoverTried = true;
            PutRemoverInPlace(sourceRoot, installRoot, &PumpWhileCopying, exact);
        }
        // The disc goes on with the next title while this one's box, shortcut and entry are made.
        if (!m_strReadAhead.empty() && m_strReadAhead.size() <= kMaxPathChars) ReadAheadOf(m_strReadAhead);
        if (failure != CopyOutcome::Copied) AfxMessageBox(CopyFailure(failure, displayName, folder));
    }

    const std::string programs = GetProgramsFolder();
    const std::string menuFolder = paths::MenuFolder(programs, displayName);
    const std::string link = paths::ShortcutFile(menuFolder, displayName);
    // Where this title's shortcut was written, for the remover; empty when none was.
    std::string shortcutFolder;
    if (programs.empty()) {
        // Without it the menu folder would land at the root of the current drive, the medium.
        AfxMessageBox(IDS_SHORTCUT_FAILED);
    } else if (!Fits(link)) {
        AfxMessageBox(IDS_INVALID_PATH);
    } else if (FileHandle held[3]; HoldMenuFolders(*this, m_deskUser.get(), programs, menuFolder, held)) {
        CreateShortcut(displayName, program, link, icon, paths::kShortcutArguments);
        shortcutFolder = menuFolder + "\\";
    } else {
        // Told as a shortcut that cannot be made; the folder is left as it is.
        AfxMessageBox(IDS_SHORTCUT_FAILED);
    }

    // The title's entry in the system's list of installed programs, with the remover it names.
    // Only a title whose program this run put in place gets one; an older entry stays while the
    // program it removes is still there.
    if (copyFiles && !programCopied) {
        if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) uninstall::DeleteEntry(folderName);
    } else if (copyFiles) {
        const DWORD remover = GetFileAttributesA((installRoot + paths::kRemoverFile).c_str());
        bool listed = remover != INVALID_FILE_ATTRIBUTES && !(remover & FILE_ATTRIBUTE_DIRECTORY);
        if (listed)
            listed = uninstall::WriteEntry(displayName, installRoot, folderName, shortcutFolder, programBytes,
                                           iconCopied ? &iconBytes : nullptr) == ERROR_SUCCESS;
        else
            uninstall::DeleteEntry(folderName);  // an entry must name a remover that is there
        if (!listed) AfxMessageBox(LoadResString(IDS_ENTRY_FAILED, {displayName}));
    }
    return program;
}
