#include "install/AdminOnly.h"

#include <aclapi.h>
#include <sddl.h>

#include "install/Catalogue.h"
#include "platform/WinApp.h"
#include "res/resource.h"

namespace {
// Administrators and SYSTEM full control, Users read and execute (0x1200A9), for the object and
// all that is made in it, protected from what the drive would pass on.
constexpr char kDacl[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
// Any of these lets its holder change the object, or what a folder holds.
constexpr DWORD kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                           FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
constexpr DWORD kShareAllButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct LocalTraits {
    static void* invalid() { return nullptr; }
    static void close(void* p) { LocalFree(p); }
};
using LocalMemory = UniqueHandle<void*, LocalTraits>;

bool IsAdministrator(PSID sid) {
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid);
}

// What is made inside the root is owned by whoever makes it, so an ACE for its creator is ours.
bool IsOurs(PSID sid) { return IsAdministrator(sid) || IsWellKnownSid(sid, WinCreatorOwnerSid); }

// Whether the object open at `handle` is owned by Administrators or SYSTEM and lets no one else
// write it.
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
        const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if ((allowed->Mask & kWriting) && !IsOurs(const_cast<DWORD*>(&allowed->SidStart))) return false;
    }
    return true;
}

// Taking the owner of an object whose DACL gives administrators nothing needs the privilege.
void EnableTakeOwnership() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &raw)) return;
    const KernelObject token(raw);
    TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    if (LookupPrivilegeValueA(nullptr, SE_TAKE_OWNERSHIP_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
}

// The existing file or folder `name` in `parent` owned by Administrators with the root's DACL,
// unless it is so already; every step through a handle opened there by the level rule. True when
// it is not there.
bool MakeAdministratorsOnly(const HeldFolder& parent, const char* name, bool folder) {
    const DWORD options = folder ? kFolderOnly : kFileOnly;
    {
        const FileHandle read = parent.Open(name, READ_CONTROL, kShareAllButDelete, kOpen, options);
        const DWORD error = GetLastError();
        if (read && OnlyAdministratorsWrite(read.get())) return true;
        if (!read && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return true;
        if (!read && error == kNotAsNamed) return false;
    }
    EnableTakeOwnership();
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    LocalMemory descriptor;
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorA(kDacl, SDDL_REVISION_1, descriptor.put(), nullptr) ||
        !GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted))
        return false;
    // The owner first: as owner it may then write the DACL, which may give it nothing yet.
    const FileHandle owner = parent.Open(name, WRITE_OWNER, kShareAllButDelete, kOpen, options);
    if (!owner || SetSecurityInfo(owner.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, administrators, nullptr,
                                  nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    // The DACL is set against the one there, which is read for it.
    const FileHandle access = parent.Open(name, WRITE_DAC | READ_CONTROL, kShareAllButDelete, kOpen, options);
    return access && SetSecurityInfo(access.get(), SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

// Every folder and file of ours that may already lie in the held `root`.
bool OursAreAdministratorsOnly(const HeldFolder& root) {
    for (const CatalogueEntry& e : kCatalogue) {
        if (!e.copyFiles) continue;
        if (!MakeAdministratorsOnly(root, e.folder, true)) return false;
        const HeldFolder title = root.Folder(e.folder, kOpen);
        if (!title) {
            if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;
            return false;
        }
        if (!MakeAdministratorsOnly(title, (std::string(e.folder) + paths::kProgramExt).c_str(), false) ||
            !MakeAdministratorsOnly(title, (std::string(e.folder) + paths::kIconExt).c_str(), false))
            return false;
    }
    return MakeAdministratorsOnly(root, paths::kRemoverFile, false);
}
}  // namespace

namespace adminonly {
HeldFolder HoldRoot(const std::string& root, bool* unusable) {
    if (unusable) *unusable = false;
    const std::string folder = root.size() > 3 && root.back() == '\\' ? root.substr(0, root.size() - 1) : root;
    std::string name;
    const HeldFolder base = HeldFolder::BaseOf(folder, &name);
    LocalMemory descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kDacl, SDDL_REVISION_1, descriptor.put(), nullptr))
        return {};
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
    HeldFolder held = base ? base.Folder(name.c_str(), kOpenOrCreate, HeldFolder::kHoldAccess,
                                         HeldFolder::kHoldShare, &security)
                           : HeldFolder();
    const DWORD error = GetLastError();
    if (held && (held.made() || (MakeAdministratorsOnly(base, name.c_str(), true) && OursAreAdministratorsOnly(held))))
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
