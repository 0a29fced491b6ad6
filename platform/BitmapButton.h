#pragma once
// An owner-drawn push button that shows one of up to four bitmaps for its state, with the
// system's focus rectangle inside the picture while it has the focus.

#include "platform/Handles.h"
#include "platform/Wnd.h"

class CBitmapButton : public CWnd {
public:
    // 0 means no image for that state. FALSE when the normal or any other named image fails.
    BOOL LoadBitmaps(UINT idNormal, UINT idSelected = 0, UINT idFocus = 0, UINT idDisabled = 0);
    // Makes the button as large as its normal image, where it stands.
    void SizeToContent();

    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    HBITMAP ImageFor(UINT state) const;

    GdiObject m_normal, m_selected, m_focus, m_disabled;
};
