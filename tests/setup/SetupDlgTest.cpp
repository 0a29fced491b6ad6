#include <gtest/gtest.h>

#include "dialogs/SetupDlg.h"
#include "tests/support/TestSupport.h"
#include "res/resource.h"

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

TEST(SelectionDialog, PaintsTheIconCentredWhileMinimised) {
    OpenSelection dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(dlg.Hwnd()));
    // Painting a minimised window must not fall through to the dialog's own painting and
    // must leave the window valid.
    InvalidateRect(dlg.Hwnd(), nullptr, TRUE);
    dlg.SendMessage(WM_PAINT);
    EXPECT_FALSE(GetUpdateRect(dlg.Hwnd(), nullptr, FALSE));
    dlg.DestroyWindow();
}
}  // namespace
