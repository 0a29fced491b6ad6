#pragma once
// The launch panel's members of one entry, named by its folder, as the installation run fills them.

#include <string>

#include "dialogs/LaunchDlg.h"
#include "tests/support/Titles.h"

// Whether the title installed as `folder` was installed; a folder of no title fails the test.
inline int& InstalledTick(CLaunchDlg& panel, const std::string& folder) {
    static int none = 0;
    const int i = IndexOf(folder);
    if (i < 0 || !kCatalogue[i].copyFiles) {
        ADD_FAILURE() << "\"" << folder << "\" is no title of the catalogue";
        return none;
    }
    return panel.*CLaunchDlg::kInstalled[i];
}

// The program the entry installed as `folder` starts.
inline std::string& ProgramOf(CLaunchDlg& panel, const std::string& folder) {
    static std::string none;
    const int i = IndexOf(folder);
    return i < 0 ? none : panel.*CLaunchDlg::kPrograms[i];
}
