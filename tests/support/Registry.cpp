#include "tests/support/Registry.h"

#include "platform/Handles.h"

LONG WriteRegistryValue(HKEY root, const char* key, const char* name, DWORD type, const void* data, DWORD size) {
    RegKey opened;
    const LONG rc = RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.put(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    return RegSetValueExA(opened.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

LONG WriteRegistryString(HKEY root, const char* key, const char* name, const std::string& value) {
    return WriteRegistryValue(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

LONG DeleteRegistryValue(HKEY root, const char* key, const char* name) {
    RegKey opened;
    const LONG rc = RegOpenKeyExA(root, key, 0, KEY_SET_VALUE, opened.put());
    if (rc != ERROR_SUCCESS) return rc;
    return RegDeleteValueA(opened.get(), name);
}
