#include "tests/support/Files.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) content.append(buffer, n);
    CloseHandle(file);
    return content;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

namespace {
std::wstring Wide(const std::string& path) {
    std::wstring wide(path.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &wide[0],
                                    static_cast<int>(wide.size())));
    return wide;
}

// Deletes a folder and everything in it through wide, prefixed paths, so that no name is too
// long to reach (the shell's own file operation can then go astray).
void RemoveWide(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // A link goes as itself: walking into it would empty the folder it points to.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveHostLink(path.substr(4));
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    ForEachEntry(path, [](const std::wstring& entry, const WIN32_FIND_DATAW&) { RemoveWide(entry); });
    RemoveDirectoryW(path.c_str());
}
}  // namespace

void ForEachEntry(const std::wstring& folder,
                  const std::function<void(const std::wstring& path, const WIN32_FIND_DATAW& found)>& visit) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") visit(folder + L"\\" + name, found);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void RemoveTree(const std::string& path) {
    // Only a full path with a drive: anything else would be taken from the current directory.
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return;
    RemoveTree(Wide(path));
}

void RemoveTree(const std::wstring& path) {
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return;
    std::wstring wide = path;
    while (wide.size() > 3 && wide.back() == L'\\') wide.pop_back();
    RemoveWide(L"\\\\?\\" + wide);
}

namespace {
// A full path with a drive in the form that no length limit applies to.
std::wstring Prefixed(std::wstring path) {
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    if (path.back() == L'\\') path.pop_back();
    return path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
}

void CopyWide(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    ForEachEntry(from, [&](const std::wstring& entry, const WIN32_FIND_DATAW& found) {
        const std::wstring copy = to + L"\\" + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyWide(entry, copy);
        else
            CopyFileW(entry.c_str(), copy.c_str(), FALSE);
    });
}
}  // namespace

void CopyTree(const std::string& from, const std::string& to) { CopyTree(Wide(from), Wide(to)); }

void CopyTree(const std::wstring& from, const std::wstring& to) { CopyWide(Prefixed(from), Prefixed(to)); }

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempFolder() {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    return path;
}

namespace {
// The host's name of a path of the machine under test, from Wine's own export, as the wide text
// a command line takes; empty elsewhere.
std::wstring UnixName(const std::wstring& path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unix = convert(path.c_str());
    if (!unix) return {};
    // The host's names are UTF-8, and so is what Wine makes of a wide command line for it.
    std::wstring name(MultiByteToWideChar(CP_UTF8, 0, unix, -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, unix, -1, &name[0], static_cast<int>(name.size()));
    HeapFree(GetProcessHeap(), 0, unix);
    if (!name.empty()) name.pop_back();
    return name;
}

bool StartOnHost(std::wstring commandLine) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // What Wine leaves in `pi` for a host program are no handles of ours but stray numbers, some
    // of them the handles of others here (a registry key of COM's was seen closed so): none is closed.
    return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
}

bool ExistsWide(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

bool StartOnHost(std::string commandLine) { return StartOnHost(Wide(commandLine)); }

namespace {
bool WaitFor(const std::function<bool()>& done) {
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(10))
        if (done()) return true;
    return done();
}

// Quoted as a Windows command line, which Wine splits into the host program's words.
std::wstring Quoted(const std::wstring& unix) { return L"\"" + unix + L"\""; }
}  // namespace

bool MakeHostLink(const std::string& link, const std::string& target) {
    const std::wstring from = UnixName(Wide(target)), to = UnixName(Wide(link));
    if (from.empty() || to.empty() || Exists(link)) return false;
    // A link to a folder shows as a reparse point; one to a file shows only as the file.
    return StartOnHost(L"/bin/ln -s " + Quoted(from) + L" " + Quoted(to)) && WaitFor([&] { return Exists(link); });
}

bool MakeHostHardLink(const std::string& link, const std::string& target) {
    const std::wstring from = UnixName(Wide(target)), to = UnixName(Wide(link));
    if (from.empty() || to.empty() || Exists(link)) return false;
    return StartOnHost(L"/bin/ln " + Quoted(from) + L" " + Quoted(to)) && WaitFor([&] { return Exists(link); });
}

bool MoveOnHost(const std::string& from, const std::string& to) {
    const std::wstring source = UnixName(Wide(from)), target = UnixName(Wide(to));
    if (source.empty() || target.empty() || Exists(to)) return false;
    return StartOnHost(L"/bin/mv " + Quoted(source) + L" " + Quoted(target)) &&
           WaitFor([&] { return !Exists(from) && Exists(to); });
}

bool SwapForHostLink(const std::string& folder, const std::string& movedTo, const std::string& target) {
    return MoveOnHost(folder, movedTo) && MakeHostLink(folder, target);
}

std::vector<std::string> HostNames(const std::wstring& folder) {
    const std::string listing = TempFolder() + "host-names";
    const std::wstring from = UnixName(folder), to = UnixName(Wide(listing));
    if (from.empty() || to.empty()) return {};
    DeleteFileA(listing.c_str());
    // Quoted for the shell inside the command line; written whole under another name first, so
    // that it is read only once it is complete.
    auto shell = [](const std::wstring& unix) { return L"\\\"" + unix + L"\\\""; };
    if (!StartOnHost(L"/bin/sh -c \"ls -1A " + shell(from) + L" > " + shell(to + L".part") + L" && mv " +
                     shell(to + L".part") + L" " + shell(to) + L"\"") ||
        !WaitFor([&] { return Exists(listing); }))
        return {};
    std::vector<std::string> names;
    std::string content = ReadFile(listing);
    DeleteFileA(listing.c_str());
    for (std::size_t at = 0, end; (end = content.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(content.substr(at, end - at));
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveHostLink(const std::string& link) { return RemoveHostLink(Wide(link)); }

bool RemoveHostLink(const std::wstring& link) {
    const std::wstring name = UnixName(link);
    if (name.empty()) return false;
    // rm without -r takes the link itself, never what it points to.
    return StartOnHost(L"/bin/rm -f " + Quoted(name)) && WaitFor([&] { return !ExistsWide(link); });
}
