// What SETUP.EXE's exit code tells when it ends without installing: 0 when the user cancelled, or
// left the work to a setup already running. (Without a display it is 1: tests/host/check_exit_code.py.)

#include "tests/e2e/Scenario.h"

namespace {
class ExitCode : public Scenario {};

TEST_F(ExitCode, IsZeroWhenTheUserCancels) {
    SetupProcess setup;
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    Click(selection, IDCANCEL);
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    EXPECT_EQ(0u, setup.ExitCode());
    EXPECT_FALSE(Exists(kInstallRoot));
}

TEST_F(ExitCode, IsZeroForASecondStartThatLeavesTheWorkToTheFirst) {
    SetupProcess first;
    HWND selection = first.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << first.Describe();
    SetupProcess second;
    ASSERT_TRUE(second.AwaitExit()) << second.Describe();
    EXPECT_EQ(0u, second.ExitCode());
    Click(selection, IDCANCEL);
    ASSERT_TRUE(first.AwaitExit()) << first.Describe();
    EXPECT_EQ(0u, first.ExitCode());
}
}  // namespace
