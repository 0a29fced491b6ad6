#pragma once
// A window object bound to a Win32 window by subclassing, with a message map per class.

#include <windows.h>
#include <cstddef>
#include <string>

class CWnd;

// One row of a message map: a message (for WM_COMMAND, a BN_CLICKED from control `id`) and the
// member that handles it. Exactly one of the three pointers is set; it names the handler's shape.
struct MsgEntry {
    UINT message;
    UINT id;
    void (CWnd::*onVoid)();
    void (CWnd::*onParams)(WPARAM, LPARAM);
    LRESULT (CWnd::*onResult)();
};

struct MsgMap {
    const MsgMap* base;
    const MsgEntry* entries;
    std::size_t count;
};

template <class T>
constexpr MsgEntry OnClicked(UINT id, void (T::*handler)()) {
    return {WM_COMMAND, id, static_cast<void (CWnd::*)()>(handler), nullptr, nullptr};
}
template <class T>
constexpr MsgEntry OnMessage(UINT message, void (T::*handler)()) {
    return {message, 0, static_cast<void (CWnd::*)()>(handler), nullptr, nullptr};
}
template <class T>
constexpr MsgEntry OnMessage(UINT message, void (T::*handler)(WPARAM, LPARAM)) {
    return {message, 0, nullptr, static_cast<void (CWnd::*)(WPARAM, LPARAM)>(handler), nullptr};
}
template <class T>
constexpr MsgEntry OnMessage(UINT message, LRESULT (T::*handler)()) {
    return {message, 0, nullptr, nullptr, static_cast<LRESULT (CWnd::*)()>(handler)};
}
template <std::size_t N>
constexpr MsgMap MakeMsgMap(const MsgMap* base, const MsgEntry (&entries)[N]) {
    return {base, entries, N};
}

// Defines Class::GetMessageMap (declared in the class as an override): the entries given, then
// Base's map. A macro because only a member definition may name the class's protected handlers.
#define MESSAGE_MAP(Class, Base, ...)                                          \
    const MsgMap* Class::GetMessageMap() const {                               \
        static const MsgEntry entries[] = {__VA_ARGS__};                       \
        static const MsgMap map = MakeMsgMap(Base::GetMessageMap(), entries);  \
        return &map;                                                           \
    }

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd);

    // Binds this object to an existing window; its messages reach this object's map first.
    // FALSE, and nothing changed, without a window, or when this object or that window is
    // already bound.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL DestroyWindow();

    void SetWindowText(const std::string& text);
    void SetDlgItemText(int id, const std::string& text);
    HWND GetDlgItem(int id) const;
    BOOL ShowWindow(int cmdShow);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    HWND SetFocus();
    void CenterWindow();
    BOOL IsIconic() const;
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    int MessageBox(const std::string& text, const std::string& caption, UINT type);

    // Owner-drawn controls bound to an object get their WM_DRAWITEM from the parent.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}

protected:
    virtual const MsgMap* GetMessageMap() const { return nullptr; }
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's own processing of the message being handled.
    LRESULT Default();

    HWND m_hWnd = nullptr;

private:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    static LRESULT CALLBACK StaticWndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    void Unsubclass();

    WNDPROC m_pfnSuper = nullptr;
    Message m_current{};
};
