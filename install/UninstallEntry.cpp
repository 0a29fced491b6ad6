#include "install/UninstallEntry.h"

#include <utility>

#include "install/Catalogue.h"
#include "platform/Handles.h"

namespace uninstall {
namespace {
// Where Windows looks for a 32-bit program's entry; the same key on 32-bit Windows.
constexpr REGSAM kView = KEY_WOW64_32KEY;

LONG SetString(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

ULONGLONG FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}
}  // namespace

std::string EntryKey(const std::string& folder) {
    return std::string(kListKey) + "\\" + kEntryPrefix + folder;
}

LONG WriteEntry(const Entry& e) {
    RegKey key;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, EntryKey(e.folder).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | kView, nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // Quoted: the install root has spaces, and an unquoted path would start C:\Program.exe.
    const std::string remover = "\"" + e.installRoot + paths::kRemoverFile + "\" ";
    const std::pair<const char*, std::string> strings[] = {
        {"DisplayName", e.displayName},
        {"Publisher", kPublisher},
        {"DisplayIcon", paths::IconFile(e.installRoot, e.folder)},
        {"InstallLocation", e.installRoot + e.folder + "\\"},
        {"UninstallString", remover + e.folder},
        {"QuietUninstallString", remover + kQuietSwitch + " " + e.folder},
        {"InstallDate", e.installDate},
        {kMenuFolderValue, e.menuFolder},
    };
    const std::pair<const char*, DWORD> dwords[] = {
        {"NoModify", 1}, {"NoRepair", 1}, {"EstimatedSize", e.sizeKiB}};
    for (const auto& [name, value] : strings)
        if (rc == ERROR_SUCCESS) rc = SetString(key.get(), name, value);
    for (const auto& [name, value] : dwords)
        if (rc == ERROR_SUCCESS) rc = SetDword(key.get(), name, value);
    // Half an entry would list a title the remover cannot take off as it should.
    if (rc != ERROR_SUCCESS) {
        key.reset();
        DeleteEntry(e.folder);
    }
    return rc;
}

bool ReadEntry(const std::string& folder, std::string* menuFolder) {
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKey(folder).c_str(), 0, KEY_QUERY_VALUE | kView, key.put()) !=
        ERROR_SUCCESS)
        return false;
    menuFolder->clear();
    char value[MAX_PATH + 1];
    DWORD type = 0;
    DWORD size = sizeof value - 1;
    if (RegQueryValueExA(key.get(), kMenuFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        // What is stored need not end in a terminator.
        value[size] = '\0';
        *menuFolder = value;
    }
    return true;
}

LONG DeleteEntry(const std::string& folder) {
    RegKey list;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kListKey, 0, KEY_ENUMERATE_SUB_KEYS | DELETE | kView, list.put());
    if (rc != ERROR_SUCCESS) return rc;
    return RegDeleteKeyA(list.get(), (kEntryPrefix + folder).c_str());
}

DWORD SizeInKiB(const std::string& first, const std::string& second) {
    const ULONGLONG bytes = FileSize(first) + FileSize(second);
    return static_cast<DWORD>((bytes + 1023) / 1024);
}

std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // By hand: the runtime's formatted printing would add some 30 KiB to the setup.
    std::string date;
    auto digits = [&](unsigned value, std::size_t count) {
        std::string part(count, '0');
        for (std::size_t i = count; i-- > 0; value /= 10) part[i] = static_cast<char>('0' + value % 10);
        date += part;
    };
    digits(now.wYear, 4);
    digits(now.wMonth, 2);
    digits(now.wDay, 2);
    return date;
}
}  // namespace uninstall
