// Runs the setup for the checks made from the Linux side (tests/host), which then read what it left.
#include "tests/e2e/Scenario.h"

namespace {
// Leaves a full installation in place for the checks made from the Linux side of the drive.
TEST(LeftInstalled, AllTitles) {
    Scenario::Clean();
    SetupProcess setup;
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    Click(selection, IDOK);
    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();
    Click(panel, IDCANCEL);
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    Click(hint, IDOK);
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
}
}  // namespace

namespace {
// The setup from another medium drive, named by the caller (the image's files as a CD-ROM).
class FromImage : public Scenario {};

TEST_F(FromImage, TypicalRunWithTheDemoOnThatDrive) {
    const char* drive = getenv("SETUP_MEDIUM");
    ASSERT_TRUE(drive) << "SETUP_MEDIUM names the drive holding the image's files";
    const std::string root = std::string(drive) + "\\";
    SetupProcess setup(root + "SETUP.EXE");
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND panel = nullptr;
    const auto boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(ReadFile(root + "Nessa\\Nessa.exe"), ReadFile(std::string(kInstallRoot) + "\\Nessa\\Nessa.exe"));
    EXPECT_TRUE(Exists(DemoLink()));
    EXPECT_EQ(ReadFile(root + "UNINST.EXE"), ReadFile(std::string(kInstallRoot) + "\\UNINST.EXE")) << "no remover";
    Click(panel, kDemo.buttonId);
    EXPECT_TRUE(PollUntil([&] { return Launched(root + "Demo\\Demo.exe"); })) << "the demo did not start from " << root;
    EXPECT_TRUE(QuitAndEnd(setup, panel));
}
}  // namespace
