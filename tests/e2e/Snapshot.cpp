#include "tests/e2e/Snapshot.h"

#include "tests/support/Files.h"
#include "tests/support/Texts.h"

#include <algorithm>

namespace {
std::wstring Wide(const std::string& path) {
    // One unit per byte is enough room, since no character takes more UTF-16 units than code page
    // bytes; the resize then trims the excess.
    std::wstring out(path.size(), L'\0');
    out.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                                            &out[0], static_cast<int>(out.size()))));
    return out;
}

void CollectWide(const std::wstring& folder, const std::vector<std::string>& skip, Snapshot* out) {
    ForEachEntry(folder, [&](const std::wstring& path, const WIN32_FIND_DATAW& found) {
        const std::string key = Utf8(path);
        // The match is exact, case included; returning here also prevents the descent into the
        // folder.
        if (std::find(skip.begin(), skip.end(), key) != skip.end()) return;
        const ULONGLONG size = (ULONGLONG(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        const ULONGLONG time =
            (ULONGLONG(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
        (*out)[key] = {size, time};
        // A link is listed as itself: what it leads to is not on this drive's tree, and may hold it.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            CollectWide(path, skip, out);
    });
}

bool Under(const std::string& path, const std::string& folder) {
    // The separator check keeps C:\Games2 from counting as under C:\Games; the folder itself does
    // count.
    return path.size() >= folder.size() && _strnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '\\');
}
}  // namespace

std::string SnapshotName(const std::string& path) { return Utf8(Wide(path)); }

void Collect(const std::string& folder, const std::vector<std::string>& skip, Snapshot* out) {
    std::vector<std::string> names;
    for (const std::string& s : skip) names.push_back(SnapshotName(s));
    CollectWide(Wide(folder), names, out);
}

std::vector<std::string> WrittenOutside(const Snapshot& before, const Snapshot& after,
                                        const std::vector<std::string>& owned) {
    std::vector<std::string> folders;
    for (const std::string& f : owned) folders.push_back(SnapshotName(f));
    std::vector<std::string> outside;
    // Only `after` is walked, so a path that was deleted is not reported.
    for (const auto& [path, stamp] : after) {
        auto old = before.find(path);
        if (old != before.end() && old->second == stamp) continue;
        bool ok = false;
        for (const std::string& folder : folders) ok = ok || Under(path, folder);
        // A folder's time changes when something is made in it.
        for (const std::string& folder : folders) ok = ok || (Under(folder, path) && old != before.end());
        if (!ok) outside.push_back(path);
    }
    return outside;
}
