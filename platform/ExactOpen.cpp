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

// The long form of an existing `path`: each 8.3 part by its real name. Wine reads no long form of
// a file that is open without sharing: then the folder's long form and the file's own name,
// which cannot be an 8.3 one without a tilde.
std::wstring LongForm(const std::wstring& path) {
    const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) {
        const std::size_t separator = path.rfind(L'\\');
        if (separator == std::wstring::npos || separator < 3 || path.find(L'~', separator) != std::wstring::npos)
            return {};
        const std::wstring folder = LongForm(path.substr(0, separator));
        return folder.empty() ? folder : folder + path.substr(separator);
    }
    std::vector<wchar_t> longer(size);
    const DWORD got = GetLongPathNameW(path.c_str(), longer.data(), size);
    return got == 0 || got >= size ? std::wstring() : std::wstring(longer.data(), got);
}

std::wstring LongForm(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::vector<wchar_t> wide(n);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    return LongForm(std::wstring(wide.data()));
}

// Whether the open `handle` is at `expected`, a long form, and no link.
bool IsAt(HANDLE handle, const std::wstring& expected) {
    // Windows shows a link opened as itself by its attributes; Wine shows none there, and follows
    // its links whatever the flags, which the final path gives away.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return !expected.empty() && Comparable(FinalPath(handle)) == Comparable(expected);
}
}  // namespace

bool IsExactly(HANDLE handle, const std::string& path) { return IsAt(handle, LongForm(path)); }

bool IsSamePath(const std::string& a, const std::string& b) {
    const std::wstring first = LongForm(a);
    return !first.empty() && Comparable(first) == Comparable(LongForm(b));
}

FileHandle OpenExactly(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    // Read before the open: Wine reads no long form of a file held open without sharing.
    const std::wstring expected = LongForm(path);
    FileHandle file(CreateFileA(path.c_str(), access, share, nullptr, disposition, flags | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
    if (file && !IsAt(file.get(), expected.empty() ? LongForm(path) : expected)) {
        file.reset();
        SetLastError(kNotAsNamed);
    }
    return file;
}
