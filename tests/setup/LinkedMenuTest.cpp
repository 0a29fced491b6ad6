// The user's own Start menu, changed before the run: a folder or the shortcut turned into a link
// to somewhere else. The elevated setup must make and write nothing there.

#include "install/UninstallEntry.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Texts.h"
#include "tests/support/VictimFolder.h"

namespace {
struct Linked {
    const char* name;
    // Below the Programs folder: what becomes a link, and to what in the victim folder.
    const char* link;
    const char* target;
    // Whether the entry still records the menu folder, which is the setup's own.
    bool recorded;
};

class LinkedMenu : public OneEntryMedium, public testing::WithParamInterface<Linked> {
protected:
    void SetUp() override {
        OneEntryMedium::SetUp();
        ASSERT_TRUE(victim.made());
        victim.Write("folder\\keep.txt", "theirs");
        victim.Write("file.Lnk", "theirs");
        const std::string link = programs + "\\" + GetParam().link;
        // The levels above the link are the setup's own, from an earlier run.
        for (std::size_t at = link.find('\\', programs.size() + 1); at != std::string::npos; at = link.find('\\', at + 1))
            CreateDirectoryA(link.substr(0, at).c_str(), nullptr);
        ASSERT_TRUE(victim.Link(link, GetParam().target));
    }
    void TearDown() override {
        EXPECT_TRUE(victim.Unlink());
        OneEntryMedium::TearDown();
        EXPECT_TRUE(victim.Untouched()) << "cleaning up went through a link";
    }

    VictimFolder victim{TempFolder() + "linked-menu-victim"};
};

TEST_P(LinkedMenu, IsLeftAloneToldOnceAndTheTitleIsInstalledAndListed) {
    const std::string name = "Pimlo title";
    ops.InstallTitle(source, install, "Pimlo", name, TRUE);
    EXPECT_EQ(std::vector<std::string>{kShortcutFailed}, BoxTexts());
    EXPECT_TRUE(victim.Untouched());
    EXPECT_EQ("program one", ReadFile(install + "Pimlo\\Pimlo.exe"));
    uninstall::Entry entry;
    entry.menuFolder = "unset";
    EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &entry)) << "the installed title is not listed";
    EXPECT_EQ(GetParam().recorded ? programs + "\\Quenvik\\" + name + "\\" : "", entry.menuFolder)
        << "the entry names a menu folder that is not the setup's";
}

INSTANTIATE_TEST_SUITE_P(
    StartMenu, LinkedMenu,
    testing::Values(Linked{"TheGroup", "Quenvik", "folder", false},
                    Linked{"TheTitlesFolder", "Quenvik\\Pimlo title", "folder", false},
                    Linked{"TheShortcut", "Quenvik\\Pimlo title\\Pimlo title.Lnk", "file.Lnk", true}),
    [](const testing::TestParamInfo<Linked>& info) { return std::string(info.param.name); });
}  // namespace
