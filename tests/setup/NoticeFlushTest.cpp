/*
 * Posts one close request at a time to a newly opened wait notice, pumps the application's queue,
 * and checks that the window still exists and is visible.
 */
#include <gtest/gtest.h>

#include "dialogs/WaitDlg.h"
#include "platform/WinApp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Windows.h"

namespace {
class OpenNotice : public CWaitDlg {
public:
    HWND Hwnd() const { return m_hWnd; }
};

// The notice is flushed while the run works; what the user can send it must not end it.
TEST(NoticeFlush, CloseRequestsLeaveTheNoticeUp) {
    struct Request {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Bit 29 of lParam in WM_SYSKEYDOWN marks Alt as held, so 1 << 29 makes F4 into Alt+F4.
    const Request requests[] = {
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, 1 << 29},
        {"close command", WM_SYSCOMMAND, SC_CLOSE, 0},
        {"close", WM_CLOSE, 0, 0},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 0},
        {"Enter", WM_KEYDOWN, VK_RETURN, 0},
        {"Cancel", WM_COMMAND, IDCANCEL, 0},
        {"OK", WM_COMMAND, IDOK, 0},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        OpenNotice notice;
        notice.SetFocus();
        PostMessageA(notice.Hwnd(), r.message, r.wParam, r.lParam);
        // The request is only queued until this pump; without it the checks below would pass
        // untested.
        AfxGetApp()->PumpPendingMessages();
        EXPECT_TRUE(IsWindow(notice.Hwnd()));
        EXPECT_TRUE(IsWindowVisible(notice.Hwnd()));
        notice.DestroyWindow();
    }
}
}  // namespace
