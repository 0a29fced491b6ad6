/*
 * Checks an owner-drawn picture button by sending its parent dialog the draw request the system
 * would send, then reading pixels back from a canvas. The fixture attaches the button object to a
 * dialog control; a test loads images before it draws, and the colour found tells which image was
 * picked. The focus rectangle is found by comparing two drawings that differ only in their state
 * bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
    // The control exists only once the dialog is created, so the button is attached second. If
    // either step fails, the test body is skipped, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(host.Create());
        ASSERT_TRUE(button.SubclassDlgItem(IDC_PICTURE, &host));
    }
    void TearDown() override { host.DestroyWindow(); }

public:
    // Draws the button in `state` through its parent, as the system asks for it, over `rc`.
    void Draw(UINT state, Canvas& canvas, const RECT& rc) {
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = IDC_PICTURE;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = host.GetDlgItem(IDC_PICTURE);
        item.hDC = canvas.dc();
        item.rcItem = rc;
        // Sent, not posted: the button has painted by the time this returns, and item, which lives
        // on the stack, is valid throughout.
        host.SendMessage(WM_DRAWITEM, IDC_PICTURE, reinterpret_cast<LPARAM>(&item));
    }

protected:
    COLORREF DrawnColour(UINT state, Canvas& canvas) {
        Draw(state, canvas, {0, 0, 20, 20});
        // Pixel (3, 3) is inside the 8 by 6 red swatch, clear of the white marker at (0, 0) and
        // just outside the focus outline, which starts 4 pixels in.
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
    // The last two rows set two bits at once to fix the priority: pressed wins over focused, and
    // focused wins over disabled.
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
        // Stretched over 20 by 20, the marker would be about 2 by 3 pixels and cover this one.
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
    // GetWindowRect answers in screen coordinates, while MoveWindow placed the control in those of
    // the dialog's client area.
    MapWindowPoints(nullptr, host.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(10, rc.left);
    EXPECT_EQ(12, rc.top);
    EXPECT_EQ(8, rc.right - rc.left);
    EXPECT_EQ(6, rc.bottom - rc.top);
}

// The pixels where drawing the button in `state` differs from drawing it in no state, on a
// button of the panel's size.
std::vector<POINT> FocusMarks(ButtonHost& host, UINT state, UINT base = 0) {
    // Both canvases start white, so pixels that neither drawing touches compare equal and leave no
    // mark.
    Canvas plain(39, 38, kWhite), marked(39, 38, kWhite);
    host.Draw(base, plain, {0, 0, 39, 38});
    host.Draw(state, marked, {0, 0, 39, 38});
    std::vector<POINT> marks;
    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 39; ++x)
            if (plain.at(x, y) != marked.at(x, y)) marks.push_back({x, y});
    return marks;
}

TEST_F(ButtonHost, DrawsTheFocusRectangleFourPixelsInsideThePictureWhileFocused) {
    // The focused image is the red swatch again, so gaining focus changes no picture pixel and the
    // rectangle is the only difference.
    ASSERT_TRUE(button.LoadBitmaps(IDB_SWATCH_RED, IDB_SWATCH_GREEN, IDB_SWATCH_RED));
    for (UINT base : {0u, UINT(ODS_SELECTED)}) {
        SCOPED_TRACE(base ? "pressed" : "normal");
        const std::vector<POINT> marks = FocusMarks(*this, base | ODS_FOCUS, base);
        ASSERT_FALSE(marks.empty()) << "nothing shows the focus";
        // Starts inside out, so the first mark sets all four sides. Right and bottom are one past
        // the last mark: a full outline gives {4, 4, 35, 34}.
        RECT drawn = {39, 38, 0, 0};
        for (const POINT& p : marks) {
            drawn = {std::min(drawn.left, p.x), std::min(drawn.top, p.y), std::max(drawn.right, p.x + 1),
                     std::max(drawn.bottom, p.y + 1)};
            // Only the rectangle's outline: the picture inside it is left as it is.
            EXPECT_TRUE(p.x == 4 || p.x == 34 || p.y == 4 || p.y == 33) << p.x << ", " << p.y;
        }
        // The outline is dotted: its first dot may fall one pixel further in.
        EXPECT_TRUE(drawn.left >= 4 && drawn.left <= 5) << drawn.left;
        EXPECT_TRUE(drawn.top >= 4 && drawn.top <= 5) << drawn.top;
        EXPECT_TRUE(drawn.right >= 34 && drawn.right <= 35) << drawn.right;
        EXPECT_TRUE(drawn.bottom >= 33 && drawn.bottom <= 34) << drawn.bottom;
    }
    // The system hides keyboard cues until the keyboard is used.
    EXPECT_TRUE(FocusMarks(*this, ODS_FOCUS | ODS_NOFOCUSRECT).empty());
}

struct LoadCase {
    UINT normal, selected, focus, disabled;
    BOOL expected;
};

TEST(BitmapButton, LoadFailsWhenTheNormalOrAnyNamedImageIsMissing) {
    // A 0 means no image and is accepted for the three optional states, but not for the normal
    // one. IDB_MISSING moves one slot further in each of the last rows, behind images that do
    // load.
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
