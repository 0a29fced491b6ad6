#include "tests/e2e/Scenario.h"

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
        SCOPED_TRACE(title[i]);
        EXPECT_EQ(title[i], ItemText(selection, ids[i]));
        EXPECT_EQ(BST_CHECKED, CheckState(selection, ids[i]));
    }
    EXPECT_EQ("OK", ItemText(selection, IDOK));
    EXPECT_EQ("Annuler", ItemText(selection, IDCANCEL));

    EXPECT_TRUE(CentredOnScreen(selection));

    Click(selection, IDCANCEL);
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    EXPECT_FALSE(Exists(kInstallRoot));
    EXPECT_FALSE(Exists(kFallbackRoot));
    EXPECT_FALSE(Exists(menu));
}

TEST_F(Selection, CloseBoxAndEscapeCancelToo) {
    for (bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox ? "close box" : "Escape");
        SetupProcess setup;
        HWND selection = setup.Await(Visible(IsSelection));
        ASSERT_TRUE(selection) << setup.Describe();
        CloseBy(selection, closeBox, IDC_INSTALL_TITLE1);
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
