/*
 * Creates the selection dialog as a real window and checks its program icon twice: by the handles
 * it answers to the icon messages, and by the pixels it paints while minimised. One subclass lets
 * the tests read the window and icon handles; a second, built on it, changes the minimised frame.
 * The painting test compares a capture of the window with the same icon drawn by the test.
 */
#include <gtest/gtest.h>

#include "dialogs/SetupDlg.h"
#include "res/resource.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestSupport.h"

namespace {
class OpenSelection : public CSetupDlg {
public:
    HWND Hwnd() const { return m_hWnd; }
    HICON Icon() const { return m_hIcon; }
};

TEST(SelectionDialog, CarriesTheProgramIconInBothSizesAndForDragging) {
    OpenSelection dlg;
    ASSERT_TRUE(dlg.Icon());
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.Icon()), dlg.SendMessage(WM_GETICON, ICON_BIG));
    EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.Icon()), dlg.SendMessage(WM_GETICON, ICON_SMALL));
    EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.Icon()), dlg.SendMessage(WM_QUERYDRAGICON));
    dlg.DestroyWindow();
}

// A minimised window has no client area here; this one keeps its whole frame as one, so that
// the icon painted there can be read back.
class MinimisedWithClientArea : public OpenSelection {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NCCALCSIZE && ::IsIconic(m_hWnd)) return 0;
        return OpenSelection::WindowProc(message, wParam, lParam);
    }
};

TEST(SelectionDialog, PaintsTheIconCentredWhileMinimised) {
    MinimisedWithClientArea dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(dlg.Hwnd()));
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, now that the window is iconic,
    // so that the override answers it.
    SetWindowPos(dlg.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT client;
    GetClientRect(dlg.Hwnd(), &client);
    ASSERT_GT(client.right, 0);
    ASSERT_GT(client.bottom, 0);
    InvalidateRect(dlg.Hwnd(), nullptr, TRUE);
    UpdateWindow(dlg.Hwnd());
    EXPECT_FALSE(GetUpdateRect(dlg.Hwnd(), nullptr, FALSE));
    Canvas painted(client.right, client.bottom);
    CaptureClient(dlg.Hwnd(), painted);

    // Where the icon's own pixels fall: the same on black and on white.
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // An odd pixel left over goes to the left and top: a client width of 37 and an icon of 32 give
    // (37 - 32 + 1) / 2 = 3.
    const int x = (client.right - cx + 1) / 2, y = (client.bottom - cy + 1) / 2;
    Canvas onBlack(client.right, client.bottom, RGB(0, 0, 0)), onWhite(client.right, client.bottom, RGB(255, 255, 255));
    DrawIcon(onBlack.dc(), x, y, dlg.Icon());
    DrawIcon(onWhite.dc(), x, y, dlg.Icon());
    int opaque = 0, matching = 0;
    for (int py = 0; py < client.bottom; ++py)
        for (int px = 0; px < client.right; ++px) {
            // A pixel that differs between the two shows the background through, so it says
            // nothing about the icon's place.
            if (onBlack.at(px, py) != onWhite.at(px, py)) continue;
            ++opaque;
            if (painted.at(px, py) == onBlack.at(px, py)) ++matching;
        }
    ASSERT_GT(opaque, 100) << "the icon hardly shows in a client area of " << client.right << " x " << client.bottom;
    EXPECT_EQ(opaque, matching) << "the icon is not at " << x << ", " << y;
    dlg.DestroyWindow();
}
}  // namespace
