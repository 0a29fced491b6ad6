#include "platform/ExactOpen.h"

#include <cwchar>
#include <vector>

#include "platform/LateImports.h"

namespace {
// A wide path, terminated; empty when there is none. Not a std::wstring: its instantiation would
// add a third of the program's size.
using WidePath = std::vector<wchar_t>;

// A path in the form the system compares: capitals, no trailing separator but a drive's.
WidePath Comparable(WidePath path) {
    std::size_t n = path.empty() ? 0 : wcslen(path.data());
    if (n > 3 && path[n - 1] == L'\\') path[--n] = L'\0';
    if (n) CharUpperBuffW(path.data(), static_cast<DWORD>(n));
    path.resize(n);
    return path;
}

// Where the system says the handle is, in drive-letter or UNC form; empty when it cannot say.
WidePath FinalPath(HANDLE handle) {
    WidePath buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return {};
        if (n < buffer.size()) break;
        buffer.resize(n + 1);
    }
    const wchar_t* path = buffer.data();
    WidePath out;
    if (wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0) {
        out.push_back(L'\\');
        path += 7;
    } else if (wcsncmp(path, L"\\\\?\\", 4) == 0) {
        path += 4;
    }
    out.insert(out.end(), path, path + wcslen(path) + 1);
    return out;
}

// The long form of an existing `path` (terminated): each 8.3 part by its real name. Wine reads no
// long form of a file that is open without sharing: then the folder's long form and the file's
// own name, which cannot be an 8.3 one without a tilde.
WidePath LongForm(const wchar_t* path) {
    // One call where the usual size suffices: under Wine each call looks up every level again.
    WidePath longer(MAX_PATH + 1);
    DWORD size = GetLongPathNameW(path, longer.data(), static_cast<DWORD>(longer.size()));
    if (size != 0 && size < longer.size()) return longer;
    if (size == 0) {
        const wchar_t* name = wcsrchr(path, L'\\');
        if (!name || name - path < 3 || wcschr(name, L'~')) return {};
        WidePath folder(path, name);
        folder.push_back(L'\0');
        WidePath out = LongForm(folder.data());
        if (out.empty()) return out;
        out.resize(wcslen(out.data()));
        out.insert(out.end(), name, name + wcslen(name) + 1);
        return out;
    }
    longer.resize(size);
    const DWORD got = GetLongPathNameW(path, longer.data(), size);
    return got == 0 || got >= size ? WidePath() : longer;
}

WidePath Wide(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    WidePath wide(n);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    return wide;
}

WidePath LongForm(const std::string& path) {
    const WidePath wide = Wide(path);
    return wide.empty() ? wide : LongForm(wide.data());
}

// Whether the open `handle` is at `path` and no link. A final path that is `path` itself settles
// it without the long form, which Wine reads by looking up every level of the path again.
bool IsAt(HANDLE handle, const std::string& path) {
    // Windows shows a link opened as itself by its attributes; Wine shows none there, and follows
    // its links whatever the flags, which the final path gives away.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const WidePath at = Comparable(FinalPath(handle));
    if (at.empty()) return false;
    if (at == Comparable(Wide(path))) return true;
    const WidePath wanted = Comparable(LongForm(path));
    return !wanted.empty() && at == wanted;
}
}  // namespace

bool IsExactly(HANDLE handle, const std::string& path) { return IsAt(handle, path); }

bool IsSamePath(const std::string& a, const std::string& b) {
    const WidePath first = Comparable(LongForm(a));
    return !first.empty() && first == Comparable(LongForm(b));
}

FileHandle OpenExactly(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    FileHandle file(CreateFileA(path.c_str(), access, share, nullptr, disposition, flags | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
    if (file && !IsAt(file.get(), path)) {
        file.reset();
        SetLastError(kNotAsNamed);
    }
    return file;
}

FileHandle HoldFolderExactly(const std::string& path, const SECURITY_ATTRIBUTES* security, bool* made) {
    // Never through a link at the name: the system makes nothing where one stands.
    const BOOL created = CreateDirectoryA(path.c_str(), const_cast<SECURITY_ATTRIBUTES*>(security));
    if (made) *made = created != FALSE;
    return OpenExactly(path, FILE_LIST_DIRECTORY | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS);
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

FileHandle WriteExactly(const std::string& path) {
    FileHandle file = OpenExactly(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    if (file) {
        if (!SetEndOfFile(file.get())) file.reset();
        return file;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    // A new file only: a link left at the name, even to nothing, makes this fail.
    return OpenExactly(path, GENERIC_WRITE, 0, CREATE_NEW);
}
