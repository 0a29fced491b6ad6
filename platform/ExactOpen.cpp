#include "platform/ExactOpen.h"

#include <cwchar>
#include <vector>

#include "platform/LateImports.h"

namespace {
// A path in the form the system compares: wide, capitals, no trailing separator but a drive's.
std::wstring Comparable(std::wstring path) {
    if (path.size() > 3 && path.back() == L'\\') path.pop_back();
    if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    return path;
}

// Where the system says the handle is, in drive-letter or UNC form; empty when it cannot say.
std::wstring FinalPath(HANDLE handle) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return {};
        if (n < buffer.size()) break;
        buffer.resize(n + 1);
    }
    std::wstring path(buffer.data());
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
    return path;
}

// The long form of an existing `path`: each 8.3 part by its real name.
std::wstring LongForm(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::vector<wchar_t> wide(n);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    const DWORD size = GetLongPathNameW(wide.data(), nullptr, 0);
    if (size == 0) return {};
    std::vector<wchar_t> longer(size);
    const DWORD got = GetLongPathNameW(wide.data(), longer.data(), size);
    return got == 0 || got >= size ? std::wstring() : std::wstring(longer.data(), got);
}
}  // namespace

bool IsExactly(HANDLE handle, const std::string& path) {
    // Windows shows a link opened as itself by its attributes; Wine shows none there, and follows
    // its links whatever the flags, which the final path gives away.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const std::wstring expected = LongForm(path);
    return !expected.empty() && Comparable(FinalPath(handle)) == Comparable(expected);
}

FileHandle OpenExactly(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    FileHandle file(CreateFileA(path.c_str(), access, share, nullptr, disposition, flags | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
    if (file && !IsExactly(file.get(), path)) {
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

FileHandle WriteExactly(const std::string& path) {
    FileHandle file = OpenExactly(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    if (file) {
        if (!SetEndOfFile(file.get())) file.reset();
        return file;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    // A new file only: a link left at the name, even to nothing, makes this fail.
    file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file && !IsExactly(file.get(), path)) {
        file.reset();
        SetLastError(kNotAsNamed);
    }
    return file;
}
