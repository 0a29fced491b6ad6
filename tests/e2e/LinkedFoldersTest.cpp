// Folders an ordinary user can change, turned into links before the elevated setup runs: the
// user's own Start-menu group, and an install root outside program files or a title folder in
// it. The links are made from the Linux side, as Unix symbolic links Wine shows as reparse points.

#include "platform/Handles.h"
#include "tests/e2e/Scenario.h"
#include "tests/support/VictimFolder.h"

namespace {
using Texts = std::vector<std::string>;

class LinkedFolders : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        ASSERT_TRUE(victim.made());
        victim.Write("keep.txt", "theirs");
        victim.Write("Zig2.exe", "theirs");
    }
    void TearDown() override {
        EXPECT_TRUE(victim.Unlink());
        Scenario::TearDown();
        EXPECT_TRUE(victim.Untouched()) << "cleaning up went through a link";
    }

    // Where the links point; they are taken away again at the end.
    VictimFolder victim{"C:\\victim"};
};

TEST_F(LinkedFolders, AStartMenuGroupThatIsALinkGetsNothingAndEachEntryIsToldOnce) {
    ASSERT_TRUE(victim.Link(menu));
    const Texts seen = RunEveryTitle("D:\\SETUP.EXE");
    EXPECT_EQ(Texts(4, kShortcutFailed), seen);
    EXPECT_TRUE(victim.Untouched());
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
    ASSERT_TRUE(victim.Link(kFallbackRoot));
    const Texts seen = RunEveryTitle("D:\\SETUP.EXE");
    EXPECT_EQ(Texts{FolderWritable(kFallbackRoot)}, seen);
    EXPECT_TRUE(victim.Untouched());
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
    ASSERT_TRUE(victim.Link(zig2));

    const Texts seen = RunEveryTitle("D:\\SETUP.EXE");
    EXPECT_EQ(Texts{FolderWritable(kFallbackRoot)}, seen);
    EXPECT_TRUE(victim.Untouched());
    for (const std::string& f : TitleFolders()) EXPECT_TRUE(Listed(f)) << f;
    EXPECT_EQ(ReadFile("D:\\Pimlo\\Pimlo.exe"), ReadFile(pimlo));
}
}  // namespace
