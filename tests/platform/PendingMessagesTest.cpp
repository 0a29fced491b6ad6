#include <gtest/gtest.h>

#include <vector>

#include "platform/WinApp.h"
#include "tests/support/TestSupport.h"

namespace {
std::vector<UINT> g_dispatched;

// Notes each message it gets; the first one queues another.
LRESULT CALLBACK NotingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < WM_APP) return DefWindowProcA(hwnd, message, wParam, lParam);
    g_dispatched.push_back(message);
    if (message == WM_APP) PostMessageA(hwnd, WM_APP + 1, 0, 0);
    return 0;
}

TEST(PendingMessages, AreDispatchedWithWhatTheyQueueAndAQuitRequestStaysQueued) {
    HWND hwnd = MessageWindow("PendingMessagesTest", &NotingProc);
    ASSERT_TRUE(hwnd);
    g_dispatched.clear();
    PostMessageA(hwnd, WM_APP, 0, 0);
    PostQuitMessage(7);
    PostMessageA(hwnd, WM_APP + 2, 0, 0);

    AfxGetApp()->PumpPendingMessages();
    // The quit request waits behind every other message, then is left for the loop that owns it.
    EXPECT_EQ((std::vector<UINT>{WM_APP, WM_APP + 2, WM_APP + 1}), g_dispatched);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit request was taken";
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "message " << msg.message << " left";
    DestroyWindow(hwnd);
}
}  // namespace
