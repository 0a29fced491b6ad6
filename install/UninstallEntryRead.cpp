#include "install/UninstallEntry.h"

#include "platform/Handles.h"

// Apart from the writing: only the remover reads an entry, and the setup stays without it.
namespace uninstall {
bool ReadEntry(const std::string& folder, std::string* menuFolder) {
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKey(folder).c_str(), 0, KEY_QUERY_VALUE | kListView, key.put()) !=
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
}  // namespace uninstall
