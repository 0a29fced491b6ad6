// What the elevated remover trusts, each tried as a hostile or unlucky user would: an entry
// anyone who is an administrator can change, the folder it is started from and the one it is
// started in. What it must leave alone stays, and what is ours goes.

#include <functional>

#include "tests/e2e/RemoverScenario.h"
#include "tests/e2e/WideFolders.h"
#include "tests/support/VictimFolder.h"

namespace {
using RemoverTrust = RemoverScenario;

// The entry is anyone's to change who is an administrator, or a program gone wrong: its icon and
// menu folder pointed at the Windows folder and at another user's, it leads the remover nowhere
// but to our own files, and the shortcut goes from where the setup writes it.
TEST_F(RemoverTrust, ADamagedEntryLeadsNowhereOutsideOurFiles) {
    VictimFolder otherUser("C:\\users\\other");
    ASSERT_TRUE(otherUser.made());
    for (const std::string& bait : {"Documents\\" + TitleName("Pimlo") + ".Lnk", std::string("Documents\\Pimlo\\Pimlo.exe"),
                                    std::string("Documents\\Pimlo\\Pimlo.ico"),
                                    std::string("Documents\\Quenvik\\Demo\\Demo.Lnk")})
        otherUser.Write(bait, "another user's");
    for (const std::string& damaged : {std::string("C:\\windows\\"), otherUser / "Documents\\"}) {
        SCOPED_TRACE(damaged);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
        ASSERT_EQ(ERROR_SUCCESS, SetEntryString("Pimlo", "DisplayIcon", damaged + "Pimlo\\Pimlo.ico"));
        ASSERT_EQ(ERROR_SUCCESS, SetEntryString("Pimlo", "QuenvikMenuFolder", damaged));
        EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
        EXPECT_TRUE(otherUser.Untouched());
        EXPECT_TRUE(Exists("C:\\windows\\system32\\kernel32.dll"));
        EXPECT_FALSE(Exists(Folder("Pimlo")));
        EXPECT_FALSE(HasEntry("Pimlo"));
        EXPECT_FALSE(Exists(menu));
    }
}

// A menu value that is missing, of another type, too long or not one of ours: the shortcut goes
// from where the setup writes it for this user, and the demo's and the group with the last title.
TEST_F(RemoverTrust, ADamagedMenuValueFallsBackToTheUsersMenu) {
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"missing", [] { DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikMenuFolder"); }},
        {"empty", [] { SetEntryString("Pimlo", "QuenvikMenuFolder", ""); }},
        {"another type",
         [] {
             const DWORD one = 1;
             WriteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "QuenvikMenuFolder", REG_DWORD, &one,
                                sizeof one);
         }},
        {"300 characters", [] { SetEntryString("Pimlo", "QuenvikMenuFolder", "C:\\" + std::string(297, 'x')); }},
        {"refused", [] { SetEntryString("Pimlo", "QuenvikMenuFolder", "C:\\windows\\"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
        c.damage();
        EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
        EXPECT_FALSE(Exists(menu)) << "a shortcut, the demo's or the group stays";
        EXPECT_TRUE(Exists("C:\\windows\\system32\\kernel32.dll"));
        EXPECT_TRUE(ListIsTrue());
    }
}

// Started from a copy of the disc, from the disc itself, or with an entry whose install location
// is gone or damaged, the remover touches nothing and says so; the title stays installed and listed.
TEST_F(RemoverTrust, OutsideTheRecordedInstallRootNothingIsTouched) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ASSERT_TRUE(SetMediumWritable(true));
    CopyTree("D:\\", "F:\\");
    const struct {
        const char* name;
        std::string remover;
        std::function<void()> damage;
    } cases[] = {
        {"a copy of the disc", "F:\\UNINST.EXE", [] {}},
        {"the disc", "D:\\UNINST.EXE", [] {}},
        {"no location", remover, [] { DeleteRegistryValue(HKEY_LOCAL_MACHINE, EntryKeyOf("Pimlo").c_str(), "InstallLocation"); }},
        {"an empty location", remover, [] { SetEntryString("Pimlo", "InstallLocation", ""); }},
        {"another folder", remover, [] { SetEntryString("Pimlo", "InstallLocation", "C:\\windows\\Pimlo\\"); }},
        {"another title's folder name", remover,
         [this] { SetEntryString("Pimlo", "InstallLocation", root + "Zig2\\"); }},
    };
    const std::string location = EntryString("Pimlo", "InstallLocation");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const Snapshot before = DriveC();
        long code = 0;
        EXPECT_EQ(std::vector<std::string>{NotInRoot(TitleName("Pimlo"))}, Run("\"" + c.remover + "\" Pimlo", &code));
        EXPECT_EQ(6, code);
        Program quiet("\"" + c.remover + "\" /quiet Pimlo");
        EXPECT_EQ(6, quiet.Exit());
        EXPECT_EQ(before, DriveC());
        EXPECT_TRUE(Exists("F:\\Pimlo\\Pimlo.exe"));
        EXPECT_TRUE(ListIsTrue());
        SetEntryString("Pimlo", "InstallLocation", location);
    }
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_TRUE(ListIsTrue());
}

// Installed under a program-files folder the Western European code page cannot write, and
// started there by its long name, the remover takes its own title off and not the one of the
// folder that is its look-alike in that code page.
TEST_F(RemoverTrust, StartedByALongNameOutsideTheCodePageItRemovesItsOwnTitle) {
    const std::wstring real = L"C:\\Programy \x0141\x00F3" L"d\x017A";
    const std::string lookAlike = InCodePage(L"C:\\Programy L\u00F3dz");
    ASSERT_TRUE(CreateDirectoryW(real.c_str(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, WriteRegistryString(HKEY_LOCAL_MACHINE, kRegistryKey, "ProgramFilesDir", real));
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    const std::wstring installed = real + L"\\Quenvik\\Pimlo\\Pimlo.exe";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(installed.c_str()));
    CreateDirectoryA(lookAlike.c_str(), nullptr);
    CopyTree(real + L"\\Quenvik", WideOf(lookAlike) + L"\\Quenvik");
    for (const std::string& f : {lookAlike + "\\Quenvik\\Pimlo\\Pimlo.exe", lookAlike + "\\Quenvik\\UNINST.EXE"})
        ASSERT_TRUE(Exists(f)) << f;

    std::wstring command = L"\"" + real + L"\\Quenvik\\UNINST.EXE\" /quiet Pimlo";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &si, &pi));
    CloseHandle(pi.hThread);
    DWORD code = 99;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, kTimeoutMs));
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(installed.c_str()));
    EXPECT_TRUE(Exists(lookAlike + "\\Quenvik\\Pimlo\\Pimlo.exe"));
    EXPECT_FALSE(HasEntry("Pimlo"));
    RemoveTree(real);
    RemoveTree(lookAlike);
}

// Copies of a DLL that leaves a marker when loaded, under names the system and its DLLs look
// for beside a program and in its current directory.
const char* const kPlanted[] = {"shcore",   "shlwapi", "version", "uxtheme", "dwmapi",  "propsys", "cryptbase",
                                "profapi",  "userenv", "oleaut32", "comctl32", "imm32",  "linkinfo"};

std::vector<std::string> PlantedMarkers() {
    std::vector<std::string> found;
    for (const std::string& name : ListFolder(TempFolder()))
        if (name.rfind("planted-", 0) == 0) found.push_back(name);
    return found;
}

void ClearPlantedMarkers() {
    for (const std::string& name : PlantedMarkers()) DeleteFileA((TempFolder() + name).c_str());
}

// The remover runs elevated from the install root, and whatever folder it was started in may
// hold anything: DLLs there named like the system's are not loaded.
TEST_F(RemoverTrust, TheRemoverLoadsNoDllFromBesideItOrItsCurrentFolder) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ClearPlantedMarkers();
    ASSERT_TRUE(SetMediumWritable(true));
    for (const std::string& folder : {root, std::string("F:\\")})
        for (const char* name : kPlanted)
            ASSERT_TRUE(CopyFileA(PLANTED_DLL, (folder + name + ".dll").c_str(), FALSE)) << folder << name;

    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, RemoveBy("\"" + remover + "\" Pimlo", "F:\\", true));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_EQ(std::vector<std::string>{}, PlantedMarkers());
    for (const char* name : kPlanted) DeleteFileA((std::string("F:\\") + name + ".dll").c_str());
    ClearPlantedMarkers();
}
}  // namespace
