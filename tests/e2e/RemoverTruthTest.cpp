// A removal that says the title is gone only when it is: a folder under the install root that is
// not the one the setup made keeps the entry and says so, and an entry written by another tool
// is still ours to remove.

#include "tests/e2e/RemoverScenario.h"
#include "tests/support/VictimFolder.h"

namespace {
using RemoverTruth = RemoverScenario;

std::string NotOurFolder(const std::string& name, const std::string& folder) {
    return InCodePage(L"Impossible de supprimer ") + name + " : le dossier " + folder +
           InCodePage(L" n'est pas celui que l'installation a cr\u00E9\u00E9.");
}

// The title's folder swapped from the Linux side for a link to another folder holding the same
// bytes: nothing is deleted there, the title stays listed with its shortcut, and the remover
// says which folder it refused, with exit 8, asked or quiet.
TEST_F(RemoverTruth, ATitleFolderThatIsALinkKeepsTheEntryAndTouchesNothing) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    VictimFolder victim("C:\\victim");
    ASSERT_TRUE(victim.made());
    for (const char* file : {"Pimlo.exe", "Pimlo.ico"}) victim.Write(file, ReadFile(Folder("Pimlo") + "\\" + file));
    RemoveTree(Folder("Pimlo"));
    ASSERT_TRUE(victim.Link(Folder("Pimlo")));
    const std::string shortcut = MenuFolder("Pimlo") + "\\" + TitleName("Pimlo") + ".Lnk";
    ASSERT_TRUE(Exists(shortcut));

    long code = 0;
    EXPECT_EQ((std::vector<std::string>{Question("Pimlo"), NotOurFolder(TitleName("Pimlo"), Folder("Pimlo"))}),
              Run("\"" + remover + "\" Pimlo", &code));
    EXPECT_EQ(8, code);
    EXPECT_EQ(8, Quietly("Pimlo"));
    EXPECT_TRUE(HasEntry("Pimlo"));
    EXPECT_TRUE(Exists(shortcut));
    EXPECT_TRUE(Exists(remover));
    EXPECT_TRUE(victim.Untouched());

    // With the link gone, a second removal finishes it.
    ASSERT_TRUE(victim.Unlink());
    EXPECT_EQ(std::vector<std::string>{Removed(TitleName("Pimlo"))}, Remove("Pimlo", true));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_FALSE(Exists(menu));
    EXPECT_TRUE(victim.Untouched());
}

// An install location written without its trailing separator still names the install root.
TEST_F(RemoverTruth, AnInstallLocationWithoutItsTrailingSeparatorIsOurs) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    ASSERT_EQ(ERROR_SUCCESS, SetEntryString("Pimlo", "InstallLocation", Folder("Pimlo")));
    EXPECT_EQ(0, Quietly("Pimlo"));
    EXPECT_FALSE(Exists(Folder("Pimlo")));
    EXPECT_FALSE(HasEntry("Pimlo"));
    EXPECT_TRUE(ListIsTrue());
}
// The last title's entry that cannot be deleted (a key inside it): the remover stays under its
// name for the later try that takes the entry off, and after the next start nothing of ours is left.
TEST_F(RemoverTruth, TheLastTitlesEntryKeptKeepsTheRemoverForALaterTry) {
    ASSERT_EQ(std::vector<std::string>{}, Install({"Pimlo"}));
    HKEY stuck = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (EntryKeyOf("Pimlo") + "\\Stuck").c_str(), 0, nullptr,
                                             0, KEY_WRITE, nullptr, &stuck, nullptr));
    RegCloseKey(stuck);
    EXPECT_EQ(5, Quietly("Pimlo"));
    EXPECT_TRUE(HasEntry("Pimlo"));
    EXPECT_EQ(ReadFile("D:\\UNINST.EXE"), ReadFile(remover));

    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, (EntryKeyOf("Pimlo") + "\\Stuck").c_str()));
    EXPECT_EQ(0, Quietly("Pimlo"));
    EXPECT_FALSE(HasEntry("Pimlo"));
    ASSERT_EQ(0, Restart());
    EXPECT_FALSE(Exists(root));
    EXPECT_EQ(std::vector<std::string>{}, PendingRenames());
}
}  // namespace
