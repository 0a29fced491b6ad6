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
#include "platform/HeldFolder.h"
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

// The level `path` (its full path) in the held `parent`, made when `disposition` allows it and it
// is not there. One that is not there and cannot be made, or whose path passes 259 characters, is
// told as a path that fails; one that is there as something else (a file, a link) is not told
// here: what needs it tells its own failure.
HeldFolder Level(const HeldFolder& parent, const std::string& path, Disposition disposition) {
    const std::string level = WithoutTrailingSeparator(path);
    HeldFolder held;
    if (Fits(level)) held = parent.Folder(level.substr(level.rfind('\\') + 1).c_str(), disposition);
    const DWORD error = held || !Fits(level) ? ERROR_SUCCESS : GetLastError();
    if (!held && error != kNotAsNamed && error != ERROR_DIRECTORY) AfxMessageBox(IDS_INVALID_PATH);
    return held;
}

// Writes `bytes` to a new file of its own in `folder` and puts it over `name` there by its handle:
// no file at that name is written through, and a link there is left alone. ERROR_SUCCESS, or why not.
DWORD WriteNewOver(const HeldFolder& folder, const char* name, const std::string& bytes) {
    {
        const FileHandle existing = folder.Open(name, FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen);
        if (!existing && GetLastError() == kNotAsNamed) return kNotAsNamed;
    }
    std::string temporary;
    const FileHandle file = folder.NewTemporary(&temporary);
    if (!file) return GetLastError();
    DWORD written = 0;
    if (::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && folder.MoveHere(file.get(), name, true))
        return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    MarkForDeletion(file.get());
    return error ? error : ERROR_WRITE_FAULT;
}

// The title's menu folder in the user's own Start menu, each level below the Programs folder made
// if need be and held before the next is opened in it, and the title's shortcut written there:
// the menu folder with its trailing separator, or empty when there is none, each failure told
// once. The user's Start menu is the user's to change (a level turned into a link would have the
// setup make folders and write into whatever it points to); all the work there is done here.
std::string MakeMenuEntry(CSetupDlg& ops, HANDLE user, const std::string& displayName, const std::string& program,
                          const std::string& icon) {
    const std::string programs = ops.GetProgramsFolder();
    const std::string menuFolder = paths::MenuFolder(programs, displayName);
    const std::string link = paths::ShortcutFile(menuFolder, displayName);
    // Without it the menu folder would land at the root of the current drive, the medium.
    if (programs.empty()) {
        AfxMessageBox(IDS_SHORTCUT_FAILED);
        return {};
    }
    if (!Fits(link)) {
        AfxMessageBox(IDS_INVALID_PATH);
        return {};
    }
    // Folders and the shortcut are made as the person at the desk, so the system refuses what
    // that user could not do there.
    const ActingAs asUser(user);
    if (!asUser) {
        AfxMessageBox(IDS_SHORTCUT_FAILED);
        return {};
    }
    // The Programs folder is taken as the shell gives it, wherever it lies.
    const HeldFolder base = HeldFolder::Base(programs);
    const HeldFolder group =
        base ? Level(base, programs + "\\" + paths::kMakerFolder, kOpenOrCreate) : HeldFolder();
    // A file in the group's place leaves the title's folder nowhere to be made.
    if (base && !group && GetLastError() == ERROR_DIRECTORY) AfxMessageBox(IDS_INVALID_PATH);
    const HeldFolder folder = group ? Level(group, menuFolder, kOpenOrCreate) : HeldFolder();
    if (!folder) {
        // Told as a shortcut that cannot be made; the folder is left as it is.
        AfxMessageBox(IDS_SHORTCUT_FAILED);
        return {};
    }
    ops.CreateShortcut(displayName, program, folder, link, icon, paths::kShortcutArguments);
    return menuFolder + "\\";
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
                                  const HeldFolder& folder, const std::string& linkPath,
                                  const std::string& iconPath, const std::string& arguments) {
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
    // memory, and its bytes into a file of its own in the held folder.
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
    const DWORD error = WriteNewOver(folder, linkPath.substr(linkPath.rfind('\\') + 1).c_str(), bytes);
    return error == ERROR_SUCCESS ? S_OK : report(HRESULT_FROM_WIN32(error));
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

HeldFolder CSetupDlg::HoldInstallRoot(const std::string& installRoot, bool make) {
    // The folder the root is in is the base, program files or a drive's root, taken as it is.
    std::string name;
    return Level(HeldFolder::BaseOf(installRoot, &name), installRoot, make ? kOpenOrCreate : kOpen);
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
    // Whether the program and the icon are in place from this run, and the bytes they were written with.
    bool programCopied = false, iconCopied = false;
    FileDigest programBytes, iconBytes;
    if (copyFiles) {
        // A title whose files could not be copied is told once, by the first failure's cause;
        // its shortcut is made all the same. Each level is opened in the one above it, so nothing
        // is made or written through a link; the root itself is the run's to make.
        const std::string folder = installRoot + folderName;
        const HeldFolder root = HoldInstallRoot(installRoot, false);
        const HeldFolder held = root ? Level(root, folder, kOpenOrCreate) : HeldFolder();
        CopyOutcome failure = CopyOutcome::Copied;
        auto copy = [&](const std::string& from, const std::string& to, FileDigest* bytes) {
            // A source past 259 characters is no file the ANSI forms can read.
            const bool readable = !sourceRoot.empty() && Fits(from);
            const CopyOutcome outcome = !held     ? CopyOutcome::TargetFailed
                                        : readable ? ReplaceWithCopy(from, held, to, &PumpWhileCopying, bytes)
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
            PutRemoverInPlace(sourceRoot, root, installRoot, &PumpWhileCopying);
        }
        // The disc goes on with the next title while this one's box, shortcut and entry are made.
        if (!m_strReadAhead.empty() && Fits(m_strReadAhead)) ReadAheadOf(m_strReadAhead);
        if (failure != CopyOutcome::Copied) AfxMessageBox(CopyFailure(failure, displayName, folder));
    }

    // Where this title's shortcut was written, for the remover; empty when none was.
    const std::string shortcutFolder = MakeMenuEntry(*this, m_deskUser.get(), displayName, program, icon);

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
