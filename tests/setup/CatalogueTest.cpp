#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/Catalogue.h"

namespace {
// The entries' folders, written out here: the build gives the program and the sample medium
// the same list, so only a list of the test's own shows a wrong one.
TEST(Catalogue, FoldersAreThoseOfTheThreeTitlesAndTheDemoInOrder) {
    std::vector<std::string> folders;
    for (const CatalogueEntry& e : kCatalogue) folders.push_back(e.folder);
    EXPECT_EQ((std::vector<std::string>{"Pimlo", "Zig2", "Nessa", "Demo"}), folders);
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
