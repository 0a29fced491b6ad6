// An install root outside program files: made in one step for administrators only, or used only
// when it and all it holds are administrators' alone; never taken over. Wine keeps no owner or
// DACL on files (every object reads back as its user's), so the system's security calls are held
// at their import slots: what the root is made with, what they answer for each object, and that
// nothing is ever set.

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "install/AdminOnly.h"
#include "platform/LateImports.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/NativeCalls.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

extern "C" void* g_getSecuritySlot __asm__("__imp__GetSecurityInfo@32");
extern "C" void* g_setSecuritySlot __asm__("__imp__SetSecurityInfo@28");
extern "C" void* g_setNamedSecuritySlot __asm__("__imp__SetNamedSecurityInfoA@28");
extern "C" void* g_adjustPrivilegesSlot __asm__("__imp__AdjustTokenPrivileges@24");

namespace {
using Texts = std::vector<std::string>;

constexpr char kFolder[] = "protected-root";
// What the root is made with: owned by Administrators; Administrators and SYSTEM full control,
// Users read and execute, for all inside, nothing inherited.
constexpr char kMadeWith[] = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
constexpr char kUser[] = "S-1-5-21-1-2-3-1001";
const std::string kCleanDacl = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
const std::string kAdministrators = "O:BA" + kCleanDacl;

// The system as the test has it: an owner and DACL for each object, by its path below the
// test's folder ("Quenvik\Pimlo"), Administrators' own for the rest; and what was asked of it.
struct System {
    std::map<std::string, std::string> descriptors;
    NtCreateFileFn realCreate = nullptr;
    Texts made, asked, sets;
} g_system;

// The path of the object open at `handle` below the test's folder, as "Quenvik\Pimlo".
std::string Below(HANDLE handle) {
    wchar_t wide[MAX_PATH * 2];
    const DWORD n = GetFinalPathNameByHandleW(handle, wide, MAX_PATH * 2, 0);
    if (n == 0 || n >= MAX_PATH * 2) return "?";
    char path[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, nullptr, nullptr);
    const std::string full = path;
    const std::size_t at = full.find(std::string("\\") + kFolder + "\\");
    return at == std::string::npos ? full : full.substr(at + sizeof kFolder + 1);
}

std::string DescriptorText(PSECURITY_DESCRIPTOR descriptor) {
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
        return "?";
    const std::string kept = text;
    LocalFree(text);
    return kept;
}

LONG WINAPI RecordedCreateFile(HANDLE* file, ACCESS_MASK access, void* attributes, void* status,
                               LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share, ULONG disposition,
                               ULONG options, void* extended, ULONG extendedSize) {
    const LONG result = g_system.realCreate(file, access, attributes, status, allocation, fileAttributes, share,
                                            disposition, options, extended, extendedSize);
    const auto& object = *static_cast<NtObject*>(attributes);
    if (result >= 0 && static_cast<NtStatusBlock*>(status)->information == kNtCreated) {
        const std::string path = PathBelow(object);
        std::string entry = path.substr(path.rfind('\\') + 1) + " ";
        entry += object.security ? DescriptorText(object.security) : "with no descriptor";
        // OBJ_INHERIT
        if (object.attributes & 0x2) entry += ", handle inherited";
        g_system.made.push_back(entry);
    }
    return result;
}

DWORD WINAPI AnsweredGetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID* owner, PSID* group,
                                     PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    const std::string object = Below(handle);
    g_system.asked.push_back(object);
    const auto found = g_system.descriptors.find(object);
    const std::string text = found != g_system.descriptors.end() ? found->second : kAdministrators;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text.c_str(), SDDL_REVISION_1, descriptor, nullptr))
        return GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    if (owner && !GetSecurityDescriptorOwner(*descriptor, owner, &defaulted)) *owner = nullptr;
    if (group) *group = nullptr;
    if (sacl) *sacl = nullptr;
    if (dacl && (!GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted) || !present)) *dacl = nullptr;
    return ERROR_SUCCESS;
}

DWORD WINAPI RecordedSetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL) {
    g_system.sets.push_back("SetSecurityInfo " + Below(handle));
    return ERROR_SUCCESS;
}

DWORD WINAPI RecordedSetNamedSecurityInfo(LPSTR name, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL) {
    g_system.sets.push_back(std::string("SetNamedSecurityInfoA ") + name);
    return ERROR_SUCCESS;
}

BOOL WINAPI RecordedAdjustPrivileges(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) {
    g_system.sets.push_back("AdjustTokenPrivileges");
    return TRUE;
}

// Whether the process's token holds the privilege that lets it take any object's owner, enabled:
// whatever the panel starts would inherit it.
bool TakeOwnershipEnabled() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    LUID luid{};
    BYTE buffer[4096];
    DWORD size = 0;
    const bool read = LookupPrivilegeValueA(nullptr, SE_TAKE_OWNERSHIP_NAME, &luid) &&
                      GetTokenInformation(token, TokenPrivileges, buffer, sizeof buffer, &size);
    CloseHandle(token);
    if (!read) return false;
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer);
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
        if (p.Luid.LowPart == luid.LowPart && p.Luid.HighPart == luid.HighPart)
            return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

void DisableTakeOwnership() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return;
    TOKEN_PRIVILEGES off{1, {{{0, 0}, 0}}};
    if (LookupPrivilegeValueA(nullptr, SE_TAKE_OWNERSHIP_NAME, &off.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &off, 0, nullptr, nullptr);
    CloseHandle(token);
}

struct RootCase {
    const char* name;
    // What is there before the run, below the test's folder ("\" ends a folder).
    Texts there;
    // Files there that are hard links to a file outside the root, which is made first.
    std::vector<std::pair<std::string, std::string>> links;
    std::map<std::string, std::string> descriptors;
    // Whether the root is used; when it is not, the object whose answer refused it.
    bool used;
    const char* refusedAt;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class ProtectedRoot : public testing::TestWithParam<RootCase> {
protected:
    void SetUp() override {
        TestApp().boxes.clear();
        DisableTakeOwnership();
        ASSERT_FALSE(TakeOwnershipEnabled());
        dir = FreshTempDir(kFolder);
        root = dir + "\\Quenvik\\";
        for (const std::string& item : GetParam().there) {
            const std::string path = dir + "\\" + item;
            if (item.back() == '\\')
                ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
            else
                WriteFile(path, "ours");
        }
        for (const auto& [name, outside] : GetParam().links) {
            WriteFile(dir + "\\" + outside, "the user's");
            ASSERT_TRUE(CreateHardLinkA((dir + "\\" + name).c_str(), (dir + "\\" + outside).c_str(), nullptr)) << name;
        }
        g_system = System{GetParam().descriptors, nullptr, {}, {}, {}};
    }
    void TearDown() override { RemoveTree(dir); }

    std::string dir, root;
};

TEST_P(ProtectedRoot, IsMadeForAdministratorsOnlyOrUsedOnlyWhenItIsSoAlready) {
    const RootCase& c = GetParam();
    bool used = false;
    {
        ImportSwap create(g_ntCreateFileSlot, reinterpret_cast<void*>(&RecordedCreateFile));
        ImportSwap get(g_getSecuritySlot, reinterpret_cast<void*>(&AnsweredGetSecurityInfo));
        ImportSwap set(g_setSecuritySlot, reinterpret_cast<void*>(&RecordedSetSecurityInfo));
        ImportSwap setNamed(g_setNamedSecuritySlot, reinterpret_cast<void*>(&RecordedSetNamedSecurityInfo));
        ImportSwap adjust(g_adjustPrivilegesSlot, reinterpret_cast<void*>(&RecordedAdjustPrivileges));
        g_system.realCreate = reinterpret_cast<NtCreateFileFn>(create.real());
        used = static_cast<bool>(adminonly::HoldRoot(root));
    }
    EXPECT_EQ(c.used, used);
    EXPECT_EQ(Texts{}, g_system.sets) << "an owner, a DACL or a privilege was set";
    EXPECT_FALSE(TakeOwnershipEnabled());
    EXPECT_EQ(used ? Texts{} : Texts{FolderWritable(dir + "\\Quenvik")}, BoxTexts());
    if (c.there.empty()) {
        EXPECT_EQ(Texts{std::string("Quenvik ") + kMadeWith}, g_system.made);
        return;
    }
    EXPECT_EQ(Texts{}, g_system.made);
    if (used) {
        // Every object there was read, to the deepest.
        for (const std::string& item : c.there) {
            const std::string object = item.back() == '\\' ? item.substr(0, item.size() - 1) : item;
            EXPECT_NE(g_system.asked.end(), std::find(g_system.asked.begin(), g_system.asked.end(), object)) << object;
        }
    } else {
        // The check ends at the first object that refuses the root.
        ASSERT_FALSE(g_system.asked.empty());
        EXPECT_EQ(c.refusedAt, g_system.asked.back());
    }
}

const Texts kInstalled = {"Quenvik\\",      "Quenvik\\Pimlo\\", "Quenvik\\Pimlo\\Pimlo.exe", "Quenvik\\Pimlo\\Pimlo.ico",
                          "Quenvik\\Zig2\\", "Quenvik\\UNINST.EXE"};
const std::string kUserOwned = std::string("O:") + kUser + kCleanDacl;

Texts With(Texts items, const Texts& more) {
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

INSTANTIATE_TEST_SUITE_P(
    AdminOnly, ProtectedRoot,
    testing::Values(
        RootCase{"ANewRootIsMadeInOneStepWithItsOwnerAndDacl", {}, {}, {}, true, ""},
        RootCase{"AnExistingRootOfAdministratorsIsUsedAsItIs",
                 With(kInstalled, {"Quenvik\\Pimlo\\saves\\", "Quenvik\\Pimlo\\saves\\2024\\",
                                   "Quenvik\\Pimlo\\saves\\2024\\slot1.sav"}),
                 {}, {}, true, ""},
        // Ours all: the creator owner's full control becomes Administrators' in what they make;
        // what denies is no right; reading is not writing.
        RootCase{"AnExistingRootWhoseAcesGiveOthersNoWritingIsUsed", kInstalled, {},
                 {{"Quenvik", "O:SYD:P(A;OICIIO;FA;;;CO)(A;OICI;FA;;;BA)(D;;FA;;;WD)(A;OICI;GRGX;;;WD)"},
                  {"Quenvik\\Zig2", "O:BAD:"}},
                 true, ""},
        RootCase{"ARootOwnedByAUserWithACleanDaclIsRefused", kInstalled, {}, {{"Quenvik", kUserOwned}}, false,
                 "Quenvik"},
        // The drive's root gives authenticated users the right to change what is made in it.
        RootCase{"ARootThatAuthenticatedUsersMayChangeIsRefused", {"Quenvik\\"}, {},
                 {{"Quenvik", "O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1301bf;;;AU)"}}, false,
                 "Quenvik"},
        RootCase{"ARootThatGivesUsersWritingInWhatIsMadeInsideIsRefused", {"Quenvik\\"}, {},
                 {{"Quenvik", "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;0x1301bf;;;BU)"}}, false, "Quenvik"},
        // GetSecurityInfo answers no DACL for a NULL one, which grants everyone everything.
        RootCase{"ARootWithNoDaclIsRefused", {"Quenvik\\"}, {}, {{"Quenvik", "O:BA"}}, false, "Quenvik"},
        RootCase{"AUsersFileDeepInATitleFolderIsRefused",
                 With(kInstalled, {"Quenvik\\Pimlo\\saves\\", "Quenvik\\Pimlo\\saves\\2024\\",
                                   "Quenvik\\Pimlo\\saves\\2024\\version.dll"}),
                 {}, {{"Quenvik\\Pimlo\\saves\\2024\\version.dll", kUserOwned}}, false,
                 "Quenvik\\Pimlo\\saves\\2024\\version.dll"},
        RootCase{"ARemoverThatUsersMayWriteIsRefused", kInstalled, {},
                 {{"Quenvik\\UNINST.EXE", "O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)"}}, false, "Quenvik\\UNINST.EXE"},
        RootCase{"AProgramEveryoneMayWriteByAGenericRightIsRefused", kInstalled, {},
                 {{"Quenvik\\Pimlo\\Pimlo.exe", "O:BAD:(A;;FA;;;BA)(A;;GW;;;WD)"}}, false, "Quenvik\\Pimlo\\Pimlo.exe"},
        // Its other name may lie anywhere, and be the user's to change.
        RootCase{"AHardLinkedFileIsRefused", {"Quenvik\\", "Quenvik\\Nessa\\"},
                 {{"Quenvik\\Nessa\\Nessa.exe", "outside.exe"}}, {}, false, "Quenvik\\Nessa\\Nessa.exe"}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });
}  // namespace
