#include <gtest/gtest.h>

#include "dialogs/WaitDlg.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/Windows.h"

namespace {
class OpenNotice : public CWaitDlg {
public:
    HWND Hwnd() const { return m_hWnd; }
};

TEST(WaitNotice, KeepsItsCaptionAndPaintsItsTextBeforeReturning) {
    OpenNotice notice;
    ASSERT_TRUE(notice.Hwnd());
    EXPECT_TRUE(IsWindowVisible(notice.Hwnd()));
    EXPECT_FALSE(GetWindowLongA(notice.Hwnd(), GWL_STYLE) & WS_SYSMENU) << "a close box";
    notice.SetCaption("Tolvane Software");
    EXPECT_EQ("Tolvane Software", notice.GetCaption());
    EXPECT_EQ("Tolvane Software", Text(notice.Hwnd()));

    // Queued work, including the notice's own painting, is dispatched before the run goes on.
    for (int i = 0; i < 3; ++i) PostMessageA(notice.Hwnd(), WM_NULL, 0, 0);
    InvalidateRect(notice.Hwnd(), nullptr, TRUE);
    notice.ShowMessage(LoadResString(IDS_PLEASE_WAIT));
    EXPECT_EQ(kPleaseWait, ItemText(notice.Hwnd(), IDC_WAIT_TEXT));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "message " << msg.message << " left";
    EXPECT_FALSE(GetUpdateRect(notice.Hwnd(), nullptr, FALSE)) << "not painted";
    notice.DestroyWindow();
}
}  // namespace
