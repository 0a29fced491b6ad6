/*
 * Puts a table of folder paths through IsOurMenuFolder for one title and checks each answer.
 */
#include <gtest/gtest.h>

#include "uninstall/TitleRemoval.h"

namespace {
// The remover uses a recorded Start-menu folder only when it is one of ours for that title.
TEST(RecordedMenuFolder, IsUsedOnlyWhenItEndsInTheGroupAndTheTitle) {
    const std::string name = "Pimlo, L'Atelier des sciences";
    const std::string programs = "C:\\users\\ana\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
    // The second row passes though it does not begin with `programs`: what stands before the group
    // need not be this user's menu. The refused rows include a missing last separator, another
    // title, no group, no drive, and a `.`, `..` or empty part inside an otherwise good path.
    const struct {
        std::string folder;
        bool used;
    } cases[] = {
        {programs + "\\Quenvik\\" + name + "\\", true},
        {"C:\\users\\other\\Start Menu\\Quenvik\\" + name + "\\", true},
        {programs + "\\Quenvik\\" + name, false},  // written by us with its separator
        {programs + "\\Quenvik\\Tessa, Le Voyage des saisons\\", false},
        {programs + "\\" + name + "\\", false},
        {"C:\\windows\\", false},
        {"C:\\users\\other\\Documents\\", false},
        {"\\Quenvik\\" + name + "\\", false},
        {"Quenvik\\" + name + "\\", false},
        {"C:\\windows\\..\\Quenvik\\" + name + "\\", false},
        {"C:\\windows\\.\\Quenvik\\" + name + "\\", false},
        {"C:\\windows\\\\Quenvik\\" + name + "\\", false},
        {"C:/windows/Quenvik\\" + name + "\\", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.used, IsOurMenuFolder(c.folder, name)) << c.folder;
}
}  // namespace
