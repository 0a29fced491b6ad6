#include "install/UninstallEntry.h"

#include <cstring>
#include <utility>
#include <vector>

#include "install/Catalogue.h"
#include "platform/Handles.h"

namespace uninstall {
namespace {
LONG SetString(HKEY key, const char* name, const char* value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(strlen(value) + 1));
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

struct ModuleTraits {
    static HMODULE invalid() { return nullptr; }
    static void close(HMODULE h) { FreeLibrary(h); }
};
using DataModule = UniqueHandle<HMODULE, ModuleTraits>;

// The fixed file version of `program` as its most and least significant halves; false when it
// carries none. Read from the file mapped as data: none of its code and no DLL beside the setup
// is loaded for it.
bool FileVersion(const std::string& program, DWORD* ms, DWORD* ls) {
    DataModule module(LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return false;
    HRSRC found = FindResourceA(module.get(), MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    HGLOBAL loaded = found ? LoadResource(module.get(), found) : nullptr;
    const BYTE* block = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!block) return false;
    const DWORD size = SizeofResource(module.get(), found);
    // The block's header (length, value length, type), its key L"VS_VERSION_INFO" with its
    // terminator, padding to 4 bytes, then the fixed part.
    constexpr DWORD kFixedAt = (6 + sizeof L"VS_VERSION_INFO" + 3) / 4 * 4;
    VS_FIXEDFILEINFO fixed;
    WORD valueLength = 0;
    if (size < kFixedAt + sizeof fixed) return false;
    memcpy(&valueLength, block + 2, sizeof valueLength);
    memcpy(&fixed, block + kFixedAt, sizeof fixed);
    if (valueLength < sizeof fixed || fixed.dwSignature != 0xFEEF04BD) return false;
    *ms = fixed.dwFileVersionMS;
    *ls = fixed.dwFileVersionLS;
    return true;
}

// The version the list shows for the title, or none: a rewritten entry keeps no older one.
LONG SetVersion(HKEY key, const std::string& program) {
    const char* const names[] = {"DisplayVersion", "VersionMajor", "VersionMinor"};
    DWORD ms = 0, ls = 0;
    if (!FileVersion(program, &ms, &ls)) {
        for (const char* name : names) {
            const LONG rc = RegDeleteValueA(key, name);
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
        }
        return ERROR_SUCCESS;
    }
    char version[32];
    wsprintfA(version, "%u.%u.%u.%u", HIWORD(ms), LOWORD(ms), HIWORD(ls), LOWORD(ls));
    LONG rc = SetString(key, names[0], version);
    if (rc == ERROR_SUCCESS) rc = SetDword(key, names[1], HIWORD(ms));
    if (rc == ERROR_SUCCESS) rc = SetDword(key, names[2], LOWORD(ms));
    return rc;
}

ULONGLONG FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Records the bytes a file was written with; a file whose bytes could not be hashed gets an
// empty record, which keeps it as the user's rather than have it go unchecked.
LONG SetRecord(HKEY key, const char* name, const FileDigest& digest) {
    BYTE record[kRecordBytes];
    std::memcpy(record, &digest.size, 8);
    std::memcpy(record + 8, digest.sha256, kSha256Bytes);
    return RegSetValueExA(key, name, 0, REG_BINARY, record, digest.known ? sizeof record : 0);
}

// Takes off every value of `key` but those named in `kept`, so that a rewritten entry holds
// nothing an earlier build wrote and this one no longer does.
LONG DropOtherValues(HKEY key, const std::vector<const char*>& kept) {
    std::vector<std::string> stale;
    std::vector<char> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG rc = RegEnumValueA(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return rc;
        bool ours = false;
        for (const char* k : kept) ours = ours || lstrcmpiA(k, name.data()) == 0;
        if (!ours) stale.emplace_back(name.data(), length);
    }
    for (const std::string& s : stale) {
        const LONG rc = RegDeleteValueA(key, s.c_str());
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}
}  // namespace

std::string EntryKey(const std::string& folder) {
    return std::string(kListKey) + "\\" + kEntryPrefix + folder;
}

LONG WriteEntry(const std::string& displayName, const std::string& installRoot, const std::string& folder,
                const std::string& menuFolder, const FileDigest& programBytes, const FileDigest* iconBytes) {
    RegKey key;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, EntryKey(folder).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | KEY_QUERY_VALUE | kListView, nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    const std::string program = paths::ProgramFile(installRoot, folder);
    const std::string icon = paths::IconFile(installRoot, folder);
    // Quoted: the install root has spaces, and an unquoted path would start C:\Program.exe.
    std::string uninstall = "\"" + installRoot + paths::kRemoverFile + "\" ";
    const std::string quiet = uninstall + kQuietSwitch + " " + folder;
    uninstall += folder;
    const std::string location = installRoot + folder + "\\";
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16] = {};
    GetDateFormatA(LOCALE_INVARIANT, 0, &now, "yyyyMMdd", date, sizeof date);
    const char* const strings[][2] = {
        {"DisplayName", displayName.c_str()},
        {"Publisher", kPublisher},
        {"DisplayIcon", icon.c_str()},
        {kInstallLocationValue, location.c_str()},
        {"UninstallString", uninstall.c_str()},
        {"QuietUninstallString", quiet.c_str()},
        {"InstallDate", date},
        {kMenuFolderValue, menuFolder.c_str()},
    };
    // The KiB the title's files take, rounded up.
    const DWORD sizeKiB = static_cast<DWORD>((FileSize(program) + FileSize(icon) + 1023) / 1024);
    const std::pair<const char*, DWORD> dwords[] = {{"NoModify", 1}, {"NoRepair", 1}, {"EstimatedSize", sizeKiB}};
    for (const auto& [name, value] : strings)
        if (rc == ERROR_SUCCESS) rc = SetString(key.get(), name, value);
    for (const auto& [name, value] : dwords)
        if (rc == ERROR_SUCCESS) rc = SetDword(key.get(), name, value);
    if (rc == ERROR_SUCCESS) rc = SetRecord(key.get(), kProgramRecordValue, programBytes);
    // An icon this run did not replace keeps the record of the one put there before, if any.
    if (rc == ERROR_SUCCESS && iconBytes) rc = SetRecord(key.get(), kIconRecordValue, *iconBytes);
    std::vector<const char*> written = {kProgramRecordValue, kIconRecordValue};
    for (const auto& [name, value] : strings) written.push_back(name);
    for (const auto& [name, value] : dwords) written.push_back(name);
    if (rc == ERROR_SUCCESS) rc = DropOtherValues(key.get(), written);
    // After the others are dropped: the version's values are there only when the program has one.
    if (rc == ERROR_SUCCESS) rc = SetVersion(key.get(), program);
    // Half an entry would list a title the remover cannot take off as it should.
    if (rc != ERROR_SUCCESS) {
        key.reset();
        DeleteEntry(folder);
    }
    return rc;
}

bool HasEntry(const std::string& folder) {
    RegKey key;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKey(folder).c_str(), 0, KEY_QUERY_VALUE | kListView, key.put()) ==
           ERROR_SUCCESS;
}

LONG DeleteEntry(const std::string& folder) {
    // A 32-bit program's view, as every key it names under SOFTWARE.
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, EntryKey(folder).c_str());
}
}  // namespace uninstall
