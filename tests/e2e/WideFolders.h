#pragma once
// Folders and shortcuts named in the wide form, for runs where the code page cannot write a
// folder the setup writes into.

#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/Handles.h"
#include "tests/e2e/Snapshot.h"
#include "tests/support/Texts.h"

// As WrittenOutside, with folders of `ownedWide` owned as well: what is in them, and the folders
// above them that were there before.
inline std::vector<std::string> WrittenOutside(const Snapshot& before, const Snapshot& after,
                                               const std::vector<std::string>& owned,
                                               const std::vector<std::wstring>& ownedWide) {
    auto under = [](const std::string& path, const std::string& folder) {
        return path.compare(0, folder.size(), folder) == 0 &&
               (path.size() == folder.size() || path[folder.size()] == '\\');
    };
    std::vector<std::string> outside;
    for (const std::string& path : WrittenOutside(before, after, owned)) {
        bool ok = false;
        for (const std::wstring& wide : ownedWide) {
            const std::string folder = Utf8(wide);
            ok = ok || under(path, folder) || (under(folder, path) && before.count(path));
        }
        if (!ok) outside.push_back(path);
    }
    return outside;
}

// The target a saved shortcut points at, read back through the shell's own link object; empty
// when there is no such shortcut.
inline std::string LinkTarget(const std::wstring& path) {
    ComInit com;
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    char target[MAX_PATH] = "";
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void())) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ)))
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    return target;
}

// The long form of the existing `path` (in the code page): each 8.3 part by its real name; empty
// when there is none.
inline std::wstring LongFormOf(const std::string& path) {
    wchar_t wide[MAX_PATH], full[4 * MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return L"";
    const DWORD n = GetLongPathNameW(wide, full, 4 * MAX_PATH);
    return n > 0 && n < 4 * MAX_PATH ? std::wstring(full, n) : L"";
}
