#pragma once
// The catalogue's entries as the tests name them: by folder, from the catalogue's one table, so
// that a test follows a changed catalogue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/Catalogue.h"
#include "tests/support/Texts.h"

// The position of the entry installed as `folder` in the catalogue; -1, and the test failed, for
// a folder the catalogue lacks.
inline int IndexOf(const std::string& folder) {
    for (int i = 0; i < kEntryCount; ++i)
        if (folder == kCatalogue[i].folder) return i;
    ADD_FAILURE() << "the catalogue has no entry \"" << folder << "\"";
    return -1;
}

// The entry installed as `folder`; the demo's for a folder the catalogue lacks, with the test failed.
inline const CatalogueEntry& EntryOf(const std::string& folder) {
    const int i = IndexOf(folder);
    return i < 0 ? kDemo : kCatalogue[i];
}

// Every title's folder, in catalogue order.
inline std::vector<std::string> TitleFolders() {
    std::vector<std::string> folders;
    for (const CatalogueEntry& e : kCatalogue)
        if (e.copyFiles) folders.push_back(e.folder);
    return folders;
}

// The name the user reads for the entry installed as `folder`, as written out in Texts.h; for a
// title not written out there, a text no program shows, with the test failed.
inline std::string TitleName(const std::string& folder) {
    for (const TitleText& t : kTitleNames)
        if (folder == t.folder) return InCodePage(t.name);
    if (folder == kDemo.folder) return kDemoName;
    ADD_FAILURE() << "tests/support/Texts.h writes out no name for \"" << folder << "\"";
    return "<no name for " + folder + ">";
}
