#include "Scenario.h"

namespace {
using Selection = Scenario;

TEST_F(Selection, ShowsThreeTickedTitlesFromTheStringTableAndCancelEndsWithNothingWritten) {
    SetupProcess setup;
    ASSERT_TRUE(setup.started());
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();

    EXPECT_EQ("Tolvane Software", Text(selection));
    const int ids[] = {IDC_INSTALL_TITLE1, IDC_INSTALL_TITLE2, IDC_INSTALL_TITLE3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(title[i], ItemText(selection, ids[i]));
        EXPECT_EQ(BST_CHECKED, CheckState(selection, ids[i]));
    }
    EXPECT_EQ("OK", ItemText(selection, IDOK));
    EXPECT_EQ("Annuler", ItemText(selection, IDCANCEL));

    // Centred on the screen.
    RECT rc, work;
    GetWindowRect(selection, &rc);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((work.left + work.right) / 2, (rc.left + rc.right) / 2, 1);
    EXPECT_NEAR((work.top + work.bottom) / 2, (rc.top + rc.bottom) / 2, 1);

    Click(selection, IDCANCEL);
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    EXPECT_FALSE(Exists(kInstallRoot));
    EXPECT_FALSE(Exists(kFallbackRoot));
    EXPECT_FALSE(Exists(menu));
}

TEST_F(Selection, CloseBoxAndEscapeCancelToo) {
    for (bool closeBox : {true, false}) {
        SetupProcess setup;
        HWND selection = setup.Await(Visible(IsSelection));
        ASSERT_TRUE(selection) << setup.Describe();
        if (closeBox)
            PostMessageA(selection, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            PostMessageA(GetDlgItem(selection, IDC_INSTALL_TITLE1), WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
        EXPECT_FALSE(Exists(menu));
    }
}

TEST_F(Selection, OkWithNoTitleEndsWithoutWritingOrSaying) {
    SetupProcess setup;
    ASSERT_TRUE(Select(setup, false, false, false)) << setup.Describe();
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    EXPECT_FALSE(Exists(kInstallRoot));
    EXPECT_FALSE(Exists(menu));
}
}  // namespace
