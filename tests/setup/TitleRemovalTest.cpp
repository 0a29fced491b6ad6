#include "install/UninstallEntry.h"
#include "tests/setup/ShortcutFixture.h"
#include "tests/support/Titles.h"
#include "uninstall/TitleRemoval.h"

namespace {
const CatalogueEntry& Pimlo() { return EntryOf("Pimlo"); }

// A title the setup's own operations installed, then taken off by the remover's.
class InstalledTitle : public OneEntryMedium {
protected:
    void SetUp() override {
        OneEntryMedium::SetUp();
        ASSERT_STREQ("Pimlo", Pimlo().folder);
        ops.InstallTitle(source, install, "Pimlo", "Pimlo title", TRUE);
        ASSERT_TRUE(TestApp().boxes.empty()) << TestApp().boxes.front().text;
        menuFolder = programs + "\\Quenvik\\Pimlo title\\";
    }
    // Removes the title as the remover does; the folders it says it kept.
    std::vector<std::string> Remove() {
        uninstall::Entry entry;
        EXPECT_TRUE(uninstall::ReadEntry("Pimlo", &entry));
        TitleRemoval removal(install, Pimlo(), "Pimlo title", entry, programs);
        EXPECT_EQ(kRemoved, removal.RemoveFiles());
        EXPECT_TRUE(removal.RemoveFoldersAndEntry());
        return removal.KeptFolders();
    }
    std::string menuFolder;
};

TEST_F(InstalledTitle, GoesWholeWhenUnchanged) {
    EXPECT_EQ(std::vector<std::string>{}, Remove());
    EXPECT_FALSE(Exists(install + "Pimlo"));
    EXPECT_FALSE(Exists(menuFolder));
}
// What a setup that was ended left in the title's folder goes with it.
TEST_F(InstalledTitle, TakesTheUnfinishedCopiesAlong) {
    WriteFile(install + "Pimlo\\~1A2.tmp", "half a copy");
    WriteFile(install + "Pimlo\\~1a2.tmp.txt", "the user's");
    EXPECT_EQ(std::vector<std::string>{install + "Pimlo\\"}, Remove());
    EXPECT_EQ(std::vector<std::string>{"~1a2.tmp.txt"}, ListFolder(install + "Pimlo"));
}
}  // namespace
