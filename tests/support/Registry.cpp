/*
 * Writes and deletes registry values for tests, each call opening its key with just the access it
 * needs and handing back the first failing status. The narrow string form goes through
 * WriteRegistryValue; the wide one repeats its steps to reach RegSetValueExW. The uninstall
 * clean-up lists matching subkeys first and deletes them afterwards.
 */
#include "tests/support/Registry.h"

#include <cstring>
#include <vector>

#include "platform/Handles.h"

LONG WriteRegistryValue(HKEY root, const char* key, const char* name, DWORD type, const void* data, DWORD size) {
    RegKey opened;
    const LONG rc = RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.put(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    return RegSetValueExA(opened.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

LONG WriteRegistryString(HKEY root, const char* key, const char* name, const std::string& value) {
    // REG_SZ data counts its terminating null: "abc" is stored as 4 bytes.
    return WriteRegistryValue(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

LONG WriteRegistryString(HKEY root, const char* key, const char* name, const std::wstring& value) {
    RegKey opened;
    const LONG rc = RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.put(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    const std::wstring wideName(name, name + strlen(name));  // names are plain ASCII
    // The size is in bytes, not characters: two wide characters and the null make 6.
    return RegSetValueExW(opened.get(), wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG DeleteRegistryValue(HKEY root, const char* key, const char* name) {
    RegKey opened;
    // Opened, not created, so a missing key is reported and not made.
    const LONG rc = RegOpenKeyExA(root, key, 0, KEY_SET_VALUE, opened.put());
    if (rc != ERROR_SUCCESS) return rc;
    return RegDeleteValueA(opened.get(), name);
}

void DeleteOurUninstallEntries() {
    RegKey list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_ENUMERATE_SUB_KEYS | DELETE | KEY_WOW64_32KEY, list.put()) != ERROR_SUCCESS)
        return;
    // Names are gathered before any is deleted, because a deletion during the enumeration shifts
    // the indexes and would skip entries.
    std::vector<std::string> ours;
    char name[256];
    // The call overwrites size with the length of the name it found, so it is set back to the
    // whole buffer before each call.
    for (DWORD i = 0, size = sizeof name; RegEnumKeyExA(list.get(), i, name, &size, nullptr, nullptr, nullptr,
                                                         nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name)
        if (strncmp(name, "Quenvik.", 8) == 0) ours.push_back(name);
    for (const std::string& key : ours) RegDeleteKeyA(list.get(), key.c_str());
}
