#include "platform/HeldFolder.h"

#include <cstring>
#include <cwchar>

#include "platform/LateImports.h"

namespace {
// A wide name or path, terminated; empty when there is none. Not a std::wstring: its
// instantiation would add a third of the program's size.
using WidePath = std::vector<wchar_t>;

// FILE_RENAME_INFORMATION with room for a name.
struct NtRename {
    BOOLEAN replace;
    HANDLE root;
    ULONG bytes;
    wchar_t name[MAX_PATH];
};
// FILE_ATTRIBUTE_TAG_INFO.
struct TagInfo {
    DWORD attributes, tag;
};
// FILE_BASIC_INFO: a time of 0 is left as it is.
struct BasicInfo {
    LARGE_INTEGER creation, access, write, change;
    DWORD attributes;
};
static_assert(sizeof(BasicInfo) == 40, "FILE_BASIC_INFO's layout");

constexpr ULONG kCaseInsensitive = 0x40;         // OBJ_CASE_INSENSITIVE
constexpr ULONG kSynchronous = 0x20;             // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kOpenReparsePoint = 0x200000;    // FILE_OPEN_REPARSE_POINT
constexpr ULONG_PTR kCreated = 2;                // FILE_CREATED
constexpr int kFileRenameInformation = 10;

// `name` in the code page's wide form, when it is one name: no separator, no step up.
WidePath WideName(const char* name) {
    if (!*name || !lstrcmpA(name, ".") || !lstrcmpA(name, "..") || strpbrk(name, "\\/")) return {};
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (n <= 1) return {};
    WidePath wide(n);
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide.data(), n);
    return wide;
}

// Where the system says the open `handle` is: its volume, and its path on it in capitals with no
// trailing separator (a volume's root is empty). The path without the volume is the same for a
// parent and what is in it however the volume is reached (a drive letter, a SUBST drive, a share,
// a mount point), and Wine answers it.
bool Where(HANDLE handle, DWORD* volume, WidePath* at) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    *volume = info.dwVolumeSerialNumber;
    const DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, VOLUME_NAME_NONE);
    if (size == 0) return false;
    WidePath path(size);
    DWORD n = GetFinalPathNameByHandleW(handle, path.data(), size, VOLUME_NAME_NONE);
    if (n == 0 || n >= size) return false;
    if (path[n - 1] == L'\\') --n;
    CharUpperBuffW(path.data(), n);
    path.erase(path.begin() + n, path.end());
    *at = std::move(path);
    return true;
}

// Whether the open `handle` is no link: a reparse point whose tag is a name surrogate (a junction,
// a symbolic link, a mount point). Windows shows one opened as itself by its tag; other reparse
// points (a deduplicated file, a cloud placeholder) are files and folders like any other.
bool IsNoLink(HANDLE handle) {
    TagInfo info;
    if (!GetFileInformationByHandleEx(handle, kFileAttributeTagInfo, &info, sizeof info)) return false;
    return !(info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsReparseTagNameSurrogate(info.tag);
}
}  // namespace

HeldFolder HeldFolder::Base(const std::string& path) {
    HeldFolder base;
    base.m_handle.reset(CreateFileA(path.c_str(), kHoldAccess, kHoldShare, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (base.m_handle && !Where(base.get(), &base.m_volume, &base.m_at)) base.reset();
    return base;
}

HeldFolder HeldFolder::BaseOf(const std::string& path, std::string* name) {
    std::string base = path;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    const std::size_t separator = base.rfind('\\');
    if (separator == std::string::npos) {
        name->clear();
        SetLastError(ERROR_BAD_PATHNAME);
        return {};
    }
    *name = base.substr(separator + 1);
    base.resize(separator);
    // A drive's root is named with its separator.
    if (base.empty() || base.back() == ':') base += '\\';
    return Base(base);
}

FileHandle HeldFolder::Open(const char* name, DWORD access, DWORD share, Disposition disposition, DWORD options,
                            bool* made, const SECURITY_ATTRIBUTES* security, std::vector<wchar_t>* where) const {
    if (made) *made = false;
    WidePath wide = WideName(name);
    if (!m_handle || wide.empty()) {
        SetLastError(m_handle ? ERROR_INVALID_NAME : ERROR_INVALID_HANDLE);
        return {};
    }
    const DWORD n = static_cast<DWORD>(wide.size() - 1);
    const USHORT bytes = static_cast<USHORT>(n * sizeof(wchar_t));
    NtName ntName{bytes, bytes, wide.data()};
    NtObject object{sizeof object, m_handle.get(), &ntName, kCaseInsensitive,
                    security ? security->lpSecurityDescriptor : nullptr, nullptr};
    NtStatusBlock io{};
    HANDLE raw = nullptr;
    // A new file that turns out to be elsewhere is taken back through its handle. A folder that is
    // there is held without it, so as not to refuse one that another program holds open. The
    // check reads the attributes, which Windows allows only a handle opened for them.
    const DWORD undo = disposition == kCreate ? DELETE : 0;
    const LONG status =
        NtCreateFile(&raw, access | undo | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &object, &io, nullptr,
                     FILE_ATTRIBUTE_NORMAL, share, disposition, options | kSynchronous | kOpenReparsePoint, nullptr, 0);
    if (status < 0) {
        SetLastError(RtlNtStatusToDosError(status));
        return {};
    }
    FileHandle file(raw);
    // This folder's path, a separator and the name, case aside. Under Wine a link shows only in the
    // final path, on Windows only in the tag.
    DWORD volume = 0;
    WidePath at;
    const std::size_t p = m_at.size();
    CharUpperBuffW(wide.data(), n);
    if (!Where(file.get(), &volume, &at) || volume != m_volume || at.size() != p + 1 + n ||
        wmemcmp(at.data(), m_at.data(), p) != 0 || at[p] != L'\\' || wmemcmp(at.data() + p + 1, wide.data(), n) != 0 ||
        !IsNoLink(file.get())) {
        if (io.information == kCreated && undo) MarkForDeletion(file.get());
        SetLastError(kNotAsNamed);
        return {};
    }
    if (made) *made = io.information == kCreated;
    if (where) *where = std::move(at);
    return file;
}

HeldFolder HeldFolder::Folder(const char* name, Disposition disposition, DWORD access, DWORD share,
                              const SECURITY_ATTRIBUTES* security) const {
    HeldFolder folder;
    folder.m_handle = Open(name, access, share, disposition, kFolderOnly, &folder.m_made, security, &folder.m_at);
    folder.m_volume = m_volume;
    return folder;
}

FileHandle HeldFolder::OpenAttributes(const char* name, DWORD share, DWORD options) const {
    FileHandle file = Open(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, share, kOpen, options);
    if (!file && GetLastError() == ERROR_ACCESS_DENIED) file = Open(name, FILE_READ_ATTRIBUTES, share, kOpen, options);
    return file;
}

FileHandle HeldFolder::NewTemporary(std::string* name) const {
    DWORD n = GetTickCount() ^ GetCurrentProcessId();
    for (int tries = 0; tries < 0x1000; ++tries, ++n) {
        char candidate[16];
        wsprintfA(candidate, "~%03lX.tmp", n & 0xFFF);
        FileHandle file = Open(candidate, GENERIC_WRITE | DELETE, 0, kCreate, kFileOnly);
        if (file) {
            *name = candidate;
            return file;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
    }
    return {};
}

bool HeldFolder::MoveHere(HANDLE file, const char* name, bool replace) const {
    const WidePath wide = WideName(name);
    if (!m_handle || wide.empty() || wide.size() > MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // The name relative to the held folder: kernel32's form of the call takes no such name under Wine.
    NtRename info{};
    info.replace = replace;
    info.root = m_handle.get();
    info.bytes = static_cast<ULONG>((wide.size() - 1) * sizeof(wchar_t));
    wmemcpy(info.name, wide.data(), wide.size());
    NtStatusBlock io{};
    const LONG status = NtSetInformationFile(file, &io, &info, sizeof info, kFileRenameInformation);
    if (status >= 0) return true;
    SetLastError(RtlNtStatusToDosError(status));
    return false;
}

bool MarkForDeletion(HANDLE file, bool deleted) {
    // FILE_DISPOSITION_INFO_EX (Windows 10 1809 and later): the name goes as this handle closes,
    // even while others hold the file open, so that its folder can go after it.
    constexpr DWORD kDelete = 0x1, kPosixSemantics = 0x2, kIgnoreReadOnly = 0x10;
    DWORD flags = deleted ? kDelete | kPosixSemantics | kIgnoreReadOnly : 0;
    if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &flags, sizeof flags)) return true;
    // Only a system that knows no such class gets the older mark.
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION)
        return false;
    BOOLEAN disposition = deleted;
    return SetFileInformationByHandle(file, kFileDispositionInfo, &disposition, sizeof disposition);
}

bool SetAttributesOf(HANDLE file, DWORD attributes) {
    BasicInfo info = {};
    info.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, kFileBasicInfo, &info, sizeof info);
}

DWORD AttributesOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) ? info.dwFileAttributes : 0;
}
