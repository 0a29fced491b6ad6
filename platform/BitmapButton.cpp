#include "platform/BitmapButton.h"

#include "platform/WinApp.h"

namespace {
// As far inside the picture as the system's own buttons draw their focus.
constexpr int kFocusInset = 4;

bool Load(GdiObject& slot, UINT id) {
    slot.reset(id ? LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)) : nullptr);
    return id == 0 || slot;
}
}  // namespace

BOOL CBitmapButton::LoadBitmaps(UINT idNormal, UINT idSelected, UINT idFocus, UINT idDisabled) {
    bool ok = Load(m_normal, idNormal) && idNormal != 0;
    ok = Load(m_selected, idSelected) && ok;
    ok = Load(m_focus, idFocus) && ok;
    ok = Load(m_disabled, idDisabled) && ok;
    return ok;
}

void CBitmapButton::SizeToContent() {
    BITMAP bm;
    if (!m_normal || !GetObjectA(m_normal.get(), sizeof bm, &bm)) return;
    SetWindowPos(m_hWnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBITMAP CBitmapButton::ImageFor(UINT state) const {
    HGDIOBJ image = m_normal.get();
    if ((state & ODS_SELECTED) && m_selected)
        image = m_selected.get();
    else if ((state & ODS_FOCUS) && m_focus)
        image = m_focus.get();
    else if ((state & ODS_DISABLED) && m_disabled)
        image = m_disabled.get();
    return static_cast<HBITMAP>(image);
}

void CBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
    HBITMAP image = ImageFor(item->itemState);
    if (!image) return;
    MemoryDc memory(CreateCompatibleDC(item->hDC));
    SelectObjectScope select(memory.get(), image);
    const RECT& rc = item->rcItem;
    // Unscaled, from the image's top-left corner.
    BitBlt(item->hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, memory.get(), 0, 0,
           SRCCOPY);
    // Drawn over the picture, which is copied whole each time; the system asks for none while
    // it hides keyboard cues.
    if ((item->itemState & ODS_FOCUS) && !(item->itemState & ODS_NOFOCUSRECT)) {
        RECT focus = rc;
        InflateRect(&focus, -kFocusInset, -kFocusInset);
        DrawFocusRect(item->hDC, &focus);
    }
}
