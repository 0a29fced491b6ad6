#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/Catalogue.h"
#include "platform/WinApp.h"
#include "tests/support/Titles.h"

namespace {
// The catalogue holds the three titles and the demo, by folder and by the name the user reads,
// written out here and in Texts.h: every other test and the build take them from the catalogue,
// so only a list of the test's own shows a wrong one.
TEST(Catalogue, HoldsTheThreeTitlesAndTheDemoInOrder) {
    const std::vector<std::string> expected = {
        "title Pimlo: Pimlo, L'Atelier des sciences",
        InCodePage(L"title Zig2: Les Zigotos num\u00E9ro 2"),
        "title Nessa: Tessa, Le Voyage des saisons",
        "demo Demo: Demo",
    };
    std::vector<std::string> entries, written;
    for (const CatalogueEntry& e : kCatalogue) {
        const std::string name = e.copyFiles ? LoadResString(e.displayNameId) : e.fixedName;
        entries.push_back(std::string(e.copyFiles ? "title " : "demo ") + e.folder + ": " + name);
        written.push_back(std::string(e.copyFiles ? "title " : "demo ") + e.folder + ": " + TitleName(e.folder));
    }
    EXPECT_EQ(expected, entries);
    EXPECT_EQ(expected, written) << "tests/support/Texts.h";
    EXPECT_STREQ("Demo", kDemo.folder);
}

// The dialogs keep a tick and a name for each title and take the entry after them, the one not
// copied, for the demo.
TEST(Catalogue, TheTitlesComeFirstAndOnlyTheLastEntryIsNotCopied) {
    for (int i = 0; i < kEntryCount; ++i) {
        SCOPED_TRACE(kCatalogue[i].folder);
        EXPECT_EQ(i < kTitleCount, kCatalogue[i].copyFiles);
        EXPECT_EQ(i < kTitleCount, kCatalogue[i].checkboxId != 0);
        EXPECT_EQ(i < kTitleCount, kCatalogue[i].fixedName == nullptr);
    }
}
}  // namespace
