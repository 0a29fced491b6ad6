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

// The long form of an existing `path`: each 8.3 part by its real name.
WidePath LongForm(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    WidePath wide(n);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    const DWORD size = GetLongPathNameW(wide.data(), nullptr, 0);
    if (size == 0) return {};
    WidePath longer(size);
    const DWORD got = GetLongPathNameW(wide.data(), longer.data(), size);
    return got == 0 || got >= size ? WidePath() : longer;
}
}  // namespace

bool IsExactly(HANDLE handle, const std::string& path) {
    // Windows shows a link opened as itself by its attributes; Wine shows none there, and follows
    // its links whatever the flags, which the final path gives away.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const WidePath expected = Comparable(LongForm(path));
    return !expected.empty() && Comparable(FinalPath(handle)) == expected;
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
