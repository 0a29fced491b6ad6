/*
 * Binds CWnd objects to real windows and watches what becomes of their messages, properties and
 * window procedures. The windows belong to a class whose procedure records the tests' messages in
 * a shared list, so a message that CWnd passes on shows up there with its parameters, and the
 * number answered tells which one it was. Tests clear the list after binding and before sending.
 * For the end of a binding, a hook looks at the window after its last message, when it can still
 * be queried.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Wnd.h"

namespace {
constexpr UINT WM_OUTER = WM_APP + 1, WM_INNER = WM_APP + 2, WM_OTHER = WM_APP + 3;

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

// The window procedure a bound window had before: it notes each of the tests' messages it is
// handed and answers with a number of its own for each.
LRESULT CALLBACK Earlier(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < WM_APP) return DefWindowProcA(hwnd, message, wParam, lParam);
    g_seen.push_back({message, wParam, lParam});
    // WM_OUTER gives 101, WM_INNER 102 and WM_OTHER 103, so a result alone shows which message got
    // here.
    return 100 + message - WM_APP;
}

// A hidden top-level window of a class whose procedure is Earlier, destroyed with the scope
// unless the test did it first.
class PlainWindow {
public:
    PlainWindow() {
        // Registered once for the whole run, since a class name can be registered only once per
        // module; later windows reuse the atom.
        static const ATOM cls = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = &Earlier;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "WndTestWindow";
            return RegisterClassA(&wc);
        }();
        m_hwnd = CreateWindowExA(0, MAKEINTATOM(cls), "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    }
    ~PlainWindow() {
        // A test may have destroyed the window through its CWnd, and the handle is then no longer
        // valid.
        if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;
    HWND get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// Handles the outer message by sending itself another first, then handing the outer one on.
class Nesting : public CWnd {
public:
    LRESULT OnOuter() {
        // The nested message has parameters of its own, 3 and 4. If it were still taken for the
        // current one afterwards, Default() would hand on those instead of the outer 1 and 2.
        innerResult = SendMessage(WM_INNER, 3, 4);
        return Default();
    }
    LRESULT innerResult = 0;

protected:
    const MsgMap* GetMessageMap() const override;
};
// Only the outer message has a handler; the inner one goes unhandled by this class and so reaches
// the earlier procedure directly.
MESSAGE_MAP(Nesting, CWnd, OnMessage(WM_OUTER, &Nesting::OnOuter))

TEST(Default, HandsOnTheMessageBeingHandledEvenAfterANestedOne) {
    // Declared before the CWnd, so the object is destructed first, while its window still exists.
    PlainWindow window;
    Nesting wnd;
    ASSERT_TRUE(wnd.SubclassWindow(window.get()));
    g_seen.clear();
    // The 101 comes from Earlier and travels back through Default() and OnOuter() to the sender.
    EXPECT_EQ(101, SendMessageA(window.get(), WM_OUTER, 1, 2));
    EXPECT_EQ(102, wnd.innerResult);
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_EQ(WM_INNER, g_seen[0].message);
    EXPECT_EQ(3u, g_seen[0].wParam);
    EXPECT_EQ(4, g_seen[0].lParam);
    EXPECT_EQ(WM_OUTER, g_seen[1].message) << "Default() handed on the nested message again";
    EXPECT_EQ(1u, g_seen[1].wParam);
    EXPECT_EQ(2, g_seen[1].lParam);
}

// The last argument is the address of the caller's counter, passed through the enumeration
// unchanged. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CountProp(HWND, LPSTR, HANDLE, ULONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}
int PropCount(HWND hwnd) {
    int count = 0;
    EnumPropsExA(hwnd, &CountProp, reinterpret_cast<LPARAM>(&count));
    return count;
}

// What the window still held once its last message had been handled, while it still existed.
struct AtLastMessage {
    HWND hwnd;
    bool seen;
    int props;
    CWnd* object;
    WNDPROC proc;
} g_last;

// This kind of hook runs after the window procedure has returned, so the binding has already had
// its chance to end at WM_NCDESTROY, yet the handle still answers queries.
LRESULT CALLBACK AfterEachMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // The handle is compared because other windows of the thread may be destroyed while the hook
    // is in place.
    if (code == HC_ACTION && sent->message == WM_NCDESTROY && sent->hwnd == g_last.hwnd)
        g_last = {sent->hwnd, true, PropCount(sent->hwnd), CWnd::FromHandle(sent->hwnd),
                  reinterpret_cast<WNDPROC>(GetWindowLongPtrA(sent->hwnd, GWLP_WNDPROC))};
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Binding, EndsWithTheWindowAndTheObjectBindsAnother) {
    PlainWindow first;
    CWnd wnd;
    // The system may keep properties of its own on any window.
    const int systemProps = PropCount(first.get());
    ASSERT_TRUE(wnd.SubclassWindow(first.get()));
    EXPECT_EQ(&wnd, CWnd::FromHandle(first.get()));
    // Binding adds exactly one property, counted against what the window had before.
    EXPECT_EQ(systemProps + 1, PropCount(first.get()));

    // The handle tells the hook which window to watch. The -1 cannot be a real count, so it never
    // passes for a result.
    g_last = {first.get(), false, -1, nullptr, nullptr};
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, &AfterEachMessage, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    EXPECT_TRUE(wnd.DestroyWindow());
    // Removed before the next ASSERT, which leaves the test at once when it fails and would leave
    // the hook installed.
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(g_last.seen) << "no WM_NCDESTROY seen";
    EXPECT_EQ(systemProps, g_last.props) << "the object's property outlives its binding";
    EXPECT_EQ(nullptr, g_last.object);
    EXPECT_EQ(&Earlier, g_last.proc) << "the earlier window procedure is not back";
    EXPECT_EQ(nullptr, wnd.GetSafeHwnd());

    PlainWindow second;
    // The same object is used again on purpose: this succeeds only if the destruction cleared its
    // old handle.
    ASSERT_TRUE(wnd.SubclassWindow(second.get())) << "the object is still bound to its old window";
    EXPECT_EQ(&wnd, CWnd::FromHandle(second.get()));
    g_seen.clear();
    EXPECT_EQ(103, SendMessageA(second.get(), WM_OTHER, 5, 6));
    EXPECT_EQ(1u, g_seen.size());
}
struct BindCase {
    const char* name;
    bool objectBound;  // the object is bound to another window first
    bool windowBound;  // another object is bound to the window first
    bool nullWindow;
};

TEST(Binding, FailsWithoutAWindowOrWhenTheObjectOrTheWindowIsBound) {
    const BindCase cases[] = {
        {"a null handle", false, false, true},
        {"an object bound elsewhere", true, false, false},
        {"a window bound to another object", false, true, false},
        {"both", true, true, false},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlainWindow target, elsewhere;
        CWnd wnd, other;
        if (c.objectBound) {
            ASSERT_TRUE(wnd.SubclassWindow(elsewhere.get()));
        }
        if (c.windowBound) {
            ASSERT_TRUE(other.SubclassWindow(target.get()));
        }
        // Where another object holds the window this is the procedure its binding installed,
        // otherwise Earlier; the refused attempt must leave either in place.
        const WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(target.get(), GWLP_WNDPROC));

        EXPECT_FALSE(wnd.SubclassWindow(c.nullWindow ? nullptr : target.get()));
        // Nothing moved: each window keeps the object and the procedure it had.
        EXPECT_EQ(c.objectBound ? elsewhere.get() : nullptr, wnd.GetSafeHwnd());
        EXPECT_EQ(c.objectBound ? &wnd : nullptr, CWnd::FromHandle(elsewhere.get()));
        EXPECT_EQ(c.windowBound ? &other : nullptr, CWnd::FromHandle(target.get()));
        EXPECT_EQ(before, reinterpret_cast<WNDPROC>(GetWindowLongPtrA(target.get(), GWLP_WNDPROC)));
        g_seen.clear();
        // Even with another object bound, a message it does not handle still comes to Earlier
        // once, answered with 103.
        EXPECT_EQ(103, SendMessageA(target.get(), WM_OTHER, 0, 0));
        EXPECT_EQ(1u, g_seen.size()) << "the earlier procedure no longer gets the window's messages";
    }
}

TEST(Binding, ADialogItemFailsWithoutAParentWindowOrSuchAControl) {
    PlainWindow parent;
    // For a child window the menu argument carries the control's identifier, here 7.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent.get(),
                                 reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(child);
    CWnd bound, unbound;
    ASSERT_TRUE(bound.SubclassWindow(parent.get()));

    CWnd item;
    EXPECT_FALSE(item.SubclassDlgItem(7, nullptr));
    EXPECT_FALSE(item.SubclassDlgItem(7, &unbound)) << "a parent object with no window";
    EXPECT_FALSE(item.SubclassDlgItem(8, &bound)) << "no control 8";
    EXPECT_EQ(nullptr, item.GetSafeHwnd());
    // After three refusals the control has no object, and the item can still be bound below.
    EXPECT_EQ(nullptr, CWnd::FromHandle(child));
    EXPECT_TRUE(item.SubclassDlgItem(7, &bound));
    EXPECT_EQ(&item, CWnd::FromHandle(child));
}
}  // namespace
