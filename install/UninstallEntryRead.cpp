#include "install/UninstallEntry.h"

#include <cstring>

#include "install/PathText.h"
#include "platform/Handles.h"

// Apart from the writing: only the remover reads an entry, and the setup stays without it.
namespace uninstall {
namespace {
// A string value of at most MAX_PATH - 1 characters, read wide: the ANSI form would come back
// bent to fit the code page. Empty when missing, of another type or longer.
std::wstring WideString(HKEY key, const char* name) {
    wchar_t wideName[64];
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64) <= 0) return {};
    wchar_t value[MAX_PATH + 1];
    DWORD type = 0;
    DWORD size = sizeof value - sizeof *value;
    if (RegQueryValueExW(key, wideName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    // What is stored need not end in a terminator.
    value[size / sizeof *value] = L'\0';
    const std::size_t length = wcslen(value);
    return length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

bool ReadRecord(HKEY key, const char* name, FileRecord* record) {
    BYTE value[16];
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, value, &size) != ERROR_SUCCESS || type != REG_BINARY ||
        size != sizeof value)
        return false;
    std::memcpy(&record->size, value, 8);
    std::memcpy(&record->written, value + 8, 8);
    return true;
}
}  // namespace

bool ReadEntry(const std::string& folder, Entry* entry) {
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKey(folder).c_str(), 0, KEY_QUERY_VALUE | kListView, key.put()) !=
        ERROR_SUCCESS)
        return false;
    *entry = Entry();
    entry->menuFolder = pathtext::ExactAnsi(WideString(key.get(), kMenuFolderValue).c_str());
    entry->installLocation = pathtext::ExactAnsi(WideString(key.get(), kInstallLocationValue).c_str());
    entry->hasProgram = ReadRecord(key.get(), kProgramRecordValue, &entry->program);
    entry->hasIcon = ReadRecord(key.get(), kIconRecordValue, &entry->icon);
    entry->recorded = entry->hasProgram || entry->hasIcon;
    return true;
}
}  // namespace uninstall
