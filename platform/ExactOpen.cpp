#include "platform/ExactOpen.h"

#include <windows.h>

#include <cwchar>
#include <vector>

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
}  // namespace

bool IsSamePath(const std::string& a, const std::string& b) {
    const WidePath first = Comparable(LongForm(a));
    return !first.empty() && first == Comparable(LongForm(b));
}
