#include "install/UninstallEntry.h"
#include "res/resource.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Texts.h"

namespace {
// Which entry a run leaves for a title, after an earlier run that listed it.
class EntryOfASecondRun : public OneEntryMedium {
protected:
    void SetUp() override {
        OneEntryMedium::SetUp();
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
        ASSERT_TRUE(TestApp().boxes.empty()) << TestApp().boxes.front().text;
        uninstall::Entry entry;
        ASSERT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
        menuFolder = entry.menuFolder;
        TestApp().boxes.clear();
    }
    std::string menuFolder;
};

TEST_F(EntryOfASecondRun, RecordsTheMenuFolderOfTheUserWhoInstalled) {
    EXPECT_EQ(programs + "\\Quenvik\\Pimlo title\\", menuFolder);
}

TEST_F(EntryOfASecondRun, AFailedCopyKeepsTheEntryOnlyWhileTheInstalledProgramIsThere) {
    // The medium has lost the title: the copy fails.
    ASSERT_TRUE(DeleteFileA((source + "Pimlo\\Pimlo.exe").c_str()));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo title")}, BoxTexts());
    uninstall::Entry recorded;
    EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &recorded)) << "the installed program is there, and its entry goes";

    TestApp().boxes.clear();
    ASSERT_TRUE(DeleteFileA((install + "Pimlo\\Pimlo.exe").c_str()));
    ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
    EXPECT_EQ(std::vector<std::string>{CopyFailed("Pimlo title")}, BoxTexts());
    EXPECT_FALSE(uninstall::ReadEntry("Pimlo", &recorded)) << "an entry stays for a program that is gone";
}

TEST_F(EntryOfASecondRun, TheDemoGetsNone) {
    CreateDirectoryA((source + "Demo").c_str(), nullptr);
    ops.InstallTitle(source, source, "Demo", "Demo", FALSE);
    uninstall::Entry recorded;
    EXPECT_FALSE(uninstall::ReadEntry("Demo", &recorded));
}
}  // namespace
