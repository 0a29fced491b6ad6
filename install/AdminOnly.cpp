#include "install/AdminOnly.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/WinApp.h"
#include "res/resource.h"

namespace {
// Owned by Administrators; Administrators and SYSTEM full control, Users read and execute
// (0x1200A9), for the object and all that is made in it, protected from what the drive passes on.
constexpr char kDescriptor[] = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
// Any of these lets its holder change the object, or what a folder holds.
constexpr DWORD kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                           FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct LocalTraits {
    static void* invalid() { return nullptr; }
    static void close(void* p) { LocalFree(p); }
};
using LocalMemory = UniqueHandle<void*, LocalTraits>;

bool IsAdministrator(PSID sid) {
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid);
}

// An ACE for the creator owner stands for the owner of what is made inside: only administrators
// can make anything there, and what they make is owned by Administrators.
bool IsOurs(PSID sid) { return IsAdministrator(sid) || IsWellKnownSid(sid, WinCreatorOwnerSid); }

// Whether the object open at `handle` is owned by Administrators or SYSTEM and lets no one else
// write it, nor what is made in it.
bool OnlyAdministratorsWrite(HANDLE handle) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    LocalMemory descriptor;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, descriptor.put()) != ERROR_SUCCESS)
        return false;
    // No DACL at all lets everyone do everything.
    if (!owner || !dacl || !IsAdministrator(owner)) return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) return false;
        if (ace->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        // A kind of ACE this check does not read may grant anything.
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        // Inherit-only ones too: they give their rights to what is made inside.
        const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kWriting) && !IsOurs(const_cast<DWORD*>(&allowed->SidStart))) return false;
    }
    return true;
}

// Whether everything in the held `folder` (at `path`, no trailing separator), to any depth, is
// only administrators' to write. Each entry is opened in its held parent, never through a link,
// and the walk stops at the first that is not so. A file with a second name is refused: that
// name may lie anywhere, the user's.
bool OnlyAdministratorsInside(const HeldFolder& folder, const std::string& path) {
    WIN32_FIND_DATAA found;
    const FindHandle find(FindFirstFileA((path + "\\*").c_str(), &found));
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string inner = path + "\\" + name;
        if (inner.size() >= MAX_PATH) return false;
        const FileHandle entry = folder.Open(name.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpen);
        BY_HANDLE_FILE_INFORMATION info;
        if (!entry || !GetFileInformationByHandle(entry.get(), &info) || !OnlyAdministratorsWrite(entry.get()))
            return false;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            const HeldFolder below = folder.Folder(name.c_str(), kOpen);
            if (!below || !OnlyAdministratorsInside(below, inner)) return false;
        } else if (info.nNumberOfLinks != 1) {
            return false;
        }
    } while (FindNextFileA(find.get(), &found));
    return GetLastError() == ERROR_NO_MORE_FILES;
}
}  // namespace

namespace adminonly {
HeldFolder HoldRoot(const std::string& root, bool* unusable) {
    if (unusable) *unusable = false;
    const std::string folder = root.size() > 3 && root.back() == '\\' ? root.substr(0, root.size() - 1) : root;
    std::string name;
    const HeldFolder base = HeldFolder::BaseOf(folder, &name);
    LocalMemory descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kDescriptor, SDDL_REVISION_1, descriptor.put(), nullptr))
        return {};
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
    HeldFolder held = base ? base.Folder(name.c_str(), kOpenOrCreate, HeldFolder::kHoldAccess,
                                         HeldFolder::kHoldShare, &security)
                           : HeldFolder();
    const DWORD error = GetLastError();
    // Made now with its own descriptor, it holds nothing and no one else may put anything in it.
    if (held && (held.made() || (OnlyAdministratorsWrite(held.get()) && OnlyAdministratorsInside(held, folder))))
        return held;
    held.reset();
    // A root that cannot be made at all, or a drive that cannot be opened or told where it is, is a
    // path like any other that fails.
    if (!base || (error != kNotAsNamed && GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)) {
        if (unusable) *unusable = true;
        AfxMessageBox(IDS_INVALID_PATH);
    } else {
        AfxMessageBox(LoadResString(IDS_FOLDER_WRITABLE, {folder}));
    }
    return {};
}
}  // namespace adminonly
