/*
 * Ties a CWnd to an existing window by a window property and a replaced window procedure. A
 * message enters StaticWndProc, which finds the object by that property and calls WindowProc; this
 * looks through the message maps from the derived class to its bases and falls back to Default,
 * the window's former procedure. The message being handled is kept in m_current so that a handler
 * can call Default without arguments. The tie ends with WM_NCDESTROY or with the object, whichever
 * comes first.
 */
#include "platform/Wnd.h"

#include "platform/ResourceException.h"
#include "platform/WinApp.h"

namespace {
const char kObjectProp[] = "CWnd.object";

bool Matches(const MsgEntry& e, UINT message, WPARAM wParam) {
    if (e.message != message) return false;
    // A WM_COMMAND carries the control's ID in the low word and the notification in the high word,
    // so other notifications from the same button do not match.
    return message != WM_COMMAND || (LOWORD(wParam) == e.id && HIWORD(wParam) == BN_CLICKED);
}
}  // namespace

CWnd::~CWnd() { Unsubclass(); }

CWnd* CWnd::FromHandle(HWND hwnd) {
    return hwnd ? static_cast<CWnd*>(GetPropA(hwnd, kObjectProp)) : nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!hwnd || m_hWnd || FromHandle(hwnd)) return FALSE;
    m_hWnd = hwnd;
    // The property must be set before the procedure is replaced: StaticWndProc finds the object
    // through it and would otherwise pass messages to DefWindowProcA.
    SetPropA(hwnd, kObjectProp, this);
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent && parent->m_hWnd && SubclassWindow(::GetDlgItem(parent->m_hWnd, id));
}

void CWnd::Unsubclass() {
    if (!m_hWnd) return;
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    RemovePropA(m_hWnd, kObjectProp);
    m_hWnd = nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CALLBACK CWnd::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    CWnd* wnd = FromHandle(hwnd);
    if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (const CResourceException&) {
        // Shown here so that no exception crosses the system's frames; the message counts as handled.
        AfxGetApp()->ReportResourceException();
    }
    // WM_NCDESTROY is the last message a window gets. Letting go after it has been handled leaves
    // m_hWnd empty, and the object can be bound to another window.
    if (message == WM_NCDESTROY) wnd->Unsubclass();
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // For a menu, hwndItem holds a menu handle and not a window, so no object is looked up for
        // it.
        if (CWnd* control = item->CtlType == ODT_MENU ? nullptr : FromHandle(item->hwndItem)) {
            control->DrawItem(item);
            return TRUE;
        }
    }
    // A handler may cause further messages to this window before it returns. Restore puts the
    // outer message back on return or exception, so a later Default call passes on the right one.
    const Message saved = m_current;
    m_current = {message, wParam, lParam};
    struct Restore {
        CWnd* wnd;
        Message saved;
        ~Restore() { wnd->m_current = saved; }
    } restore{this, saved};

    for (const MsgMap* map = GetMessageMap(); map; map = map->base) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MsgEntry& e = map->entries[i];
            if (!Matches(e, message, wParam)) continue;
            if (e.onVoid) {
                (this->*e.onVoid)();
                return 0;
            }
            if (e.onParams) {
                (this->*e.onParams)(wParam, lParam);
                return 0;
            }
            return (this->*e.onResult)();
        }
    }
    return Default();
}

LRESULT CWnd::Default() {
    return CallWindowProcA(m_pfnSuper, m_hWnd, m_current.message, m_current.wParam, m_current.lParam);
}

void CWnd::SetWindowText(const std::string& text) { ::SetWindowTextA(m_hWnd, text.c_str()); }

void CWnd::SetDlgItemText(int id, const std::string& text) {
    ::SetDlgItemTextA(m_hWnd, id, text.c_str());
}

HWND CWnd::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

BOOL CWnd::ShowWindow(int cmdShow) { return ::ShowWindow(m_hWnd, cmdShow); }

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

HWND CWnd::SetFocus() { return ::SetFocus(m_hWnd); }

void CWnd::CenterWindow() {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT area = work;
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimised owner gives no useful position, so the window is then centred on the
    // work area.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &area);

    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = (area.left + area.right) / 2 - w / 2;
    int y = (area.top + area.bottom) / 2 - h / 2;
    // Keep the whole window on the work area when the owner is near an edge.
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = work.bottom - h;
    // Left and top are checked last, so a window larger than the work area keeps its upper left
    // corner in view. With a work area 1024 wide, a window 300 wide and an owner centred at 950, x
    // goes from 800 to 724.
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    return AfxGetApp()->DoMessageBox(m_hWnd, text, caption, type);
}
