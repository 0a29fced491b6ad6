#include "tests/e2e/Scenario.h"
#include "tests/support/Pixels.h"

namespace {
using SetupRun = Scenario;

TEST_F(SetupRun, TypicalRunInstallsTwoTitlesAndTheDemoShortcutThenLaunchesAndEnds) {
    // The medium is a CD-ROM drive (on 64-bit Windows too), read-only, files and folders, as a
    // pressed CD is.
    ASSERT_EQ(UINT{DRIVE_CDROM}, GetDriveTypeA("D:\\"));
    ASSERT_TRUE(GetFileAttributesA("D:\\Pimlo\\Pimlo.exe") & FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(GetFileAttributesA("D:\\Pimlo") & FILE_ATTRIBUTE_READONLY);
    // A program where an unquoted command line would start instead of the title.
    ASSERT_TRUE(CopyFileA("D:\\Pimlo\\Pimlo.exe", "C:\\Program.exe", FALSE));
    SetupProcess setup;
    HWND selection = Select(setup, {"Pimlo", "Zig2"});
    ASSERT_TRUE(selection) << setup.Describe();

    HWND panel = nullptr;
    const auto boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(Shown(selection));

    const std::string root = std::string(kInstallRoot) + "\\";
    for (const char* f : {"Pimlo", "Zig2"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(ReadFile(std::string("D:\\") + f + "\\" + f + ".exe"), ReadFile(root + f + "\\" + f + ".exe"));
        EXPECT_EQ(ReadFile(std::string("D:\\") + f + "\\" + f + ".ico"), ReadFile(root + f + "\\" + f + ".ico"));
        // The copies of the medium's read-only files can be written.
        for (const char* extension : {".exe", ".ico"})
            EXPECT_FALSE(GetFileAttributesA((root + f + "\\" + f + extension).c_str()) & FILE_ATTRIBUTE_READONLY)
                << extension;
    }
    EXPECT_FALSE(Exists(root + "Nessa"));
    EXPECT_EQ((std::vector<std::string>{"Pimlo", "UNINST.EXE", "Zig2"}), ListFolder(kInstallRoot));
    for (const std::string f : {"Pimlo", "Zig2"}) {
        const std::string program = root + f + "\\" + f + ".exe";
        EXPECT_NE(std::string::npos, ReadFile(Link(f)).find(program)) << Link(f) << " misses " << program;
    }
    EXPECT_FALSE(Exists(menu + "\\" + TitleName("Nessa")));
    EXPECT_TRUE(Exists(DemoLink()));
    EXPECT_EQ(3u, ListFolder(menu).size());

    // The panel: title 1, title 2 and the demo, 64 pixels apart, each with its name.
    EXPECT_EQ("Tolvane Software", Text(panel));
    EXPECT_EQ("Quitter", ItemText(panel, IDCANCEL));
    EXPECT_EQ(kInstallDone, ItemText(panel, IDC_LAUNCH_MESSAGE));
    EXPECT_TRUE(ItemShown(panel, EntryOf("Pimlo").buttonId));
    EXPECT_TRUE(ItemShown(panel, EntryOf("Zig2").buttonId));
    EXPECT_FALSE(ItemShown(panel, EntryOf("Nessa").buttonId));
    EXPECT_TRUE(ItemShown(panel, kDemo.buttonId));
    EXPECT_EQ(ItemRect(panel, EntryOf("Pimlo").buttonId).top + 64, ItemRect(panel, EntryOf("Zig2").buttonId).top);
    EXPECT_EQ(ItemRect(panel, EntryOf("Zig2").buttonId).top + 64, ItemRect(panel, kDemo.buttonId).top);
    EXPECT_EQ(TitleName("Pimlo"), ItemText(panel, EntryOf("Pimlo").labelId));
    EXPECT_EQ(TitleName("Zig2"), ItemText(panel, EntryOf("Zig2").labelId));
    EXPECT_EQ("Demo", ItemText(panel, kDemo.labelId));

    // A click starts exactly the copied program, maximised, in its own folder (the setup's is the
    // medium's root), and the panel stays.
    Click(panel, EntryOf("Pimlo").buttonId);
    const std::string installed = root + "Pimlo\\Pimlo.exe";
    ASSERT_TRUE(PollUntil([&] { return Launched(installed); })) << "title 1 did not start";
    EXPECT_EQ(SW_SHOWMAXIMIZED, LaunchShowCommand(installed));
    EXPECT_EQ(root + "Pimlo", LaunchFolder(installed));
    EXPECT_FALSE(Launched("C:\\Program.exe")) << "a prefix of the path was started";
    Click(panel, kDemo.buttonId);
    ASSERT_TRUE(PollUntil([] { return Launched("D:\\Demo\\Demo.exe"); })) << "the demo did not start";
    EXPECT_EQ(SW_SHOWMAXIMIZED, LaunchShowCommand("D:\\Demo\\Demo.exe"));
    EXPECT_EQ("D:\\Demo", LaunchFolder("D:\\Demo\\Demo.exe"));
    EXPECT_TRUE(Shown(panel));

    // Quitter hides the panel, then the hint; after OK the setup ends.
    Click(panel, IDCANCEL);
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    EXPECT_FALSE(Shown(panel));
    EXPECT_EQ("Tolvane Software", Text(hint));
    EXPECT_EQ(kStartMenuHint, MessageBoxText(hint));
    EXPECT_EQ(panel, GetWindow(hint, GW_OWNER));
    Click(hint, IDOK);
    EXPECT_TRUE(setup.AwaitExit()) << setup.Describe();
}

TEST_F(SetupRun, Titles1And3LeaveTitle2OutEverywhere) {
    SetupProcess setup;
    ASSERT_TRUE(Select(setup, {"Pimlo", "Nessa"})) << setup.Describe();
    // No box is answered on the way here, unlike in the typical run; the panel has to come up by
    // itself.
    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();

    EXPECT_EQ((std::vector<std::string>{"Nessa", "Pimlo", "UNINST.EXE"}), ListFolder(kInstallRoot));
    EXPECT_FALSE(Exists(menu + "\\" + TitleName("Zig2")));
    EXPECT_TRUE(Exists(Link("Nessa")));
    EXPECT_TRUE(Exists(DemoLink()));
    EXPECT_FALSE(ItemShown(panel, EntryOf("Zig2").buttonId));
    EXPECT_FALSE(ItemShown(panel, EntryOf("Zig2").labelId));
    // Title 3 moves up into the row title 2 would have had, 64 pixels below title 1, and the demo
    // follows it.
    EXPECT_EQ(ItemRect(panel, EntryOf("Pimlo").buttonId).top + 64, ItemRect(panel, EntryOf("Nessa").buttonId).top);
    EXPECT_EQ(ItemRect(panel, EntryOf("Nessa").buttonId).top + 64, ItemRect(panel, kDemo.buttonId).top);
    EXPECT_TRUE(QuitAndEnd(setup, panel));
}

TEST_F(SetupRun, PanelClosedByEscapeCloseBoxOrEnterStillShowsTheHint) {
    enum Way { kCloseBox, kEscape, kEnter };
    // The three runs share one machine state, so the second and third install over the copy the
    // run before left.
    for (Way way : {kCloseBox, kEscape, kEnter}) {
        SCOPED_TRACE(way == kCloseBox ? "close box" : way == kEscape ? "Escape" : "Enter at Quitter");
        SetupProcess setup;
        ASSERT_TRUE(Select(setup, {"Zig2"})) << setup.Describe();
        HWND panel = setup.Await(Visible(IsPanel));
        ASSERT_TRUE(panel) << setup.Describe();
        // Enter presses the button that has the focus, so Quitter must have it first; the other
        // two ways act on the window as a whole.
        if (way == kEnter)
            ASSERT_TRUE(PressEnterAt(panel, IDCANCEL)) << "Quitter took no focus";
        else
            CloseBy(panel, way == kCloseBox, IDCANCEL);
        HWND hint = setup.Await(Visible(IsMessageBox));
        ASSERT_TRUE(hint) << setup.Describe();
        EXPECT_FALSE(Shown(panel));
        EXPECT_NE(std::string::npos, MessageBoxText(hint).find("groupe Quenvik"));
        Click(hint, IDOK);
        EXPECT_TRUE(setup.AwaitExit()) << setup.Describe();
    }
}

// Without a mouse: Tab to title 3 and Space unticks it, Enter installs, Tab and Space start a
// title from the panel, Escape closes it and Enter answers the hint.
TEST_F(SetupRun, TheKeyboardAloneInstallsLaunchesAndEnds) {
    SetupProcess setup;
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    ASSERT_TRUE(TabTo(selection, EntryOf("Nessa").checkboxId)) << "Tab never reached title 3";
    ASSERT_TRUE(PressKey(selection, VK_SPACE));
    ASSERT_TRUE(PollUntil([&] { return CheckState(selection, EntryOf("Nessa").checkboxId) == BST_UNCHECKED; }))
        << "Space left title 3 ticked";
    EXPECT_EQ(BST_CHECKED, CheckState(selection, EntryOf("Pimlo").checkboxId));
    EXPECT_EQ(BST_CHECKED, CheckState(selection, EntryOf("Zig2").checkboxId));
    ASSERT_TRUE(PressKey(selection, VK_RETURN));

    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();
    EXPECT_EQ((std::vector<std::string>{"Pimlo", "UNINST.EXE", "Zig2"}), ListFolder(kInstallRoot));
    EXPECT_FALSE(ItemShown(panel, EntryOf("Nessa").buttonId));
    ASSERT_TRUE(TabTo(panel, EntryOf("Pimlo").buttonId)) << "Tab never reached title 1's picture button";
    ASSERT_TRUE(PressKey(panel, VK_SPACE));
    const std::string installed = std::string(kInstallRoot) + "\\Pimlo\\Pimlo.exe";
    ASSERT_TRUE(PollUntil([&] { return Launched(installed); })) << "Space did not start title 1";
    EXPECT_TRUE(Shown(panel));
    // The title's window takes the keyboard; the user comes back to the panel, as with Alt+Tab,
    // once it is up (the panel does not wait for it).
    ASSERT_TRUE(PollUntil([] {
        const HWND title = FindWindowA("SampleTitle", nullptr);
        return title && GetForegroundWindow() == title;
    })) << "title 1's window never came to the front";

    ASSERT_TRUE(TypeKey(panel, VK_ESCAPE, false));
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    EXPECT_FALSE(Shown(panel));
    EXPECT_EQ(kStartMenuHint, MessageBoxText(hint));
    ASSERT_TRUE(TypeKey(hint, VK_RETURN, false));
    EXPECT_TRUE(setup.AwaitExit()) << setup.Describe();
}

// A double click on OK or on Quitter posts two clicks back to back.
TEST_F(SetupRun, DoubleClicksRunTheInstallationOnceAndShowOneHint) {
    SetupProcess setup;
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    Click(selection, IDOK);
    // Sent to the same window with no wait between, so the second click may find the selection
    // already closing. It must neither start another run nor carry over to the panel.
    Click(selection, IDOK);
    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();
    Click(panel, IDCANCEL);
    Click(panel, IDCANCEL);
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    Click(hint, IDOK);
    // Only one hint is answered, so another panel or hint would keep the process alive and make
    // this wait fail.
    ASSERT_TRUE(setup.AwaitExit()) << "a second panel or hint followed: " << setup.Describe();
}

// With the maker's menu folder taken by a file, each entry's folder and shortcut fail: the
// run tells each and goes on, and the notice stays up meanwhile.
TEST_F(SetupRun, MenuFolderFailuresAreToldWhileTheNoticeIsUp) {
    WriteFile(menu, "in the way");
    SetupProcess setup;
    HWND selection = Select(setup, {"Pimlo"});
    ASSERT_TRUE(selection) << setup.Describe();
    // The box is left unanswered for now, which holds the run still while the notice is examined.
    HWND box = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(box) << setup.Describe();

    // A timeout of 0 looks once without waiting: the notice must already be up when the box is.
    HWND notice = setup.Await(Visible(IsNotice), 0);
    ASSERT_TRUE(notice) << setup.Describe();
    EXPECT_EQ("Tolvane Software", Text(notice));
    EXPECT_EQ(kPleaseWait, ItemText(notice, IDC_WAIT_TEXT));
    EXPECT_FALSE(GetWindowLongA(notice, GWL_STYLE) & WS_SYSMENU) << "the notice has a close box";
    EXPECT_FALSE(Shown(selection));
    EXPECT_TRUE(CentredOnScreen(notice));
    EXPECT_EQ("SETUP", Text(box));

    HWND panel = nullptr;
    const auto boxes = AnswerBoxesUntil(setup, Visible(IsPanel), &panel);
    ASSERT_TRUE(panel) << setup.Describe();
    // Two entries, title 1 and the demo, give two messages each: first the folder, then the
    // shortcut. The box found above is still open, so its text comes first in the list.
    EXPECT_EQ((std::vector<std::string>{kInvalidPath, kShortcutFailed, kInvalidPath, kShortcutFailed}), boxes);
    // Without the Visible filter even a hidden notice would be found, so this asks that the window
    // be gone and not just hidden.
    EXPECT_FALSE(setup.Await(IsNotice, 0)) << "the notice outlived the run";
    // A failure in the menu does not stop the title's files from being installed.
    EXPECT_TRUE(Exists(std::string(kInstallRoot) + "\\Pimlo\\Pimlo.exe"));
    EXPECT_TRUE(QuitAndEnd(setup, panel));
}

// Replaces one button image of a copy of the setup with bytes that are no bitmap.
bool BreakImage(const std::string& exe, WORD id) {
    // FALSE keeps the other resources of the program; TRUE would drop them all.
    HANDLE update = BeginUpdateResourceA(exe.c_str(), FALSE);
    if (!update) return false;
    char junk[] = "junk";
    // A resource is identified by type, id and language together. With another language this would
    // add a second image beside the real one instead of replacing it.
    const bool replaced = UpdateResourceA(update, RT_BITMAP, MAKEINTRESOURCEA(id),
                                          MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), junk, 4);
    // The second argument means discard, so a failed replacement leaves the file as it was. The
    // call is needed in both cases to close the handle, and the final test keeps a successful
    // discard from counting as success.
    return EndUpdateResourceA(update, !replaced) && replaced;
}

struct IconColours {
    int red = 0, yellow = 0;
};

// Counts the strongly red and yellow pixels of a message box's icon as it is on screen.
IconColours BoxIconColours(HWND box) {
    IconColours count;
    // Passing the last child found makes each call go on from there, until null ends the walk. The
    // message text is a Static control as well, hence the style test below.
    for (HWND c = FindWindowExA(box, nullptr, "Static", nullptr); c; c = FindWindowExA(box, c, "Static", nullptr)) {
        // The type is a number in the low bits, not a set of flags. SS_ICON is 3, which shares
        // bits with SS_CENTER (1) and SS_RIGHT (2), so the whole masked value is compared.
        if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
        // Another process's window is read back from the screen.
        RECT rc;
        GetWindowRect(c, &rc);
        // Pure red (255, 0, 0) counts here; yellow (255, 255, 0) fails on green, and white fails
        // on green and blue.
        count.red += CountScreenPixels(rc, [](COLORREF p) {
            return GetRValue(p) > 180 && GetGValue(p) < 90 && GetBValue(p) < 90;
        });
        // Yellow needs strong red and green with little blue, so no pixel can be counted under
        // both colours.
        count.yellow += CountScreenPixels(rc, [](COLORREF p) {
            return GetRValue(p) > 180 && GetGValue(p) > 180 && GetBValue(p) < 90;
        });
    }
    return count;
}

TEST_F(SetupRun, AMissingButtonImageIsAResourceFailureAndNothingIsInstalled) {
    // The broken image needs a copy of the setup that can be changed, so the disc is laid out on
    // F:, opened for the change and made read-only again before the start.
    CopyTree("D:\\", "F:\\");
    ASSERT_TRUE(SetMediumWritable(true));
    ASSERT_TRUE(BreakImage("F:\\SETUP.EXE", IDB_DEMO));
    ASSERT_TRUE(SetMediumWritable(false));
    SetupProcess setup("F:\\SETUP.EXE");
    ASSERT_TRUE(Select(setup, TitleFolders())) << setup.Describe();
    HWND box = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(box) << setup.Describe();
    EXPECT_EQ(kResourceFailed, MessageBoxText(box));
    EXPECT_EQ("SETUP", Text(box));
    // The stop icon is the red one; the exclamation icon would be yellow.
    IconColours colours;
    // The box may be visible before its icon is painted, so the count is repeated for up to five
    // seconds. The last count stays in `colours`, and the checks below judge it whether or not the
    // wait succeeded.
    PollUntil([&] { return (colours = BoxIconColours(box)).red > 40; }, 5000);
    EXPECT_GT(colours.red, 40) << "no stop icon";
    EXPECT_LT(colours.yellow, 5) << "an exclamation icon";
    // The failure has to come before the run begins: no notice exists, and after OK the setup ends
    // with neither folder made.
    EXPECT_FALSE(setup.Await(IsNotice, 0));
    Click(box, IDOK);
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    EXPECT_FALSE(Exists(kInstallRoot));
    EXPECT_FALSE(Exists(menu));
}
}  // namespace
