#include "install/PathText.h"

#include <shlobj.h>

#include <cwchar>

#include "platform/Handles.h"

namespace pathtext {
std::size_t PathChars(const std::string& path) {
    if (path.empty()) return 0;
    const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    // Never more characters than bytes: a path the system cannot read counts by its bytes.
    return n > 0 ? static_cast<std::size_t>(n) : path.size();
}

std::string ReadDirectory(AnsiDirectoryReader readAnsi, WideDirectoryReader readWide) {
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

// A best-fit form, with a look-alike for a letter the code page lacks, would name another folder.
std::string ExactAnsi(const wchar_t* wide, WideToAnsi convert) {
    // The limit is in characters: under UTF-8 a path of 259 may take far more bytes.
    if (!wide || wcslen(wide) > kMaxPathChars) return {};
    // UTF-8 as the ANSI code page writes everything, and takes no default character.
    constexpr DWORD kErrInvalidChars = 0x80;  // WC_ERR_INVALID_CHARS, from Vista on
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? kErrInvalidChars : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* usedDefault = utf8 ? nullptr : &defaulted;
    const int size = convert(CP_ACP, flags, wide, -1, nullptr, 0, nullptr, usedDefault);
    if (size <= 1 || defaulted) return {};
    std::string ansi(static_cast<std::size_t>(size), '\0');
    if (convert(CP_ACP, flags, wide, -1, &ansi[0], size, nullptr, usedDefault) != size || defaulted)
        return {};
    ansi.resize(static_cast<std::size_t>(size) - 1);
    return ansi;
}

std::unique_ptr<wchar_t[]> ProgramPath(ModulePathReader read) {
    for (DWORD size = MAX_PATH; size <= 0x10000; size *= 2) {
        std::unique_ptr<wchar_t[]> path(new wchar_t[size]);
        const DWORD length = read(path.get(), size);
        if (length == 0) return nullptr;
        if (length < size) return path;  // otherwise cut short: read again, larger
    }
    return nullptr;
}

namespace {
// The 8.3 form of an existing path, made of letters any code page writes; null without one.
std::unique_ptr<wchar_t[]> ShortForm(const wchar_t* path) {
    const DWORD size = GetShortPathNameW(path, nullptr, 0);
    if (size == 0) return nullptr;
    std::unique_ptr<wchar_t[]> form(new wchar_t[size]);
    const DWORD length = GetShortPathNameW(path, form.get(), size);
    return length > 0 && length < size ? std::move(form) : nullptr;
}
}  // namespace

std::string ExactOrShortAnsi(const wchar_t* path) {
    if (!path) return {};
    const std::string exact = ExactAnsi(path);
    return exact.empty() ? ExactAnsi(ShortForm(path).get()) : exact;
}
std::string AsciiOrShort(const std::string& path) {
    auto ascii = [](const std::string& s) {
        for (const char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    if (ascii(path)) return path;
    const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (size <= 0) return path;
    std::unique_ptr<wchar_t[]> wide(new wchar_t[static_cast<std::size_t>(size)]);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.get(), size);
    const std::string form = ExactAnsi(ShortForm(wide.get()).get());
    return !form.empty() && ascii(form) ? form : path;
}

std::string ProgramFolder() {
    auto read = [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); };
    const std::unique_ptr<wchar_t[]> program = ProgramPath(read);
    wchar_t* name = program ? wcsrchr(program.get(), L'\\') : nullptr;
    if (!name) return {};
    name[1] = L'\0';
    return ExactOrShortAnsi(program.get());
}

std::string ProgramsMenuFolder(HANDLE user) {
    // The wide path: the ANSI one comes back bent to fit the code page, naming a folder that is
    // not the user's.
    wchar_t path[MAX_PATH];
    if (user) {
        // The hive of a user signed in at the desk is loaded, which the lookup needs.
        if (SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, user, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
        return ExactOrShortAnsi(path);
    }
    CoTaskMem<ITEMIDLIST> folder;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAMS, folder.put()))) return {};
    if (!SHGetPathFromIDListW(folder.get(), path)) return {};
    return ExactOrShortAnsi(path);
}
}  // namespace pathtext
