#include <gtest/gtest.h>

#include <string>

#include "install/Catalogue.h"

namespace {
// The build lays out the sample medium from its own list of folders; both must agree.
TEST(Catalogue, FoldersAreThoseTheSampleMediumIsLaidOutWith) {
    std::string folders;
    for (const CatalogueEntry& e : kCatalogue) folders += std::string(folders.empty() ? "" : ",") + e.folder;
    EXPECT_EQ(MEDIUM_FOLDERS, folders);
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
