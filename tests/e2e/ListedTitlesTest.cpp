// The titles as the system's list of installed programs shows them: each entry with its values,
// the remover it names in place, and what the user is told when an entry cannot be written.

#include "tests/e2e/RemoverScenario.h"

namespace {
using ListedTitles = RemoverScenario;

std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    wsprintfA(date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return date;
}

ULONGLONG SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

TEST_F(ListedTitles, TitlesOneAndThreeAreListedWithTheirValues) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo", "Nessa"}));
    EXPECT_EQ((std::vector<std::string>{"Quenvik.Nessa|||" + TitleName("Nessa"), "Quenvik.Pimlo|||" + TitleName("Pimlo")}),
              ListedPrograms());

    for (const std::string f : {"Pimlo", "Nessa"}) {
        SCOPED_TRACE(f);
        const std::string icon = Folder(f) + "\\" + f + ".ico";
        EXPECT_EQ(TitleName(f), EntryString(f, "DisplayName"));
        EXPECT_EQ("Tolvane Software", EntryString(f, "Publisher"));
        EXPECT_EQ(icon, EntryString(f, "DisplayIcon"));
        EXPECT_EQ(ReadFile("D:\\" + f + "\\" + f + ".ico"), ReadFile(icon)) << "no icon where DisplayIcon points";
        EXPECT_EQ(Folder(f) + "\\", EntryString(f, "InstallLocation"));
        EXPECT_EQ("\"" + remover + "\" " + f, EntryString(f, "UninstallString"));
        EXPECT_EQ("\"" + remover + "\" /quiet " + f, EntryString(f, "QuietUninstallString"));
        EXPECT_EQ("1", EntryString(f, "NoModify"));
        EXPECT_EQ("1", EntryString(f, "NoRepair"));
        const ULONGLONG bytes = SizeOf(Folder(f) + "\\" + f + ".exe") + SizeOf(icon);
        EXPECT_EQ(std::to_string((bytes + 1023) / 1024), EntryString(f, "EstimatedSize"));
        EXPECT_EQ(Today(), EntryString(f, "InstallDate"));
        EXPECT_EQ(MenuFolder(f) + "\\", EntryString(f, "QuenvikMenuFolder"));
        // The sample titles' own version: file version 2.5.3.17.
        EXPECT_EQ("2.5.3.17", EntryString(f, "DisplayVersion"));
        EXPECT_EQ("2", EntryString(f, "VersionMajor"));
        EXPECT_EQ("5", EntryString(f, "VersionMinor"));
    }
    EXPECT_FALSE(HasEntry("Zig2"));
    EXPECT_FALSE(HasEntry("Demo"));
    EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover)) << "no remover where the entries point";
}

// A second run puts the medium's remover in place over a damaged one, as it does the titles.
TEST_F(ListedTitles, ASecondRunPutsTheMediumsRemoverInPlace) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    WriteFile(remover, "damaged");
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover));
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
}

// A copy of the disc without the remover: the titles install, each is told once, none is listed.
TEST_F(ListedTitles, WithoutTheRemoverTheTitlesInstallUnlistedAndEachIsToldOnce) {
    ASSERT_TRUE(SetMediumWritable(true));
    CopyTree("D:\\", "F:\\");
    RemoveTree("F:\\UNINST.EXE");
    ASSERT_FALSE(Exists("F:\\UNINST.EXE"));
    EXPECT_EQ((std::vector<std::string>{EntryFailed(TitleName("Pimlo")), EntryFailed(TitleName("Zig2"))}),
              Install({"Pimlo", "Zig2"}, "F:\\SETUP.EXE"));
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    EXPECT_TRUE(Exists(Link("Zig2")));
    EXPECT_FALSE(Exists(remover));
    EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
}

// The list's key refuses new entries and new values, for everyone: each title is told once.
TEST_F(ListedTitles, AnEntryThatCannotBeWrittenIsToldOncePerTitle) {
    HKEY list = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kListKey, 0, READ_CONTROL | WRITE_DAC | KEY_WOW64_32KEY,
                                           &list));
    std::vector<BYTE> saved(4096);
    DWORD size = static_cast<DWORD>(saved.size());
    ASSERT_EQ(ERROR_SUCCESS, RegGetKeySecurity(list, DACL_SECURITY_INFORMATION, saved.data(), &size));

    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    std::vector<BYTE> aclBuffer(1024);
    ACL* acl = reinterpret_cast<ACL*>(aclBuffer.data());
    ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(aclBuffer.size()), ACL_REVISION));
    ASSERT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, everyone));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ | WRITE_DAC | READ_CONTROL | DELETE, everyone));
    SECURITY_DESCRIPTOR locked;
    InitializeSecurityDescriptor(&locked, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&locked, TRUE, acl, FALSE);
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(list, DACL_SECURITY_INFORMATION, &locked));
    // Wine makes a new key whatever the rights on its parent (measured): the two entries are
    // there beforehand, locked the same way, as Windows would lock a new one under that key.
    for (const char* f : {"Quenvik.Pimlo", "Quenvik.Nessa"}) {
        HKEY entry = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(list, f, 0, nullptr, 0, WRITE_DAC | KEY_WOW64_32KEY, nullptr, &entry,
                                                 nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(entry, DACL_SECURITY_INFORMATION, &locked));
        RegCloseKey(entry);
    }

    const std::vector<std::string> boxes = Install({"Pimlo", "Nessa"});
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(list, DACL_SECURITY_INFORMATION, saved.data()));
    RegCloseKey(list);
    FreeSid(everyone);

    EXPECT_EQ((std::vector<std::string>{EntryFailed(TitleName("Pimlo")), EntryFailed(TitleName("Nessa"))}), boxes);
    EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
    // The titles themselves are installed.
    EXPECT_TRUE(Exists(Folder("Pimlo") + "\\Pimlo.exe"));
    EXPECT_TRUE(Exists(Link("Nessa")));
}

// On 64-bit Windows the 32-bit setup's entries are in the 32-bit view, where the system's
// 64-bit list looks too.
TEST_F(ListedTitles, EntriesAreInThe32BitViewAndTheSystemsOwnListShowsThem) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    EXPECT_TRUE(HasEntry("Pimlo", KEY_WOW64_32KEY));
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
        EXPECT_FALSE(HasEntry("Pimlo", KEY_WOW64_64KEY));
    }
    EXPECT_EQ(std::vector<std::string>{"Quenvik.Pimlo|||" + TitleName("Pimlo")}, ListedPrograms());
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_EQ(std::vector<std::string>{}, ListedPrograms());
}
}  // namespace
