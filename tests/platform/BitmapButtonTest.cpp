#include <gtest/gtest.h>

#include "platform/BitmapButton.h"
#include "platform/Dialog.h"
#include "platform/Handles.h"
#include "tests/platform/test_ids.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestSupport.h"

namespace {
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kYellow = RGB(255, 255, 0), kWhite = RGB(255, 255, 255);

class ButtonHost : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Create());
        ASSERT_TRUE(button.SubclassDlgItem(IDC_PICTURE, &host));
    }
    void TearDown() override { host.DestroyWindow(); }

    // Draws the button in `state` through its parent, as the system asks for it.
    COLORREF DrawnColour(UINT state, Canvas& canvas) {
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = IDC_PICTURE;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = host.GetDlgItem(IDC_PICTURE);
        item.hDC = canvas.dc();
        item.rcItem = {0, 0, 20, 20};
        host.SendMessage(WM_DRAWITEM, IDC_PICTURE, reinterpret_cast<LPARAM>(&item));
        return canvas.at(3, 3);
    }

    CDialog host{IDD_CONTROLS};
    CBitmapButton button;
};

struct StateCase {
    UINT state;
    COLORREF expected;
};

TEST_F(ButtonHost, ShowsPressedThenFocusedThenDisabledThenNormal) {
    ASSERT_TRUE(button.LoadBitmaps(IDB_SWATCH_RED, IDB_SWATCH_GREEN, IDB_SWATCH_BLUE, IDB_SWATCH_YELLOW));
    const StateCase cases[] = {
        {0, kRed},
        {ODS_SELECTED, kGreen},
        {ODS_FOCUS, kBlue},
        {ODS_DISABLED, kYellow},
        {ODS_SELECTED | ODS_FOCUS, kGreen},
        {ODS_FOCUS | ODS_DISABLED, kBlue},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        Canvas canvas(20, 20);
        EXPECT_EQ(c.expected, DrawnColour(c.state, canvas));
        // Unscaled from the top-left corner: the one-pixel marker stays one pixel.
        EXPECT_EQ(kWhite, canvas.at(0, 0));
        EXPECT_NE(kWhite, canvas.at(1, 1));
    }
}

TEST_F(ButtonHost, FallsBackToTheNormalImageForStatesWithoutOne) {
    ASSERT_TRUE(button.LoadBitmaps(IDB_SWATCH_RED, IDB_SWATCH_GREEN));
    for (UINT state : {0u, UINT(ODS_FOCUS), UINT(ODS_DISABLED)}) {
        SCOPED_TRACE(testing::Message() << "state " << state);
        Canvas canvas(20, 20);
        EXPECT_EQ(kRed, DrawnColour(state, canvas));
    }
}

TEST_F(ButtonHost, SizeToContentTakesTheNormalImageSizeWhereItStands) {
    ASSERT_TRUE(button.LoadBitmaps(IDB_SWATCH_RED));
    HWND control = host.GetDlgItem(IDC_PICTURE);
    MoveWindow(control, 10, 12, 50, 50, FALSE);
    button.SizeToContent();
    RECT rc;
    GetWindowRect(control, &rc);
    MapWindowPoints(nullptr, host.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(10, rc.left);
    EXPECT_EQ(12, rc.top);
    EXPECT_EQ(8, rc.right - rc.left);
    EXPECT_EQ(6, rc.bottom - rc.top);
}

struct LoadCase {
    UINT normal, selected, focus, disabled;
    BOOL expected;
};

TEST(BitmapButton, LoadFailsWhenTheNormalOrAnyNamedImageIsMissing) {
    const LoadCase cases[] = {
        {IDB_SWATCH_RED, 0, 0, 0, TRUE},
        {IDB_SWATCH_RED, IDB_SWATCH_GREEN, IDB_SWATCH_BLUE, IDB_SWATCH_YELLOW, TRUE},
        {0, IDB_SWATCH_GREEN, 0, 0, FALSE},
        {IDB_MISSING, 0, 0, 0, FALSE},
        {IDB_SWATCH_RED, IDB_MISSING, 0, 0, FALSE},
        {IDB_SWATCH_RED, IDB_SWATCH_GREEN, IDB_MISSING, 0, FALSE},
        {IDB_SWATCH_RED, IDB_SWATCH_GREEN, IDB_SWATCH_BLUE, IDB_MISSING, FALSE},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "images " << c.normal << " " << c.selected << " " << c.focus << " "
                                        << c.disabled);
        CBitmapButton button;
        EXPECT_EQ(c.expected, button.LoadBitmaps(c.normal, c.selected, c.focus, c.disabled));
    }
}
}  // namespace
