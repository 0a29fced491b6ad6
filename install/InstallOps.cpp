// The installation operations of the selection dialog: folders, directories, shortcuts and
// the installation of one catalogue entry.

#include <shlobj.h>

#include <cstring>
#include <memory>

#include "dialogs/SetupDlg.h"
#include "install/Catalogue.h"
#include "install/FileCopy.h"
#include "install/UninstallEntry.h"
#include "platform/Handles.h"
#include "platform/WinApp.h"
#include "res/resource.h"

namespace {
// Longest path the operations accept: MAX_PATH less the terminator.
constexpr std::size_t kMaxPathChars = MAX_PATH - 1;

// A text of the table with the name put in for its "%s". Built as a string, so that no name
// is too long for it.
std::string TextNaming(UINT id, const std::string& name) {
    std::string text = LoadResString(id);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// A copy from the medium may take seconds: the notice keeps answering meanwhile.
void PumpWhileCopying() { AfxGetApp()->PumpPendingMessages(); }

std::string WithoutTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

// The drive letter part of a directory: everything before the first colon.
std::string DrivePart(std::string directory) {
    const std::size_t colon = directory.find(':');
    if (colon != std::string::npos) directory.erase(colon);
    return directory;
}

// A directory the system reports, whatever its length. The ANSI form gives up past MAX_PATH,
// so a longer one is read in the wide form and brought to the ANSI code page. Both readers
// have the shape of GetCurrentDirectory.
template <class ReadAnsi, class ReadWide>
std::string ReadDirectory(ReadAnsi readAnsi, ReadWide readWide) {
    char buffer[MAX_PATH];
    const DWORD n = readAnsi(MAX_PATH, buffer);
    if (n > 0 && n < MAX_PATH) return std::string(buffer, n);

    // A plain buffer: a wide string class would bring a second string into the program.
    std::unique_ptr<wchar_t[]> wide;
    DWORD length = 0;
    for (DWORD size = readWide(0, nullptr); size > 0; size = length) {
        wide.reset(new wchar_t[size]);
        length = readWide(size, wide.get());
        if (length < size) break;  // read whole; otherwise it grew in between and is read again
    }
    if (length == 0) return {};
    const int count = static_cast<int>(length);
    std::string ansi(WideCharToMultiByte(CP_ACP, 0, wide.get(), count, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.get(), count, &ansi[0], static_cast<int>(ansi.size()), nullptr,
                        nullptr);
    return ansi;
}
}  // namespace

LONG CSetupDlg::GetProgramFilesDir(std::string& out) {
    static_assert(KEY_READ == 0x20019, "read access as the key is opened on every version");
    RegKey key;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                            KEY_READ, key.put());
    if (rc != ERROR_SUCCESS) return rc;

    char value[256];
    DWORD type = 0;
    DWORD size = sizeof value;
    rc = RegQueryValueExA(key.get(), "ProgramFilesDir", nullptr, &type,
                          reinterpret_cast<BYTE*>(value), &size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ) return ERROR_INVALID_DATATYPE;
    // The system stores what it was given: a string that fills the buffer with no terminator
    // may have been cut, so it is not used.
    const std::size_t length = strnlen(value, size);
    if (length == sizeof value) return ERROR_MORE_DATA;
    // Empty, it would put the install root on the current drive, the medium: as if missing.
    if (length == 0) return ERROR_FILE_NOT_FOUND;
    out.assign(value, length);
    return ERROR_SUCCESS;
}

namespace {
// A path as the ANSI functions will read it, only when the code page writes each of its
// characters exactly and it is a Path of at most 259 characters; otherwise empty. A best-fit
// form, with a look-alike for a letter the code page lacks, would name another folder.
std::string ExactAnsi(const wchar_t* wide) {
    if (!wide) return {};
    // UTF-8 as the ANSI code page writes everything, and takes no default character.
    constexpr DWORD kErrInvalidChars = 0x80;  // WC_ERR_INVALID_CHARS, from Vista on
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? kErrInvalidChars : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* usedDefault = utf8 ? nullptr : &defaulted;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, -1, nullptr, 0, nullptr, usedDefault);
    if (size <= 1 || size > static_cast<int>(MAX_PATH) || defaulted) return {};
    std::string ansi(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, wide, -1, &ansi[0], size, nullptr, usedDefault) != size || defaulted)
        return {};
    ansi.resize(static_cast<std::size_t>(size) - 1);
    return ansi;
}

// The full path of the running program, whatever its length; null if the system gives none.
std::unique_ptr<wchar_t[]> ProgramPath() {
    for (DWORD size = MAX_PATH; size <= 0x10000; size *= 2) {
        std::unique_ptr<wchar_t[]> path(new wchar_t[size]);
        const DWORD length = GetModuleFileNameW(nullptr, path.get(), size);
        if (length == 0) return nullptr;
        if (length < size) return path;  // otherwise cut short: read again, larger
    }
    return nullptr;
}

// The 8.3 form of an existing path, made of letters any code page writes; null without one.
std::unique_ptr<wchar_t[]> ShortForm(const wchar_t* path) {
    const DWORD size = GetShortPathNameW(path, nullptr, 0);
    if (size == 0) return nullptr;
    std::unique_ptr<wchar_t[]> form(new wchar_t[size]);
    const DWORD length = GetShortPathNameW(path, form.get(), size);
    return length > 0 && length < size ? std::move(form) : nullptr;
}
}  // namespace

// The folder that holds the running program, wherever the disc's files were put. When the
// code page cannot write its name, its 8.3 form stands in; with neither it is unavailable
// (empty), and nothing is read from or pointed at instead.
std::string CSetupDlg::GetSourceRoot() {
    const std::unique_ptr<wchar_t[]> program = ProgramPath();
    wchar_t* name = program ? wcsrchr(program.get(), L'\\') : nullptr;
    if (!name) return {};
    name[1] = L'\0';
    const std::string root = ExactAnsi(program.get());
    return root.empty() ? ExactAnsi(ShortForm(program.get()).get()) : root;
}

std::string CSetupDlg::GetWindowsDrive() {
    auto ansi = [](DWORD size, char* buffer) { return GetWindowsDirectoryA(buffer, size); };
    auto wide = [](DWORD size, wchar_t* buffer) { return GetWindowsDirectoryW(buffer, size); };
    return DrivePart(ReadDirectory(ansi, wide)) + ":";
}

std::string CSetupDlg::GetProgramsFolder() {
    CoTaskMem<ITEMIDLIST> folder;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAMS, folder.put()))) return {};
    // The wide path: the ANSI one comes back bent to fit the code page, naming a folder
    // that is not the user's.
    wchar_t path[MAX_PATH];
    if (!SHGetPathFromIDListW(folder.get(), path)) return {};
    return ExactAnsi(path);
}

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
    ComPtr<IPersistFile> file;
    hr = link->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(hr)) return report(hr);

    report(link->SetPath(target.c_str()));
    report(link->SetDescription(description.c_str()));
    if (!iconPath.empty()) report(link->SetIconLocation(iconPath.c_str(), 0));
    if (!arguments.empty()) report(link->SetArguments(arguments.c_str()));

    wchar_t widePath[MAX_PATH];
    hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (linkPath.size() <= kMaxPathChars &&
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH) > 0)
        hr = file->Save(widePath, FALSE);
    return report(hr);
}

BOOL CSetupDlg::CreateDirectoryTree(const std::string& path) {
    if (path.size() > kMaxPathChars) {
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
    if (path.size() > kMaxPathChars) return FALSE;
    const std::string name = WithoutTrailingSeparator(path);
    // An empty drive must answer "not there", not ask for a disk.
    ErrorModeScope quiet;
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

BOOL CSetupDlg::MakeDirectory(const std::string& path) {
    if (path.size() <= kMaxPathChars &&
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
    bool programCopied = false;
    if (copyFiles) {
        // A title whose files could not be copied is told once; its shortcut is made all the same.
        CreateDirectoryTree(installRoot + folderName);
        auto copy = [&](const std::string& from, const std::string& to) {
            return !sourceRoot.empty() && ReplaceWithCopy(from, to, &PumpWhileCopying) == CopyOutcome::Copied;
        };
        programCopied = copy(paths::ProgramFile(sourceRoot, folderName), program);
        const bool iconCopied = copy(paths::IconFile(sourceRoot, folderName), icon);
        if (!programCopied || !iconCopied) AfxMessageBox(TextNaming(IDS_COPY_FAILED, displayName));
    }

    const std::string programs = GetProgramsFolder();
    std::string menuFolder;
    if (programs.empty()) {
        // Without it the menu folder would land at the root of the current drive, the medium.
        AfxMessageBox(IDS_SHORTCUT_FAILED);
    } else {
        menuFolder = paths::MenuFolder(programs, displayName);
        CreateDirectoryTree(menuFolder);
        CreateShortcut(displayName, program, paths::ShortcutFile(menuFolder, displayName), icon,
                       paths::kShortcutArguments);
        menuFolder += "\\";
    }

    // The title's entry in the system's list of installed programs, with the remover it names.
    // Only a title whose program this run put in place gets one; an older entry stays while the
    // program it removes is still there.
    if (copyFiles && !programCopied) {
        if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) uninstall::DeleteEntry(folderName);
    } else if (copyFiles) {
        const std::string remover = installRoot + paths::kRemoverFile;
        bool listed = ReplaceWithCopy(sourceRoot + paths::kRemoverFile, remover, &PumpWhileCopying) == CopyOutcome::Copied;
        if (listed)
            listed = uninstall::WriteEntry(displayName, installRoot, folderName, menuFolder) == ERROR_SUCCESS;
        else if (GetFileAttributesA(remover.c_str()) == INVALID_FILE_ATTRIBUTES)
            uninstall::DeleteEntry(folderName);  // an entry must name a remover that is there
        if (!listed) AfxMessageBox(TextNaming(IDS_ENTRY_FAILED, displayName));
    }
    return program;
}
