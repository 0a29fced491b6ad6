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

// A record of either form; one that is there in any other shape is unreadable, and keeps its file.
FileRecord ReadRecord(HKEY key, const char* name) {
    BYTE value[kRecordBytes];
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, value, &size);
    FileRecord record;
    if (rc == ERROR_FILE_NOT_FOUND) return record;
    record.kind = FileRecord::Kind::Unreadable;
    if (rc != ERROR_SUCCESS || type != REG_BINARY || (size != kRecordBytes && size != kTimedRecordBytes)) return record;
    std::memcpy(&record.bytes.size, value, 8);
    if (size == kTimedRecordBytes) {
        record.kind = FileRecord::Kind::SizeAndTime;
        std::memcpy(&record.written, value + 8, 8);
    } else {
        record.kind = FileRecord::Kind::Bytes;
        record.bytes.known = true;
        std::memcpy(record.bytes.sha256, value + 8, kSha256Bytes);
    }
    return record;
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
    entry->program = ReadRecord(key.get(), kProgramRecordValue);
    entry->icon = ReadRecord(key.get(), kIconRecordValue);
    entry->recorded =
        entry->program.kind != FileRecord::Kind::None || entry->icon.kind != FileRecord::Kind::None;
    return true;
}
}  // namespace uninstall
