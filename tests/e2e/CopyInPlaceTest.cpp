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

    SetupProcess setup(kInstallRoot + "\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, true, true, true)) << setup.Describe();
    HWND panel = nullptr;
    EXPECT_EQ(Texts{}, AnswerBoxesUntil(setup, Visible(IsPanel), &panel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(QuitAndEnd(setup, panel));

    EXPECT_TRUE(TitlesInstalledFrom("D:\\"));
    for (const char* title : kTitleFolders) {
        const std::string f = title;
        EXPECT_EQ((Texts{f + ".exe", f + ".ico"}), ListFolder(kInstallRoot + "\\" + f)) << "a copy left beside";
    }
    EXPECT_EQ(attributes, GetFileAttributesA(program.c_str()));
    WIN32_FILE_ATTRIBUTE_DATA after;
    ASSERT_TRUE(GetFileAttributesExA(program.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime)) << "the program was rewritten";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Exists(Link(i))) << Link(i);
}
}  // namespace
