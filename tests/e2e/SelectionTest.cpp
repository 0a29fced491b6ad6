/*
 * Takes the selection dialog through its ways out: Cancel, the close box, Escape, and OK with no
 * title ticked. Each must end the process and leave no menu folder. Scenario cleans the machine
 * before each test, so a folder found afterwards was made by the setup.
 */
#include "tests/e2e/Scenario.h"

namespace {
using Selection = Scenario;

TEST_F(Selection, ShowsThreeTickedTitlesFromTheStringTableAndCancelEndsWithNothingWritten) {
    SetupProcess setup;
    ASSERT_TRUE(setup.started());
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();

    EXPECT_EQ("Tolvane Software", Text(selection));
    for (const std::string& f : TitleFolders()) {
        SCOPED_TRACE(f);
        EXPECT_EQ(TitleName(f), ItemText(selection, EntryOf(f).checkboxId));
        EXPECT_EQ(BST_CHECKED, CheckState(selection, EntryOf(f).checkboxId));
    }
    EXPECT_EQ("OK", ItemText(selection, IDOK));
    EXPECT_EQ("Annuler", ItemText(selection, IDCANCEL));

    EXPECT_TRUE(CentredOnScreen(selection));

    Click(selection, IDCANCEL);
    // The process must be gone before the disk is looked at, or a late write could be missed.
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
        CloseBy(selection, closeBox, EntryOf("Pimlo").checkboxId);
        ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
        EXPECT_FALSE(Exists(menu));
    }
}

TEST_F(Selection, OkWithNoTitleEndsWithoutWritingOrSaying) {
    SetupProcess setup;
    // An empty list makes Select untick each title and wait until the boxes show it before
    // pressing OK.
    ASSERT_TRUE(Select(setup, {})) << setup.Describe();
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    EXPECT_FALSE(Exists(kInstallRoot));
    EXPECT_FALSE(Exists(menu));
}
}  // namespace
