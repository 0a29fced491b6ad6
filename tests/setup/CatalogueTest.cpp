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
}  // namespace
