// The disc's files copied into the install root and SETUP.EXE started from there: each title's
// files are their own source, and are left as they are.

#include "tests/e2e/Scenario.h"

namespace {
using Texts = std::vector<std::string>;

class CopyInPlace : public Scenario {};

TEST_F(CopyInPlace, FilesThatAreTheirOwnSourceAreLeftAsTheyAreWithNoBox) {
    CopyTree("D:\\", kInstallRoot + "\\");
    const std::string program = kInstallRoot + "\\Pimlo\\Pimlo.exe";
    const DWORD attributes = GetFileAttributesA(program.c_str());
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &before));

    // With no folder given, setup starts in the root of the drive that holds the install root, not
    // in the folder of SETUP.EXE.
    SetupProcess setup(kInstallRoot + "\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND panel = nullptr;
    // The empty list means that setup reached its panel without a message box; if setup ends
    // first, panel stays null and the next check stops the test.
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));

    EXPECT_TRUE(TitlesInstalledFrom("D:\\"));
    for (const std::string& f : TitleFolders()) {
        // The whole listing is compared, so a temporary or renamed file left in the folder fails
        // too.
        EXPECT_EQ((Texts{f + ".exe", f + ".ico"}), ListFolder(kInstallRoot + "\\" + f)) << "a copy left beside";
    }
    EXPECT_EQ(attributes, GetFileAttributesA(program.c_str()));
    WIN32_FILE_ATTRIBUTE_DATA after;
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &after));
    // Equal contents alone would not show this: a file rewritten with its own bytes gets a new
    // write time.
    EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime)) << "the program was rewritten";
    for (const std::string& f : TitleFolders()) EXPECT_TRUE(Exists(Link(f))) << Link(f);
}
}  // namespace
