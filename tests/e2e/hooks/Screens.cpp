#include <fstream>

#include "tests/e2e/Scenario.h"

namespace {
// Asks the shell that started us for a picture of `window` and waits until it is taken. The
// shell sees NAME.ready (holding the window's screen rectangle) and writes NAME.png.
bool Picture(const SetupProcess& setup, const std::string& dir, const char* name, HWND window) {
    setup.AwaitIdle();
    RECT rc;
    GetWindowRect(window, &rc);
    const std::string base = dir + "\\" + name;
    std::ofstream(base + ".ready.tmp", std::ios::binary) << rc.left << " " << rc.top << " " << rc.right - rc.left << " "
                                       << rc.bottom - rc.top << "\n";
    MoveFileA((base + ".ready.tmp").c_str(), (base + ".ready").c_str());
    return PollUntil([&] { return Exists(base + ".png"); });
}

// The typical run, stopping at each window a person sees, for the README pictures.
TEST(Screens, TypicalRun) {
    const char* dir = getenv("SCREENS_DIR");
    ASSERT_TRUE(dir) << "SCREENS_DIR names the folder the pictures go to";
    Scenario::Clean();
    // Large enough a title that the notice stays up long enough to be caught.
    CopyTree("D:\\", "F:\\");
    {
        std::ofstream pad("F:\\Pimlo\\Pimlo.exe", std::ios::binary | std::ios::app);
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 256; ++i) pad << block;
    }
    SetupProcess setup("F:\\SETUP.EXE");
    HWND selection = setup.Await(Visible(IsSelection));
    ASSERT_TRUE(selection) << setup.Describe();
    Click(selection, IDC_INSTALL_TITLE3);
    ASSERT_TRUE(PollUntil([&] { return CheckState(selection, IDC_INSTALL_TITLE3) == BST_UNCHECKED; }));
    ASSERT_TRUE(Picture(setup, dir, "1-selection", selection));

    Click(selection, IDOK);
    HWND notice = setup.Await(Visible(IsNotice), kTimeoutMs);
    ASSERT_TRUE(notice) << setup.Describe();
    // Once the first title's folder is there, the notice has been painted and the copy runs.
    ASSERT_TRUE(PollUntil([] { return Exists("C:\\Program Files\\Quenvik\\Pimlo"); }, kTimeoutMs));
    setup.Suspend();
    const bool noticeTaken = Picture(setup, dir, "2-wait", notice);
    setup.Resume();
    ASSERT_TRUE(noticeTaken);

    HWND panel = setup.Await(Visible(IsPanel));
    ASSERT_TRUE(panel) << setup.Describe();
    ASSERT_TRUE(Picture(setup, dir, "3-panel", panel));
    Click(panel, IDCANCEL);
    HWND hint = setup.Await(Visible(IsMessageBox));
    ASSERT_TRUE(hint) << setup.Describe();
    ASSERT_TRUE(Picture(setup, dir, "4-hint", hint));
    Click(hint, IDOK);
    ASSERT_TRUE(setup.AwaitExit()) << setup.Describe();
    Scenario::Clean();
}
}  // namespace
