// An install root outside program files: made for administrators only, or taken only once it
// and ours in it are so. Wine keeps no DACL on files (what is set reads back as its default), so
// the system's security calls are held at their import slots: what they are given, and what they
// answer for each object.

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <map>
#include <string>
#include <vector>

#include "install/AdminOnly.h"
#include "platform/LateImports.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/NativeCalls.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

extern "C" void* g_getSecuritySlot __asm__("__imp__GetSecurityInfo@32");
extern "C" void* g_setSecuritySlot __asm__("__imp__SetSecurityInfo@28");

namespace {
using Texts = std::vector<std::string>;

constexpr char kFolder[] = "protected-root";
// What the root is made with, and what a repair gives: Administrators and SYSTEM full control,
// Users read and execute, for all inside, nothing inherited.
constexpr char kOnlyAdministrators[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
constexpr char kUser[] = "S-1-5-21-1-2-3-1001";
constexpr char kAdministrators[] = "S-1-5-32-544";

// The system as the test has it: a descriptor for some objects (by their path below the test's
// folder), Administrators' own for the rest; and what was asked of it.
struct System {
    std::map<std::string, std::string> descriptors;
    DWORD setError = ERROR_SUCCESS;
    NtCreateFileFn realCreate = nullptr;
    Texts made, sets;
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

std::string DaclText(PACL dacl, bool isProtected) {
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
    if (isProtected) SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(&descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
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
        std::string entry = std::string(PathBelow(object)).substr(PathBelow(object).rfind('\\') + 1) + " ";
        if (!object.security) {
            entry += "with no descriptor";
        } else {
            BOOL present = FALSE, defaulted = FALSE;
            PACL dacl = nullptr;
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            GetSecurityDescriptorDacl(object.security, &present, &dacl, &defaulted);
            GetSecurityDescriptorControl(object.security, &control, &revision);
            entry += present ? DaclText(dacl, control & SE_DACL_PROTECTED) : "with no DACL";
        }
        g_system.made.push_back(entry);
    }
    return result;
}

DWORD WINAPI AnsweredGetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID* owner, PSID* group,
                                     PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    const auto found = g_system.descriptors.find(Below(handle));
    const std::string text =
        found != g_system.descriptors.end() ? found->second : std::string("O:BA") + kOnlyAdministrators;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text.c_str(), SDDL_REVISION_1, descriptor, nullptr))
        return GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    if (owner) GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
    if (group) *group = nullptr;
    if (sacl) *sacl = nullptr;
    if (dacl && (!GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted) || !present)) *dacl = nullptr;
    return ERROR_SUCCESS;
}

DWORD WINAPI RecordedSetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE, SECURITY_INFORMATION what, PSID owner, PSID,
                                     PACL dacl, PACL) {
    const std::string object = Below(handle);
    if (what & OWNER_SECURITY_INFORMATION) {
        char* sid = nullptr;
        ConvertSidToStringSidA(owner, &sid);
        g_system.sets.push_back(object + " owner " + (sid ? sid : "?"));
        LocalFree(sid);
    }
    if (what & DACL_SECURITY_INFORMATION)
        g_system.sets.push_back(object + " " + DaclText(dacl, what & PROTECTED_DACL_SECURITY_INFORMATION));
    return g_system.setError;
}

struct RootCase {
    const char* name;
    // What is there before the run, below the test's folder ("\" ends a folder).
    Texts there;
    std::map<std::string, std::string> descriptors;
    DWORD setError;
    // What the system is asked to make and to set, and whether the root is taken.
    Texts made, sets;
    bool taken;
};

class ProtectedRoot : public testing::TestWithParam<RootCase> {
protected:
    void SetUp() override {
        TestApp().boxes.clear();
        dir = FreshTempDir(kFolder);
        root = dir + "\\Quenvik\\";
        for (const std::string& item : GetParam().there) {
            const std::string path = dir + "\\" + item;
            if (item.back() == '\\')
                ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
            else
                WriteFile(path, "ours");
        }
        g_system = System{GetParam().descriptors, GetParam().setError, nullptr, {}, {}};
    }
    void TearDown() override { RemoveTree(dir); }

    std::string dir, root;
};

TEST_P(ProtectedRoot, IsMadeOrTakenForAdministratorsOnly) {
    const RootCase& c = GetParam();
    bool taken = false;
    {
        ImportSwap create(g_ntCreateFileSlot, reinterpret_cast<void*>(&RecordedCreateFile));
        ImportSwap get(g_getSecuritySlot, reinterpret_cast<void*>(&AnsweredGetSecurityInfo));
        ImportSwap set(g_setSecuritySlot, reinterpret_cast<void*>(&RecordedSetSecurityInfo));
        g_system.realCreate = reinterpret_cast<NtCreateFileFn>(create.real());
        taken = static_cast<bool>(adminonly::HoldRoot(root));
    }
    EXPECT_EQ(c.made, g_system.made);
    EXPECT_EQ(c.sets, g_system.sets);
    EXPECT_EQ(c.taken, taken);
    EXPECT_EQ(c.taken ? Texts{} : Texts{FolderWritable(dir + "\\Quenvik")}, BoxTexts());
}

const std::string kRepaired = std::string(" ") + kOnlyAdministrators;
const std::string kUserOwned = std::string("O:") + kUser + "D:(A;OICI;FA;;;" + kUser + ")(A;OICI;FA;;;SY)";

INSTANTIATE_TEST_SUITE_P(
    AdminOnly, ProtectedRoot,
    testing::Values(
        RootCase{"ANewRootIsMadeInOneStepWithItsOwnDacl", {}, {}, ERROR_SUCCESS,
                 {std::string("Quenvik ") + kOnlyAdministrators}, {}, true},
        RootCase{"AnExistingRootOfAdministratorsIsTakenAsItIs",
                 {"Quenvik\\", "Quenvik\\Pimlo\\", "Quenvik\\Pimlo\\Pimlo.exe", "Quenvik\\UNINST.EXE"}, {}, ERROR_SUCCESS,
                 {}, {}, true},
        RootCase{"AnExistingRootOwnedByAUserIsGivenToAdministratorsFirst", {"Quenvik\\"}, {{"Quenvik", kUserOwned}},
                 ERROR_SUCCESS, {}, {std::string("Quenvik owner ") + kAdministrators, "Quenvik" + kRepaired}, true},
        // The drive's root gives authenticated users the right to change what is made in it.
        RootCase{"ARootOfAdministratorsThatUsersMayChangeGetsItsOwnDacl", {"Quenvik\\"},
                 {{"Quenvik", "O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1301bf;;;AU)"}}, ERROR_SUCCESS,
                 {}, {std::string("Quenvik owner ") + kAdministrators, "Quenvik" + kRepaired}, true},
        RootCase{"ATitleFolderOwnedByAUserIsGivenToAdministrators",
                 {"Quenvik\\", "Quenvik\\Pimlo\\", "Quenvik\\Pimlo\\Pimlo.exe", "Quenvik\\Zig2\\"},
                 {{"Quenvik\\Pimlo", kUserOwned}}, ERROR_SUCCESS, {},
                 {std::string("Quenvik\\Pimlo owner ") + kAdministrators, "Quenvik\\Pimlo" + kRepaired}, true},
        RootCase{"ARemoverThatEveryoneMayWriteIsGivenItsDacl", {"Quenvik\\", "Quenvik\\UNINST.EXE"},
                 {{"Quenvik\\UNINST.EXE", "O:BAD:(A;;FA;;;BA)(A;;FA;;;WD)"}}, ERROR_SUCCESS, {},
                 {std::string("Quenvik\\UNINST.EXE owner ") + kAdministrators, "Quenvik\\UNINST.EXE" + kRepaired}, true},
        RootCase{"ARootWhoseRepairFailsIsNotUsedAndToldOnce", {"Quenvik\\"}, {{"Quenvik", kUserOwned}},
                 ERROR_ACCESS_DENIED, {}, {std::string("Quenvik owner ") + kAdministrators}, false},
        RootCase{"ATitleFolderWhoseRepairFailsLeavesTheWholeRootUnused",
                 {"Quenvik\\", "Quenvik\\Nessa\\"}, {{"Quenvik\\Nessa", kUserOwned}}, ERROR_ACCESS_DENIED, {},
                 {std::string("Quenvik\\Nessa owner ") + kAdministrators}, false}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });
}  // namespace
