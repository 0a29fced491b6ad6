// Folders an ordinary user can change, turned into links before the elevated setup runs: the
// user's own Start-menu group, and an install root outside program files or a title folder in
// it. The links are made from the Linux side, as Unix symbolic links Wine shows as reparse points.

#include "platform/Handles.h"
#include "tests/e2e/Scenario.h"

namespace {
using Texts = std::vector<std::string>;

// Whether the list of installed programs shows the title: its entry with a remover to start.
bool Listed(const std::string& folder) {
    RegKey key;
    const std::string path = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenvik.") + folder;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.put()) != ERROR_SUCCESS)
        return false;
    return RegQueryValueExA(key.get(), "UninstallString", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

class LinkedFolders : public Scenario {
protected:
    static constexpr const char* kVictim = "C:\\victim";

    void SetUp() override {
        Scenario::SetUp();
        RemoveTree(kVictim);
        ASSERT_TRUE(CreateDirectoryA(kVictim, nullptr));
        WriteFile(std::string(kVictim) + "\\keep.txt", "theirs");
        WriteFile(std::string(kVictim) + "\\Zig2.exe", "theirs");
    }
    void TearDown() override {
        if (!link.empty()) {
            EXPECT_TRUE(RemoveHostLink(link));
        }
        Scenario::TearDown();
        EXPECT_TRUE(VictimUntouched()) << "cleaning up went through a link";
        RemoveTree(kVictim);
    }

    ::testing::AssertionResult VictimUntouched() const {
        const Texts names = ListFolder(kVictim);
        if (names != Texts{"Zig2.exe", "keep.txt"})
            return testing::AssertionFailure() << "the folder a link points to holds " << testing::PrintToString(names);
        for (const char* name : {"\\Zig2.exe", "\\keep.txt"})
            if (ReadFile(kVictim + std::string(name)) != "theirs")
                return testing::AssertionFailure() << name << " was changed";
        return testing::AssertionSuccess();
    }

    // Makes `path` a link to the victim folder; it is taken away again at the end.
    ::testing::AssertionResult LinkToVictim(const std::string& path) {
        if (!MakeHostLink(path, kVictim)) return testing::AssertionFailure() << "no link could be made at " << path;
        link = path;
        return testing::AssertionSuccess();
    }

    std::string link;
};

TEST_F(LinkedFolders, AStartMenuGroupThatIsALinkGetsNothingAndEachEntryIsToldOnce) {
    ASSERT_TRUE(LinkToVictim(menu));
    const Texts seen = RunEveryTitle("D:\\SETUP.EXE");
    EXPECT_EQ(Texts(4, kShortcutFailed), seen);
    EXPECT_TRUE(VictimUntouched());
    EXPECT_TRUE(TitlesInstalledFrom("D:\\"));
    for (const std::string& f : TitleFolders()) EXPECT_TRUE(Listed(f)) << f;
}

class FallbackRoot : public LinkedFolders {
protected:
    void SetUp() override {
        LinkedFolders::SetUp();
        SetProgramFilesValue(nullptr);
    }
};

TEST_F(FallbackRoot, ThatIsALinkIsNotUsedAndToldOnce) {
    ASSERT_TRUE(LinkToVictim(kFallbackRoot));
    const Texts seen = RunEveryTitle("D:\\SETUP.EXE");
    EXPECT_EQ(Texts{FolderWritable(kFallbackRoot)}, seen);
    EXPECT_TRUE(VictimUntouched());
    for (const std::string& f : TitleFolders()) EXPECT_FALSE(Listed(f)) << f;
    // The demo runs from the disc, so its shortcut is made all the same.
    EXPECT_TRUE(Exists(DemoLink()));
}

// A root the setup made: Wine reports it as its user's, as every file, so the next run refuses
// it and leaves what the first installed listed and as it was; so it does when one of its title
// folders is then turned into a link, whose target stays untouched.
TEST_F(FallbackRoot, MadeByAnEarlierRunIsRefusedAndWhatIsThereStaysListed) {
    EXPECT_EQ(Texts{}, RunEveryTitle("D:\\SETUP.EXE"));
    const std::string pimlo = std::string(kFallbackRoot) + "\\Pimlo\\Pimlo.exe";
    ASSERT_EQ(ReadFile("D:\\Pimlo\\Pimlo.exe"), ReadFile(pimlo));
    EXPECT_EQ(Texts{FolderWritable(kFallbackRoot)}, RunEveryTitle("D:\\SETUP.EXE"));
    for (const std::string& f : TitleFolders()) EXPECT_TRUE(Listed(f)) << f;
    const std::string zig2 = std::string(kFallbackRoot) + "\\Zig2";
    ASSERT_TRUE(Exists(zig2 + "\\Zig2.exe"));
    RemoveTree(zig2);
    ASSERT_TRUE(LinkToVictim(zig2));

    const Texts seen = RunEveryTitle("D:\\SETUP.EXE");
    EXPECT_EQ(Texts{FolderWritable(kFallbackRoot)}, seen);
    EXPECT_TRUE(VictimUntouched());
    for (const std::string& f : TitleFolders()) EXPECT_TRUE(Listed(f)) << f;
    EXPECT_EQ(ReadFile("D:\\Pimlo\\Pimlo.exe"), ReadFile(pimlo));
}
}  // namespace
