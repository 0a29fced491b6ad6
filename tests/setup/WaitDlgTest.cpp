#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/WaitDlg.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/ImportSlot.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/Windows.h"

// The slots the notice's calls to the shutdown reasons go through.
extern "C" void* g_blockReasonCreateSlot __asm__("__imp__ShutdownBlockReasonCreate@8");
extern "C" void* g_blockReasonDestroySlot __asm__("__imp__ShutdownBlockReasonDestroy@4");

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

// The reasons registered for the shutdown screen, as Windows keeps them (Wine keeps none), and
// whether the next registration succeeds.
struct Reason {
    HWND window;
    std::wstring text;
};
std::vector<Reason> g_reasons;
std::vector<HWND> g_reasonsDestroyed;
BOOL g_reasonAccepted = TRUE;

BOOL WINAPI RecordReason(HWND window, LPCWSTR text) {
    g_reasons.push_back({window, text});
    return g_reasonAccepted;
}
BOOL WINAPI RecordReasonDestroyed(HWND window) {
    g_reasonsDestroyed.push_back(window);
    return TRUE;
}

// What the notice answers when the session is to end, as the system asks each window: for a
// restart or a shutdown, and for a logoff.
LRESULT QueryEndSession(HWND notice, LPARAM why) { return SendMessageA(notice, WM_QUERYENDSESSION, 0, why); }
const LPARAM kWhys[] = {0, static_cast<LPARAM>(ENDSESSION_LOGOFF)};

TEST(WaitNotice, RefusesTheEndOfTheSessionWhileBlockedAndNamesTheReasonOnce) {
    for (BOOL accepted : {TRUE, FALSE}) {
        SCOPED_TRACE(accepted ? "the system takes the reason" : "the system has no reasons (before Vista)");
        g_reasons.clear();
        g_reasonsDestroyed.clear();
        g_reasonAccepted = accepted;
        ImportSwap create(g_blockReasonCreateSlot, reinterpret_cast<void*>(&RecordReason));
        ImportSwap destroy(g_blockReasonDestroySlot, reinterpret_cast<void*>(&RecordReasonDestroyed));
        OpenNotice notice;
        ASSERT_TRUE(notice.Hwnd());
        for (LPARAM why : kWhys) EXPECT_EQ(TRUE, QueryEndSession(notice.Hwnd(), why));
        {
            CWaitDlg::ShutdownBlock busy(notice);
            ASSERT_EQ(1u, g_reasons.size());
            EXPECT_EQ(notice.Hwnd(), g_reasons[0].window);
            EXPECT_EQ(L"Installation en cours\u2026", g_reasons[0].text);
            for (LPARAM why : kWhys) EXPECT_EQ(FALSE, QueryEndSession(notice.Hwnd(), why));
            EXPECT_TRUE(g_reasonsDestroyed.empty());
        }
        // Only a reason the system took is given back, with the window it was given for.
        EXPECT_EQ(accepted ? std::vector<HWND>{notice.Hwnd()} : std::vector<HWND>{}, g_reasonsDestroyed);
        EXPECT_EQ(1u, g_reasons.size());
        for (LPARAM why : kWhys) EXPECT_EQ(TRUE, QueryEndSession(notice.Hwnd(), why));
        notice.DestroyWindow();
    }
}
}  // namespace
